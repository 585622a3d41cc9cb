/*
 * Shows a route in an embedded web view, either as a page built from the coordinates or as the
 * answer of a map server to a POST request. showRoute stores the route and marks it pending; load
 * then runs at once if the widget is visible, otherwise from showEvent. Each load reads the
 * settings again and ends by showing either the view or the label with the problem.
 */
#include "app/route_map_view.h"

#include "base/app_error.h"
#include "base/app_paths.h"
#include "map/map_page.h"
#include "map/map_page_scheme.h"
#include "map/map_request.h"
#include "map/map_settings.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

RouteMapView::RouteMapView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RouteMap"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    m_view->setObjectName(QStringLiteral("routeMapWebView"));
    m_problem = new QLabel(this);
    m_problem->setObjectName(QStringLiteral("RouteMapProblem"));
    m_problem->setAlignment(Qt::AlignCenter);
    m_problem->setWordWrap(true);
    m_problem->hide();
    layout->addWidget(m_view, 1);
    layout->addWidget(m_problem, 1);
}

RouteMapView::~RouteMapView()
{
    // The page goes before the profile it was made with.
    delete m_view;
    m_view = nullptr;
}

QString RouteMapView::problem() const
{
    // isHidden tells whether the label itself was hidden, so the reason is also returned while the
    // surrounding window is not on screen; isVisible would be false then.
    return m_problem->isHidden() ? QString() : m_problem->text();
}

void RouteMapView::showRoute(const std::vector<double> &latLngs, const QLocale &locale)
{
    m_latLngs = latLngs;
    m_locale = locale;
    m_pending = true;
    if (isVisible())
        load();
}

void RouteMapView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_pending)
        load();
}

void RouteMapView::load()
{
    // Cleared before the attempt, so a load that ends in a problem is not repeated at each
    // showing; the next showRoute sets it again.
    m_pending = false;
    const QString iniPath = m_settingsPath.isEmpty() ? settingsIniPath() : m_settingsPath;
    const MapSettings settings = MapSettings::read(iniPath);
    QString problem = settings.mapServerProblem(iniPath);
    if (problem.isEmpty() && settings.mapServer.isEmpty()) {
        // The page of the map window, from the numbers themselves; without
        // the route's colours it has no control of its own to offer.
        try {
            const QByteArray html = MapPage::html(m_latLngs, settings.tileUrl);
            if (!m_scheme) {
                // As in the map window: a profile of its own, in memory only,
                // carries the page handler.
                m_profile = new QWebEngineProfile(this);
                // The profile, the handler and the page are made at the first built-in page and
                // reused by later loads.
                m_scheme = new MapPageScheme(m_profile);
                m_profile->installUrlSchemeHandler(MapPageScheme::kScheme, m_scheme);
                m_view->setPage(new QWebEnginePage(m_profile, m_view));
            }
            m_view->load(m_scheme->setPage(html));
        } catch (const AppError &e) {
            problem = e.userText();
        }
    } else if (problem.isEmpty()) {
        QWebEngineHttpRequest request(QUrl(settings.mapPageUrl()), QWebEngineHttpRequest::Post);
        const QByteArray line(mapreq::kContentTypeHeaderLine);
        // The constant is a whole header line, but the request wants name and value apart: the
        // name is what stands before the first colon, the value what follows it without the
        // surrounding spaces.
        const qsizetype colon = line.indexOf(':');
        request.setHeader(line.left(colon), line.mid(colon + 1).trimmed());
        request.setPostData(mapreq::requestBody(mapreq::pointList(m_latLngs, m_locale)));
        m_view->load(request);
    }
    m_problem->setText(problem);
    m_problem->setAccessibleName(problem);
    m_problem->setVisible(!problem.isEmpty());
    m_view->setVisible(problem.isEmpty());
}
