// The map window on the offscreen platform: its layout, the request its
// browser sends (caught by a small server of the test), and the route page
// it builds itself as the browser draws it, with no port open.
#include "app/map_window.h"

#include "map/map_page_scheme.h"
#include "map/map_request.h"
#include "map/route_colours.h"
#include "runs/zones.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Runs the event loop until the condition holds and tells whether it did. The condition is tested
// before the clock, so one that already holds succeeds at once. The limit is looked at only
// between rounds: a condition that itself spins or grabs a picture can overrun it by the length of
// one call.
template <typename Pred> bool spinUntil(Pred done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Waits while still handling events. A plain sleep would block the GUI thread, and the page could
// neither load nor repaint in the meantime.
void spinFor(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Records the first complete POST it receives and answers every request
// with a small page.
class CatchingServer
{
  public:
    CatchingServer()
    {
        // Port 0 lets the system choose a free port, so parallel test runs do not collide. If
        // listening fails, port() gives 0, which the test checks before using it.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One newConnection signal may stand for several waiting connections, hence the loop
            // until none is left.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // The head is stored only for a request starting with POST, so it is never empty once
    // something has been caught, even if the body is.
    bool caught() const { return !m_head.isEmpty(); }
    QByteArray head() const { return m_head; }
    QByteArray body() const { return m_body; }

  private:
    // Collects the bytes of one connection until a whole request is there. A request may come in
    // several pieces, so a call that finds no blank line, or too short a body, returns and leaves
    // the buffer for the next readyRead.
    void onData(QTcpSocket *s)
    {
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buf.left(end);
        qsizetype length = 0;
        // Header names are case-insensitive, so the line is lowered before comparing. The name
        // with its colon is 15 characters long; trimming removes the space after it and the
        // carriage return left by the split. Without this header the length stays 0 and the
        // request ends at the blank line.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's own two line ends. With the head ending at 200 and a body of
        // 70 bytes, the request is complete at 274 bytes.
        if (buf.size() < end + 4 + length)
            return;
        // Later requests are answered but not recorded, so the head and body always belong to the
        // same, first POST.
        if (!caught() && head.startsWith("POST ")) {
            m_head = head;
            m_body = buf.mid(end + 4, length);
        }
        // Emptied so that a further request on the same connection is parsed from its own first
        // byte. The head and body were copied out before.
        buf.clear();
        // The connection is left open after the answer, so the browser learns from Content-Length
        // where the page ends.
        const QByteArray page = "<html><body>zachyceno</body></html>";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                 QByteArray::number(page.size()) + "\r\n\r\n" + page);
    }

    QTcpServer m_server;
    // One buffer for each connection, as a browser may open several at once and their pieces must
    // not mix.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QByteArray m_head;
    QByteArray m_body;
};

TEST(MapWindow, LayoutAsDesigned)
{
    MapWindow form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Trasa běhu"));
    // It opens at its designed size, may grow and is not modal; the page
    // fills it.
    EXPECT_EQ(form.size(), QSize(1018, 612));
    EXPECT_NE(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.isModal());
    form.show();
    // A margin of 8 pixels on every side: 1018 - 16 = 1002 and 612 - 16 = 596. After the resize
    // below, 1500 and 950 give 1484 and 934 in the same way.
    EXPECT_EQ(form.webView->geometry(), QRect(8, 8, 1002, 596));
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    form.resize(1500, 950);
    // Lets pending resize and layout events reach the view before its geometry is read.
    QApplication::processEvents();
    EXPECT_EQ(form.webView->geometry(), QRect(8, 8, 1484, 934));
}

TEST(MapWindow, PostsThePointsToTheNamedMapServer)
{
    TempDir dir;
    CatchingServer server;
    ASSERT_NE(server.port(), 0);
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    writeFile(ini, "[MAP]\nMapServer=http://127.0.0.1:" + QByteArray::number(server.port()) + "\n");

    MapWindow form;
    form.setSettingsPath(ini);
    Route route;
    // A flat list of latitude and longitude in turn, so these four numbers are two points. The
    // second has a negative value and one small enough to be written with an exponent, two forms
    // the request must carry.
    route.latLngs = {49.1234, 16.5678, -49.5, 1.2E-6};
    // The Czech locale writes a decimal comma, yet the body expected below has decimal points: the
    // locale must not reach the numbers sent to the server.
    form.showRoute(route, QLocale(QLocale::Czech, QLocale::CzechRepublic));
    ASSERT_TRUE(spinUntil([&] { return server.caught(); }, 60000));

    const QList<QByteArray> lines = server.head().split('\n');
    EXPECT_EQ(lines.first().trimmed(), QByteArray("POST /map/index.php HTTP/1.1"));
    QByteArrayList contentTypes;
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("content-type:"))
            contentTypes << line.trimmed();
    // Exactly one such header is expected: the line given by the window must take the place of the
    // browser's own and not be sent beside it.
    ASSERT_EQ(contentTypes.size(), 1) << server.head().toStdString();
    // The extra header line as the window gives it, name spelling included.
    EXPECT_EQ(contentTypes.first() + "\r\n", QByteArray(mapreq::kContentTypeHeaderLine));
    EXPECT_EQ(contentTypes.first(), QByteArray("Content-type: application/x-www-form-urlencoded"));
    // The space in each point is sent as a plus and the comma as %2C, while brackets and
    // parentheses stay as they are. Each point ends with an ampersand, the last one too.
    EXPECT_EQ(server.body(), QByteArray("latlngs[]=new+GLatLng(49.1234%2C+16.5678)&"
                                        "latlngs[]=new+GLatLng(-49.5%2C+1.2E-6)&"));
}

// The TCP ports this process listens on, from the kernel's own tables: the
// sockets among our descriptors that are in the LISTEN state.
QStringList listeningPorts()
{
    // The kernel's tables cover the whole network namespace, not just this process. The inodes of
    // our own descriptors are gathered first and serve as the filter.
    QSet<QString> inodes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is needed for the listing to include descriptors that are sockets.
    for (const QString &fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // symLinkTarget returns an absolute path, so the socket part is not at the start of the
        // text. From "socket:[12345]" the section after the bracket is "12345]", and chopping one
        // character leaves the inode.
        if (target.contains(QLatin1String("socket:[")))
            inodes << target.section(u'[', 1).chopped(1);
    }
    QStringList ports;
    for (const char *table : {"/proc/self/net/tcp", "/proc/self/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        // A table that cannot be opened is passed over, as happens with tcp6 on a system without
        // IPv6.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        f.readLine(); // the header
        while (!f.atEnd()) {
            const QStringList cols = QString::fromLatin1(f.readLine()).simplified().split(u' ');
            // local address, state 0A (LISTEN), inode in column 10
            if (cols.size() > 9 && cols[3] == QLatin1String("0A") && inodes.contains(cols[9]))
                ports << cols[1];
        }
    }
    return ports;
}

// Pixels near a colour, for finding the route's line and marks in a picture.
int countNear(const QImage &img, QColor c, int tolerance = 40)
{
    // The distance is the sum of the differences in red, green and blue, and must be below the
    // tolerance. For the red (215, 25, 28), a pixel of (200, 30, 35) is 15 + 5 + 7 = 27 away and
    // counts at 40; (190, 40, 40) is 52 away and does not.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                tolerance)
                ++n;
        }
    return n;
}

TEST(MapWindow, OwnPageDrawsTheRouteWithoutTilesAndListensOnNoPort)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    // Tiles from a closed port: the route must show on the plain background.
    writeFile(ini, "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");

    Route route;
    for (int i = 0; i < 400; ++i) {
        const double t = i * 2 * M_PI / 400;
        // The slow drift in latitude keeps the loop from closing. The last point lies almost 0.008
        // degree north of the first, so the start and finish marks do not cover each other.
        route.latLngs.push_back(49.19 + 0.01 * std::sin(t) + 0.00002 * i);
        route.latLngs.push_back(16.60 + 0.02 * std::cos(t) * std::sin(t / 2));
    }
    // Taken before the window exists, so that any port opened by the window or its browser shows
    // up as a difference.
    const QStringList portsBefore = listeningPorts();

    MapWindow form;
    form.setSettingsPath(ini);
    QList<bool> loaded;
    // Connected before showRoute, which starts the load; the list then holds the result of each
    // load in order.
    QObject::connect(form.webView, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    form.showRoute(route);
    form.show();
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first());
    EXPECT_EQ(form.webView->url(), form.pageScheme()->pageUrl());
    EXPECT_EQ(form.webView->url().scheme(), QLatin1String(MapPageScheme::kScheme));
    // Leaflet draws after the load; give the compositor a few frames.
    QImage picture;
    // The result is left unused on purpose of the checks below: after a timeout the last picture
    // is still saved, and the counts then say what is missing from it.
    spinUntil(
        [&] {
            spinFor(250);
            picture = form.grab().toImage();
            return countNear(picture, QColor(0xd7, 0x19, 0x1c)) > 500;
        },
        20000);
    saveGrab(form, QStringLiteral("map_window.png"));
    EXPECT_GT(countNear(picture, QColor(0xd7, 0x19, 0x1c)), 500); // the line
    EXPECT_GT(countNear(picture, QColor(0x1a, 0x96, 0x41)), 40);  // the start
    // The tolerance is narrowed to 10 so that merely dark pixels, such as those of grey text, do
    // not count as the black mark.
    EXPECT_GT(countNear(picture, QColor(0, 0, 0), 10), 40);       // the finish
    // The page came from no port: none is open while it is shown.
    EXPECT_EQ(listeningPorts(), portsBefore);
    EXPECT_TRUE(portsBefore.isEmpty()) << portsBefore.join(' ').toStdString();

    // The next opening loads the new page.
    loaded.clear();
    // Kept for comparison: a second route must get an address of its own, so that the view loads
    // it as a new page.
    const QUrl first = form.webView->url();
    Route shorter;
    // Twenty numbers are ten points. The cut must fall on an even count, or a latitude would be
    // left without its longitude.
    shorter.latLngs.assign(route.latLngs.begin(), route.latLngs.begin() + 20);
    form.showRoute(shorter);
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first());
    EXPECT_NE(form.webView->url(), first);
    form.hide();
    EXPECT_EQ(listeningPorts(), portsBefore);
}

