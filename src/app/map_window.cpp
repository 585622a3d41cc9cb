#include "app/map_window.h"

#include "app/dialog_placement.h"
#include "app/window_font.h"
#include "app/window_texts.h"
#include "base/app_error.h"
#include "base/app_paths.h"
#include "map/map_page.h"
#include "map/map_page_scheme.h"
#include "map/map_request.h"
#include "map/map_settings.h"
#include "map/map_texts.h"
#include "map/route_colours.h"
#include "map/route_facts.h"

#include <QShortcut>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <unistd.h>

MapWindow::MapWindow(QWidget *parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("MapWindow"));
    // The window is titled as the page it shows.
    setWindowTitle(maptexts::pageTitle());
    setFont(windowFont(QStringLiteral("Tahoma")));
    // Not modal: the run list stays at hand beside the map.
    resize(kViewWindowSize);
    setMinimumSize(kViewWindowMinimumSize);

    webView = new QWebEngineView(this);
    webView->setObjectName(QStringLiteral("webView"));
    // The browser's own menu (Back, Reload, View page source) is English and
    // offers nothing the map needs.
    webView->setContextMenuPolicy(Qt::NoContextMenu);
    // The page fills the window, whatever size the user gives it.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(webView);
    layout->activate();
    // The page has the focus and keeps Esc from reaching the dialog: Esc
    // closes the window here, as it closes every other dialog.
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, this, &QDialog::reject);
    esc->setContext(Qt::WindowShortcut);
}

MapPageScheme *MapWindow::ownPageScheme()
{
    // A profile of the window's own, kept in memory only, carries the page
    // handler; made after the view, so that the view and its page go first.
    // The browser engine starts with its first profile, so it is made at the
    // first map rather than with the window: start-up does not pay for it.
    if (!m_scheme) {
        m_profile = new QWebEngineProfile(this);
        m_scheme = new MapPageScheme(m_profile);
        m_profile->installUrlSchemeHandler(MapPageScheme::kScheme, m_scheme);
        webView->setPage(new QWebEnginePage(m_profile, webView));
    }
    return m_scheme;
}

MapWindow::~MapWindow() = default;

void MapWindow::prepareWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    MapPageScheme::registerScheme();
}

void MapWindow::showRoute(const Route &route, const QLocale &locale)
{
    const QString iniPath = m_settingsPath.isEmpty() ? settingsIniPath() : m_settingsPath;
    const MapSettings settings = MapSettings::read(iniPath);
    const QString problem = settings.mapServerProblem(iniPath);
    if (!problem.isEmpty())
        throw AppError(problem);
    // The window names the run and its date, whoever draws the page.
    setWindowTitle(routeTitle(route.facts, locale));
    if (settings.mapServer.isEmpty()) {
        // The page the command-line tool writes, from the numbers themselves.
        // Colours of another route than this one's would be misplaced: a
        // route without them gets the plain line.
        const RouteColours *colours =
            route.colours.speedLevel.size() * 2 == route.latLngs.size() ? &route.colours : nullptr;
        webView->load(ownPageScheme()->setPage(
            MapPage::html(route.latLngs, settings.tileUrl, colours, &route.facts, locale)));
        return;
    }

    const QString address = settings.mapPageUrl();
    QWebEngineHttpRequest request(QUrl(address), QWebEngineHttpRequest::Post);
    // The one extra header line, "Content-type: application/x-www-form-urlencoded".
    const QByteArray line(mapreq::kContentTypeHeaderLine);
    const qsizetype colon = line.indexOf(':');
    request.setHeader(line.left(colon), line.mid(colon + 1).trimmed());
    request.setPostData(mapreq::requestBody(mapreq::pointList(route.latLngs, locale)));
    webView->load(request);
}
