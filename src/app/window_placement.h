#pragma once
// Where the user left the program's windows: size, place and whether each
// was maximised, in [Okna] of setting.ini, one key per window. A window
// opens where it was left; one that was never moved opens as it always did.
// A start that changes nothing writes nothing, and a value that cannot be
// read is ignored rather than trusted.
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

struct WindowPlacement {
    // The outer top-left corner (what move() takes) and the inner size
    // (what resize() takes) of the window when it is not maximised.
    QRect normal;
    bool maximised = false;

    bool operator==(const WindowPlacement &) const = default;
};

// "x,y,width,height,maximised" as the file keeps it.
QString placementText(const WindowPlacement &placement);
// Nothing for a text that is not five whole numbers, a size from 1 to
// kMaxWindowSide each way and 0 or 1 for the maximised state.
std::optional<WindowPlacement> parsePlacement(const QString &text);
inline constexpr int kMaxWindowSide = 100000;

WindowPlacement placementOf(const QWidget *window);
// Sizes and places the window; a place that no screen shows any more (a
// monitor since unplugged) is left to the caller's default, the size kept.
void applyPlacement(QWidget *window, const WindowPlacement &placement);

inline constexpr char kPlacementSection[] = "Okna";

class WindowPlacements : public QObject
{
    Q_OBJECT
  public:
    // `iniPath` is asked at every read and write, as the settings file may
    // be looked up again.
    explicit WindowPlacements(std::function<QString()> iniPath, QObject *parent = nullptr);

    // Places a window created just now (the main window) as remembered under
    // `key`, and remembers it whenever it is hidden.
    void restoreNow(QWidget *window, const QString &key);
    // Shows a window that opens from the menu: the first time where it was
    // left under `key` (or, with nothing remembered, where `firstPlace`
    // puts it), later where the user left it this time; then brings it to
    // the front.
    void show(QWidget *window, const QString &key, const std::function<void()> &firstPlace = {});
    // Writes the placement of every window followed here whose placement
    // changed since it opened; a failure to write is not the user's concern
    // at that moment and only goes to the log.
    void saveAll();
    void save(QWidget *window);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    struct Followed {
        QPointer<QWidget> window;
        QString key;
        std::optional<WindowPlacement> written; // as the file holds it, or as it opened
    };
    Followed &follow(QWidget *window, const QString &key);
    std::optional<WindowPlacement> remembered(const QString &key) const;

    std::function<QString()> m_iniPath;
    QHash<QWidget *, Followed> m_windows;
};
