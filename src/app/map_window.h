#pragma once
// "Trasa běhu": shows the route of one run. With MapServer named in [MAP] of
// setting.ini, the run's points go to that server's map page in a POST
// request and the window shows what it answers. Without one, the window
// builds the route page itself (the page `morvika-cli map -o` writes) and
// hands it to the browser through a URL scheme of the program's own; nothing
// listens on a port.
#include "workspace/workspace.h"

#include <QDialog>
#include <QLocale>

class MapPageScheme;
class QWebEngineProfile;
class QWebEngineView;

class MapWindow : public QDialog
{
    Q_OBJECT
  public:
    explicit MapWindow(QWidget *parent = nullptr);
    ~MapWindow() override;

    // Qt WebEngine refuses to start as root while Chromium's sandbox is on,
    // so it is switched off then, and only then. Call before the QApplication
    // is created.
    static void prepareWebEngine();

    // The settings file, read at every showRoute; empty for setting.ini beside
    // the executable.
    void setSettingsPath(const QString &path) { m_settingsPath = path; }

    // Asks the browser to POST the route's points to the map page (written
    // in `locale`'s numbers, as the page expects), or to load the page built
    // here with the route's colours offered as "Barva trasy", and returns at
    // once; the page loads while the window is shown. Throws AppError when
    // the page cannot be built (Leaflet missing), or when MapServer is set to
    // something that is no address (then the window is not to be shown).
    void showRoute(const Route &route, const QLocale &locale = QLocale());
    // The handler of the built-in page, null until a map was shown without
    // MapServer.
    MapPageScheme *pageScheme() const { return m_scheme; }

    QWebEngineView *webView = nullptr;

  private:
    QString m_settingsPath;
    MapPageScheme *ownPageScheme();

    QWebEngineProfile *m_profile = nullptr;
    MapPageScheme *m_scheme = nullptr;
};