TEST(MapWindow, StandalonePageOfTheCommandLineToolDrawsTheRoute)
{
    TempDir dir;
    {
        // The store lives in its own scope so that it is destroyed before the command line
        // program, a separate process, reads the file.
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        std::vector<TrackPoint> pts;
        for (int i = 0; i < 300; ++i)
            pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(8, 0).addSecs(i),
                                                  49.2 + 0.0001 * i, 16.6 + 0.01 * std::sin(i / 40.0)));
        store.appendPoints(pts);
    }
    const auto r = testsupport::runProgram(
        QStringLiteral(MORVIKA_CLI_PATH),
        {QStringLiteral("map"), QStringLiteral("1"), QStringLiteral("-o"), QStringLiteral("route.html")},
        dir.path());
    // Without a successful run there is no page to load, so the test stops here and prints what
    // the program wrote to its error output.
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A bare view, without MapWindow and its page scheme: the written file has to work when opened
    // straight from the disk.
    QWebEngineView view;
    view.resize(800, 600);
    QList<bool> loaded;
    QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    view.load(QUrl::fromLocalFile(dir.file(QStringLiteral("route.html"))));
    view.show();
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first());
    QImage picture;
    spinUntil(
        [&] {
            spinFor(250);
            picture = view.grab().toImage();
            return countNear(picture, QColor(0xd7, 0x19, 0x1c)) > 300;
        },
        20000);
    saveGrab(view, QStringLiteral("map_standalone.png"));
    EXPECT_GT(countNear(picture, QColor(0xd7, 0x19, 0x1c)), 300);
}

