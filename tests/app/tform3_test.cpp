// The map window on the offscreen platform: its layout, the request its
// browser sends (caught by a small server of the test), and the route page
// of the built-in server as the browser draws it.
#include "app/tform3.h"

#include "map/map_page_server.h"
#include "map/map_request.h"
#include "test_support.h"
#include "track_fixtures.h"
#include "window_fixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEngineView>
#include <cmath>
#include <gtest/gtest.h>

using testsupport::TempDir;
using testsupport::writeFile;

namespace
{

// Waits by running the event loop, because the browser's signals and the test's own server are
// handled on this thread and a plain sleep would stall them. The condition is tested before the
// clock, so one that already holds succeeds even with a timeout of 0. Returns false once the time
// is up.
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
        // Port 0 lets the system choose a free one, which port() then reports. If listening fails,
        // port() gives 0, and the test checks for that.
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                // The socket is the context object too, so the lambda is disconnected when the
                // socket goes.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { onData(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    bool caught() const { return !m_head.isEmpty(); }
    QByteArray head() const { return m_head; }
    QByteArray body() const { return m_body; }

  private:
    // Called for each piece of data that arrives, as a request may come in several. It returns
    // without answering until the head and the announced body are complete, keeping what it has
    // for the next call.
    void onData(QTcpSocket *s)
    {
        // A browser may hold several connections at once, so each socket collects its bytes
        // separately.
        QByteArray &buf = m_buffers[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buf.left(end);
        // Stays 0 for a request without the header, such as a GET, which is then complete at the
        // blank line.
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // The 4 is the blank line's "\r\n\r\n". With the head ending at 200 and a body of 50
        // bytes, 254 bytes are needed.
        if (buf.size() < end + 4 + length)
            return;
        if (!caught() && head.startsWith("POST ")) {
            m_head = head;
            m_body = buf.mid(end + 4, length);
        }
        // Makes room for the next request on a connection that stays open. The length in the reply
        // tells the browser where the page ends without a close.
        buf.clear();
        const QByteArray page = "<html><body>zachyceno</body></html>";
        s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                 QByteArray::number(page.size()) + "\r\n\r\n" + page);
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QByteArray m_head;
    QByteArray m_body;
};

TEST(MapWindow, LayoutAsDesigned)
{
    TForm3 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Trasa běhu"));
    EXPECT_EQ(form.size(), QSize(1018, 612));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.isModal());
    EXPECT_EQ(form.WebBrowser1->geometry(), QRect(8, 8, 1002, 596));
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST(MapWindow, PostsThePointsToTheNamedMapServer)
{
    TempDir dir;
    CatchingServer server;
    ASSERT_NE(server.port(), 0);
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    // The setting holds only the scheme, host and port; the window adds /map/index.php, as the
    // request line below shows.
    writeFile(ini, "[MAP]\nMapServer=http://127.0.0.1:" + QByteArray::number(server.port()) + "\n");

    TForm3 form;
    form.setSettingsPath(ini);
    // The second item has no latitude. It must be posted as it stands, neither dropped nor filled
    // in.
    form.GetMap({QStringLiteral("new GLatLng(49.1234, 16.5678)"), QStringLiteral("new GLatLng(, 16.5678)"),
                 QStringLiteral("new GLatLng(-49.5, 1.2E-6)")});
    ASSERT_TRUE(spinUntil([&] { return server.caught(); }, 60000));
    EXPECT_EQ(form.pageServer(), nullptr); // nothing of its own started

    const QList<QByteArray> lines = server.head().split('\n');
    EXPECT_EQ(lines.first().trimmed(), QByteArray("POST /map/index.php HTTP/1.1"));
    QByteArrayList contentTypes;
    for (const QByteArray &line : lines)
        if (line.toLower().startsWith("content-type:"))
            contentTypes << line.trimmed();
    // Exactly one such header may arrive: the window's own line has to replace the browser's, not
    // join it.
    ASSERT_EQ(contentTypes.size(), 1) << server.head().toStdString();
    // The extra header line as the window gives it, name spelling included.
    EXPECT_EQ(contentTypes.first() + "\r\n", QByteArray(mapreq::kContentTypeHeaderLine));
    EXPECT_EQ(contentTypes.first(), QByteArray("Content-type: application/x-www-form-urlencoded"));
    // Form encoding turns a space into + and a comma into %2C, while the brackets stay as they
    // are. Each item ends with &, the last one included.
    EXPECT_EQ(server.body(), QByteArray("latlngs[]=new+GLatLng(49.1234%2C+16.5678)&"
                                        "latlngs[]=new+GLatLng(%2C+16.5678)&"
                                        "latlngs[]=new+GLatLng(-49.5%2C+1.2E-6)&"));
}

// Pixels near a colour, for finding the route's line and marks in a picture.
int countNear(const QImage &img, QColor c, int tolerance = 40)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The distance is the sum of the three channel differences and must be below the
            // tolerance. Against (215, 25, 28) with 40, the pixel (200, 40, 35) differs by 15 + 15
            // + 7 = 37 and counts; (200, 40, 40) differs by 42 and does not.
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) +
                    std::abs(p.blue() - c.blue()) <
                tolerance)
                ++n;
        }
    return n;
}

