/*
 * Turns a window's placement into a line of text and back, and keeps that line in the settings
 * file current for the windows it follows. restoreNow() and show() enter a window in m_windows,
 * place it by the stored text and note the resulting placement as a baseline. save() compares the
 * window with that baseline and writes only a difference; it runs when a followed window is
 * hidden, through the event filter, or for all of them through saveAll().
 */
#include "app/window_placement.h"

#include "base/app_error.h"
#include "base/ini_file.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QtDebug>

QString placementText(const WindowPlacement &placement)
{
    const QRect &r = placement.normal;
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(placement.maximised ? 1 : 0);
}

std::optional<WindowPlacement> parsePlacement(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // split() keeps empty parts, so a trailing comma makes six parts and is refused here, while
    // "10,20,,600,0" passes and fails in toInt() below.
    if (parts.size() != 5)
        return std::nullopt;
    int v[5];
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // A place far beyond any desktop would overflow the arithmetic of
    // window geometry; it is as broken as a missing number.
    if (v[2] < 1 || v[3] < 1 || v[2] > kMaxWindowSide || v[3] > kMaxWindowSide || v[0] < -kMaxWindowSide ||
        v[0] > kMaxWindowSide || v[1] < -kMaxWindowSide || v[1] > kMaxWindowSide || (v[4] != 0 && v[4] != 1))
        return std::nullopt;
    return WindowPlacement{QRect(v[0], v[1], v[2], v[3]), v[4] == 1};
}

WindowPlacement placementOf(const QWidget *window)
{
    WindowPlacement p;
    p.maximised = window->isMaximized();
    // The frame's width on each side, which move() counts and the inner
    // geometry does not.
    const QPoint frame = window->geometry().topLeft() - window->frameGeometry().topLeft();
    QRect inner = window->geometry();
    if (p.maximised && window->normalGeometry().isValid())
        inner = window->normalGeometry();
    // Takes the frame off again: with the frame at 100, 100 and the inner area at 108, 131 the
    // offset is 8, 31, and the corner kept is 100, 100, ready for move().
    p.normal = QRect(inner.topLeft() - frame, inner.size());
    return p;
}

namespace
{

// Whether some screen shows enough of the window's top edge to take it by
// its title.
bool titleOnSomeScreen(const QRect &outer)
{
    // Only the top 24 pixels count, and one screen alone must show 48 by 8 of them. A window 800
    // wide at x = -760 shows 40 pixels on a screen starting at 0, too few.
    const QRect title(outer.topLeft(), QSize(outer.width(), 24));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect seen = screen->availableGeometry() & title;
        if (seen.width() >= 48 && seen.height() >= 8)
            return true;
    }
    return false;
}

bool place(QWidget *window, const WindowPlacement &placement)
{
    // The maximised state goes off before the size and place are set and comes on after them, so
    // that both describe the normal window it returns to.
    if (window->isMaximized() && !placement.maximised)
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
    window->resize(placement.normal.size());
    const bool placed = titleOnSomeScreen(placement.normal);
    if (placed)
        window->move(placement.normal.topLeft());
    if (placement.maximised)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return placed;
}

} // namespace

void applyPlacement(QWidget *window, const WindowPlacement &placement)
{
    place(window, placement);
}

WindowPlacements::WindowPlacements(std::function<QString()> iniPath, QObject *parent)
    : QObject(parent), m_iniPath(std::move(iniPath))
{
}

std::optional<WindowPlacement> WindowPlacements::remembered(const QString &key) const
{
    const IniFile ini(m_iniPath());
    return parsePlacement(ini.readString(QString::fromLatin1(kPlacementSection), key));
}

WindowPlacements::Followed &WindowPlacements::follow(QWidget *window, const QString &key)
{
    auto it = m_windows.find(window);
    // A window already followed keeps its first key; the one passed now is ignored.
    if (it != m_windows.end())
        return *it;
    window->installEventFilter(this);
    // The pointer serves only as a key here, and dropping it keeps a later widget at the same
    // address from inheriting the entry.
    connect(window, &QObject::destroyed, this, [this, window] { m_windows.remove(window); });
    return *m_windows.insert(window, Followed{window, key, std::nullopt});
}

void WindowPlacements::restoreNow(QWidget *window, const QString &key)
{
    Followed &f = follow(window, key);
    if (const std::optional<WindowPlacement> p = remembered(key))
        place(window, *p);
    f.written = placementOf(window);
}

void WindowPlacements::show(QWidget *window, const QString &key, const std::function<void()> &firstPlace)
{
    const bool first = !m_windows.contains(window);
    if (first) {
        follow(window, key);
        const std::optional<WindowPlacement> p = remembered(key);
        // firstPlace also runs when a placement was stored but its spot is off the screens; the
        // stored size is already applied then.
        if (!(p && place(window, *p)) && firstPlace)
            firstPlace();
    }
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    // Where it opened the first time is the place to compare with, so that
    // only a window the user moved or resized is written.
    if (first)
        m_windows[window].written = placementOf(window);
    window->raise();
    window->activateWindow();
}

void WindowPlacements::save(QWidget *window)
{
    auto it = m_windows.find(window);
    if (it == m_windows.end() || !it->window)
        return;
    const WindowPlacement now = placementOf(window);
    if (it->written == now)
        return;
    try {
        IniFile ini(m_iniPath());
        ini.writeString(QString::fromLatin1(kPlacementSection), it->key, placementText(now));
        ini.save();
        // Noted only after save() returned, so a failed write is tried again at the next hide or
        // saveAll().
        it->written = now;
    } catch (const AppError &e) {
        qWarning("Morvika: window placement not kept: %s", qPrintable(e.userText()));
    }
}

void WindowPlacements::saveAll()
{
    const QList<QWidget *> windows = m_windows.keys();
    for (QWidget *w : windows)
        save(w);
}

bool WindowPlacements::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide)
        if (auto *w = qobject_cast<QWidget *>(watched); w && w->isWindow())
            save(w);
    return QObject::eventFilter(watched, event);
}