TEST(MapWindow, MapWithoutATickedRunShowsTheErrorAndNoWindow)
{
    TempDir dir;
    ScriptedMessenger messenger;
    MainWindow form(windowOptions(dir, messenger));
    // trigger() runs the connected slots before it returns, so the message can be read on the next
    // line without spinning the event loop.
    form.mapAction->trigger();
    EXPECT_EQ(messenger.texts(), QStringList{QStringLiteral("Nabyl zvolen žádný záznam!")});
    ASSERT_EQ(messenger.shown().size(), 1u);
    EXPECT_EQ(messenger.shown().front().kind, MsgKind::Error);
    // The map window object is there even after the error; what must not happen is its being
    // shown.
    ASSERT_NE(form.mapWindow(), nullptr);
    EXPECT_FALSE(form.mapWindow()->isVisible());
}

TEST(MapWindow, RouteColouredBySpeedShowsItsColdAndWarmEnds)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    writeFile(ini, "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");
    // A loop run that speeds up from 6 to 18 km/h, a point a second.
    std::vector<TrackPoint> pts;
    Route route;
    for (int i = 0; i < 400; ++i) {
        const double t = i * 2 * M_PI / 400;
        const double lat = 49.19 + 0.01 * std::sin(t), lon = 16.60 + 0.02 * std::cos(t);
        pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(8, 0).addSecs(i), lat, lon,
                                              250, 6 + i * 0.03, 0));
        // Each point goes into the route in the same order as into pts, because the colours are
        // worked out from pts and have to match the route point by point.
        route.latLngs.insert(route.latLngs.end(), {lat, lon});
    }
    route.colours = routeColours(pts, RouteColouring::Speed);
    MapWindow form;
    form.setSettingsPath(ini);
    QList<bool> loaded;
    QObject::connect(form.webView, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    form.showRoute(route);
    form.show();
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    const auto &palette = routeLevelColours();
    const QColor cold(QString::fromLatin1(palette.front())), warm(QString::fromLatin1(palette.back()));
    QImage picture;
    // Both ends of the scale must be visible before the wait ends, as a frame caught early may
    // show only part of the drawing.
    spinUntil(
        [&] {
            spinFor(250);
            picture = form.grab().toImage();
            return countNear(picture, cold) > 200 && countNear(picture, warm) > 200;
        },
        20000);
    saveGrab(form, QStringLiteral("map_window_speed.png"));
    EXPECT_GT(countNear(picture, cold), 200);
    EXPECT_GT(countNear(picture, warm), 200);
    EXPECT_GT(countNear(picture, QColor(QString::fromLatin1(palette[5]))), 50);
    // The single colour of the plain route is gone while colours are shown.
    EXPECT_LT(countNear(picture, QColor(0xd7, 0x19, 0x1c)), 50);
}