TEST(MapWindow, BuiltInServerPageDrawsTheRouteWithoutTiles)
{
    TempDir dir;
    const QString ini = dir.file(QStringLiteral("setting.ini"));
    // Tiles from a closed port: the route must show on the plain background.
    writeFile(ini, "[MAP]\nTileUrl=http://127.0.0.1:9/{z}/{x}/{y}.png\n");

    QStringList items;
    const QLocale czech(QLocale::Czech, QLocale::CzechRepublic);
    for (int i = 0; i < 400; ++i) {
        // One full turn over 400 points. The small drift in latitude keeps the loop open: the last
        // point ends about 0.008 degrees north of the first, so the start and finish marks do not
        // cover each other.
        const double t = i * 2 * M_PI / 400;
        items << mapreq::pointItem(
            mapreq::coordinateText(49.19 + 0.01 * std::sin(t) + 0.00002 * i, czech),
            mapreq::coordinateText(16.60 + 0.02 * std::cos(t) * std::sin(t / 2), czech));
    }

    TForm3 form;
    form.setSettingsPath(ini);
    QList<bool> loaded;
    // Connected before GetMap, so that no load can finish unnoticed.
    QObject::connect(form.WebBrowser1, &QWebEngineView::loadFinished, [&](bool ok) { loaded << ok; });
    form.GetMap(items);
    ASSERT_NE(form.pageServer(), nullptr);
    const quint16 port = form.pageServer()->port();
    EXPECT_NE(port, 0);
    form.show();
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first());
    EXPECT_EQ(form.WebBrowser1->url().toString(), form.pageServer()->mapPageUrl());
    // Leaflet draws after the load; give the compositor a few frames.
    QImage picture;
    // The result is ignored on purpose. On a timeout the last picture is still saved, and the
    // counts below report the failure.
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
    // Black gets a tolerance of 10, so that dark grey text or edges are not taken for the mark.
    EXPECT_GT(countNear(picture, QColor(0, 0, 0), 10), 40);       // the finish

    // The next opening sends a new request to the same server.
    loaded.clear();
    form.GetMap(items.mid(0, 10));
    // An unchanged port shows that the running server was kept rather than a second one started.
    EXPECT_EQ(form.pageServer()->port(), port);
    ASSERT_TRUE(spinUntil([&] { return !loaded.isEmpty(); }, 60000));
    EXPECT_TRUE(loaded.first());
}

TEST(MapWindow, StandalonePageOfTheCommandLineToolDrawsTheRoute)
{
    TempDir dir;
    {
        // The block closes the store before the command line program, a separate process, opens
        // the file.
        TrackStore store(dir.file(QStringLiteral("behy.cds")));
        std::vector<TrackPoint> pts;
        for (int i = 0; i < 300; ++i)
            pts.push_back(testsupport::trackPoint(i + 1, 1, QDate(2024, 5, 1), QTime(8, 0).addSecs(i),
                                                  49.2 + 0.0001 * i, 16.6 + 0.01 * std::sin(i / 40.0)));
        store.appendPoints(pts);
    }
    // The output name is relative and is looked for below in the temporary directory, which is
    // passed here as the place to run in.
    const auto r = testsupport::runProgram(
        QStringLiteral(MORVIKA_CLI_PATH),
        {QStringLiteral("map"), QStringLiteral("1"), QStringLiteral("-o"), QStringLiteral("route.html")},
        dir.path());
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    // A bare browser view and no map window: the page has to draw the route from a local file with
    // no server behind it.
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
            // The limit is lower than for the map window, as this view is only 800 by 600.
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
    TForm1 form(windowOptions(dir, messenger));
    // The action is triggered with no run ticked. The scripted messenger takes the error box, so
    // the call returns by itself.
    form.Mapa1->trigger();
    EXPECT_EQ(messenger.texts(), QStringList{QStringLiteral("Nabyl zvolen žádný záznam!")});
    ASSERT_EQ(messenger.shown().size(), 1u);
    EXPECT_EQ(messenger.shown().front().kind, MsgKind::Error);
    // The map window object exists even so; what must not happen is that it is shown or starts its
    // page server.
    ASSERT_NE(form.mapWindow(), nullptr);
    EXPECT_FALSE(form.mapWindow()->isVisible());
    EXPECT_EQ(form.mapWindow()->pageServer(), nullptr);
}

} // namespace