// What the page's script gives back, once it has run.
QVariant evaluate(QWebEngineView &view, const QString &script)
{
    // runJavaScript returns at once and delivers its value through the callback, so the function
    // spins until that has run. If no answer comes in 10 seconds the result is an invalid
    // QVariant, which reads as 0 or as an empty text.
    QVariant result;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant &v) {
        result = v;
        done = true;
    });
    spinUntil([&] { return done; }, 10000);
    return result;
}

TEST(MapWindow, NamesTheRunMarksKilometresShowsZoneSwatchesAndTellsAClickedPoint)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    writeFile(ini, "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");
    // 2.4 km northwards in 12 minutes, heart rate rising through the zones.
    Workspace workspace(dir.file(QStringLiteral("behy.cds")), Workspace::Access::Write);
    std::vector<TrackPoint> pts;
    // 25 points, 30 seconds and 0.1 km apart, since one degree of latitude is about 111.195 km.
    // That makes 2.4 km in 720 seconds, which agrees with the stored 12 km/h; the heart rate goes
    // from 110 to 182.
    for (int i = 0; i <= 24; ++i)
        pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(8, 0).addSecs(30 * i),
                                              49.19 + i * 0.1 / 111.195, 16.6, 250, 12.0, 110 + 3 * i));
    workspace.storePoints(pts);
    ZoneSet set;
    // The set is valid from a date before the run of 1 May, so it applies to that run.
    set.validFrom = QDate(2024, 1, 1);
    set.method = ZoneMethod::HrMax;
    set.maxBpm = 190;
    workspace.putZoneSet(zones::withBounds(set), QDate());
    // Built from what the workspace holds, so the points and the zone set must both be stored
    // before this line.
    const Route route = workspace.route(1, RouteColouring::HeartRate);

    MapWindow form;
    form.setSettingsPath(ini);
    QList<bool> loaded;
    QObject::connect(form.webView, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    form.showRoute(route, QLocale(QLocale::Czech, QLocale::CzechRepublic));
    form.show();
    // A route made by the workspace carries its run's number and date into the title, whereas a
    // window without a route has only the plain title.
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Trasa běhu – záznam č. 1, 01.05.2024"));
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    ASSERT_TRUE(loaded.first());
    // The page's script adds the marks after loading has finished, so the test polls for them. A
    // route of 2.4 km passes two whole kilometres, hence two marks.
    spinUntil(
        [&] { return evaluate(*form.webView, "document.querySelectorAll('.kmmark').length").toInt() == 2; },
        20000);
    EXPECT_EQ(evaluate(*form.webView, "document.title").toString(),
              QStringLiteral("Trasa běhu – záznam č. 1, 01.05.2024"));
    EXPECT_EQ(evaluate(*form.webView, "Array.from(document.querySelectorAll('.kmmark')).map(e => "
                                      "e.textContent).join(',')")
                  .toString(),
              QStringLiteral("1,2"));
    EXPECT_EQ(evaluate(*form.webView, "document.querySelectorAll('.endpin.start').length + ',' + "
                                      "document.querySelectorAll('.endpin.finish').length")
                  .toString(),
              QStringLiteral("1,1"));
    // The zones' legend: one swatch a zone, no gradient.
    EXPECT_EQ(evaluate(*form.webView, "document.querySelectorAll('.legend .swatch').length").toInt(), 5);
    EXPECT_EQ(evaluate(*form.webView, "document.querySelectorAll('.legend .scale').length").toInt(), 0);
    // Leaflet's credit without its English tooltip.
    EXPECT_EQ(
        evaluate(*form.webView, "document.querySelector('.leaflet-control-attribution a').title").toString(),
        QString());
    EXPECT_EQ(evaluate(*form.webView, "document.querySelector('.leaflet-control-zoom-in').title").toString(),
              QStringLiteral("Přiblížit"));

    // A click on the route, at the point 6 minutes in.
    const QString popup =
        evaluate(*form.webView,
                 "(() => { const path = document.querySelector('path.leaflet-interactive');"
                 " const box = path.getBoundingClientRect();"
                 " const y = box.top + box.height / 2, x = box.left + box.width / 2;"
                 " path.dispatchEvent(new MouseEvent('click', {clientX: x, clientY: y, bubbles: true}));"
                 " const p = document.querySelector('.leaflet-popup-content');"
                 " return p ? Array.from(p.querySelectorAll(':scope .point > div')).map(d => "
                 "d.textContent).join('|') : ''; })()")
            .toString();
    // The middle of the northward line is point 12 of 24: 12 times 30 seconds is 0:06:00, 12 times
    // 0.1 km is 1,20 km, and 110 + 3 * 12 is 146 beats. The decimal commas come from the Czech
    // locale passed to showRoute.
    EXPECT_EQ(popup,
              QStringLiteral("Čas: 0:06:00|Vzdálenost: 1,20 km|Rychlost: 12,0 km/h|Tep: 146 tepů/min"));
    // Gives the popup time to be painted; it is already in the document, but the picture is taken
    // from the screen contents.
    spinFor(300);
    saveGrab(form, QStringLiteral("map_window_zones_click.png"));
}

TEST(MapWindow, EscapeClosesTheWindowWhileThePageHasTheFocus)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    writeFile(ini, "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");
    MapWindow form;
    form.setSettingsPath(ini);
    QList<bool> loaded;
    QObject::connect(form.webView, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    Route route;
    route.latLngs = {49.2, 16.6};
    form.showRoute(route);
    form.show();
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    form.webView->setFocus();
    // The view may hand the focus on to a child widget of its own, so events are run before asking
    // who has it. The check below accepts the view or any widget inside it.
    spinFor(100);
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == form.webView || form.webView->isAncestorOf(focus));
    // The key goes to the widget holding the focus, not to the window, to show that Escape closes
    // the window even when the page would receive it first.
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !form.isVisible(); }, 2000));
}

TEST(MapWindow, UnreadableMapServerIsAnErrorNamingTheSettingAndNoWindow)
{
    TempDir dir;
    // The opening bracket starts an IPv6 address that is never closed, so the text is not a valid
    // URL.
    writeFile(dir.file(QStringLiteral("setting.ini")), "[MAP]\nMapServer=http://[bad\n");
    {
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        store.appendPoints({testsupport::trackPoint(1, 1, QDate(2024, 5, 1), QTime(8, 0), 49.2, 16.6)});
    }
    ScriptedMessenger messenger;
    MainWindow form(windowOptions(dir, messenger));
    // Ticks the only run. Otherwise the action would end with the message about no chosen run and
    // never come to the server setting.
    form.gridModel().toggleRow(0);
    form.mapAction->trigger();
    ASSERT_EQ(messenger.shown().size(), 1u);
    EXPECT_EQ(messenger.shown().front().kind, MsgKind::Error);
    // The message must name both the key and its section, so that the user can find the line to
    // correct in setting.ini.
    EXPECT_TRUE(messenger.texts().front().contains(QStringLiteral("MapServer")));
    EXPECT_TRUE(messenger.texts().front().contains(QStringLiteral("[MAP]")));
    // The value is not repeated: it may hold a password.
    EXPECT_FALSE(messenger.texts().front().contains(QStringLiteral("[bad")));
    EXPECT_FALSE(form.mapWindow()->isVisible());
}

} // namespace
