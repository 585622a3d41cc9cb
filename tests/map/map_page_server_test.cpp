/*
 * Checks a map server over real sockets and, apart from it, the page builder whose HTML it serves.
 * A test passes its values to request(), which builds the raw bytes, and exchange() sends them and
 * parses the answer into a Reply to compare. Server and client share one thread, so nothing gets
 * answered unless exchange() keeps the event loop turning. start() has to come before port(),
 * because the port number goes into both the connection and the Host line. The last two tests call
 * MapPage::html() directly and need no server.
 */
#include "map/map_page.h"
#include "map/map_page_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace
{

// A status of 0 means that no full header arrived. The head leaves out the blank line that ends
// it, and the body is cut to the announced Content-Length.
struct Reply {
    int status = 0;
    QByteArray head;
    QByteArray body;
};

// Sends raw bytes, so that every header (Host above all) is as the test
// writes it, and spins the event loop the server runs on until the answer
// is complete.
Reply exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    QByteArray data;
    bool sent = false;
    QElapsedTimer clock;
    clock.start();
    Reply r;
    // The 30 second deadline keeps a silent server from hanging the test run. Each turn gives
    // pending events up to 20 ms, in which both ends of the connection make progress.
    while (clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The connection is made asynchronously, so writing waits for it. Without the flag, later
        // turns of the loop would send the request again.
        if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
            socket.write(request);
            sent = true;
        }
        data += socket.readAll();
        const qsizetype headEnd = data.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            // A socket that has not connected yet is unconnected too, hence the check of sent.
            // Once the request is out, a close without a full header means no answer will come, so
            // the wait ends early.
            if (socket.state() == QAbstractSocket::UnconnectedState && sent)
                break;
            continue;
        }
        r.head = data.left(headEnd);
        // In "HTTP/1.1 200 OK" the version and the space take 9 characters, so the 3 from index 9
        // are "200".
        r.status = data.mid(9, 3).toInt();
        // Header names are case-insensitive. The search runs on a lowered copy, whose offsets
        // still fit the original head.
        const qsizetype lenAt = r.head.toLower().indexOf("content-length:");
        // 15 is the length of "content-length:". Without that header the length counts as 0 and
        // the answer is complete where its head ends.
        const qsizetype len =
            lenAt < 0
                ? 0
                : r.head.mid(lenAt + 15, r.head.indexOf("\r\n", lenAt) - lenAt - 15).trimmed().toLongLong();
        // The body may arrive in pieces. With headEnd at 100 and a length of 20, 124 bytes must be
        // in, 4 of them for the blank line; until then the loop reads on and parses the head
        // afresh.
        if (data.size() >= headEnd + 4 + len) {
            r.body = data.mid(headEnd + 4, len);
            return r;
        }
    }
    // This does not stop the caller, which gets whatever was parsed so far.
    ADD_FAILURE() << "no complete answer";
    return r;
}

QByteArray request(const QByteArray &method, const QByteArray &path, const QByteArray &host,
                   const QByteArray &body = {})
{
    QByteArray r = method + ' ' + path + " HTTP/1.1\r\n";
    // Null and empty differ here: a null host drops the line, while an empty one that is not null
    // would still write "Host: ".
    if (!host.isNull())
        r += "Host: " + host + "\r\n";
    r += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         QByteArray::number(body.size()) + "\r\n\r\n" + body;
    return r;
}

struct ServerCase {
    const char *name;
    QByteArray method;
    QByteArray path;
    QByteArray host; // "OWN" stands for 127.0.0.1:<port>; null: no Host line
    QByteArray body;
    int status;
    // A null pointer here or in mustNotContain skips that check. Both are looked for in the body,
    // not in the head.
    const char *mustContain;
    const char *mustNotContain;
};

TEST(MapPageServer, AnswersTheTableOfRequests)
{
    MapPageServer server;
    server.start();
    // Fatal, since the requests below cannot be sent without a real port.
    ASSERT_NE(server.port(), 0);
    EXPECT_EQ(server.mapPageUrl(), QStringLiteral("http://127.0.0.1:%1/map/index.php").arg(server.port()));

    const QByteArray own = "OWN";
    const QByteArray page = "/map/index.php";
    // In the bodies "+" is a space and "%2C" a comma. Numbers are parsed and written anew, not
    // copied: 1.2E-6 comes back as 1.2e-06. An item with an empty coordinate is dropped, so three
    // items can give one point, but a malformed one refuses the whole request and is named by its
    // place, counted from 1.
    const ServerCase cases[] = {
        {"good body", "POST", page, own,
         "latlngs[]=new+GLatLng(49.1234%2C+16.5678)&latlngs[]=new+GLatLng(-49.2%2C+1.2E-6)&", 200,
         "const route = [49.1234,16.5678,-49.2,1.2e-06];", nullptr},
        {"brackets encoded", "POST", page, own, "latlngs%5B%5D=new+GLatLng(1%2C+2)&", 200,
         "const route = [1,2];", nullptr},
        {"empty place left out", "POST", page, own,
         "latlngs[]=new+GLatLng(%2C+16.5678)&latlngs[]=new+GLatLng(49.5%2C+16.5)&latlngs[]=new+GLatLng(49.6%"
         "2C+)&",
         200, "const route = [49.5,16.5];", nullptr},
        {"no points", "POST", page, own, "", 200, "const route = [];", nullptr},
        {"script in an item", "POST", page, own,
         "latlngs[]=new+GLatLng(%3C%2Fscript%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E%2C+1)&", 400,
         "Položka 1 není ve tvaru", "alert"},
        {"script after a number", "POST", page, own, "latlngs[]=new+GLatLng(1%2C+2);alert(1)//)&", 400,
         "Položka 1", "alert"},
        {"two points in a number", "POST", page, own,
         "latlngs[]=new+GLatLng(1%2C+2)&latlngs[]=new+GLatLng(49.12.3%2C+16)&", 400, "Položka 2", nullptr},
        {"plus sign", "POST", page, own, "latlngs[]=new+GLatLng(%2B1%2C+2)&", 400, "Položka 1", nullptr},
        {"bare fraction", "POST", page, own, "latlngs[]=new+GLatLng(.5%2C+2)&", 400, "Položka 1", nullptr},
        {"exponent without digits", "POST", page, own, "latlngs[]=new+GLatLng(1E%2C+2)&", 400, "Položka 1",
         nullptr},
        {"number out of range", "POST", page, own, "latlngs[]=new+GLatLng(1E999%2C+2)&", 400, "mimo rozsah",
         nullptr},
        {"missing space", "POST", page, own, "latlngs[]=new+GLatLng(1%2C2)&", 400, "Položka 1", nullptr},
        {"broken escape", "POST", page, own, "latlngs[]=new+GLatLng(1%2G+2)&", 400, "chybně zakódovaná",
         nullptr},
        {"another field", "POST", page, own, "x=1&", 400, "není pole latlngs[]", nullptr},
        {"wrong host", "POST", page, "evil.example:80", "latlngs[]=new+GLatLng(1%2C+2)&", 403,
         "Přístup odepřen", "const route"},
        {"renamed loopback host", "POST", page, "localhost", "latlngs[]=new+GLatLng(1%2C+2)&", 403, nullptr,
         "const route"},
        {"no host", "POST", page, QByteArray(), "latlngs[]=new+GLatLng(1%2C+2)&", 403, nullptr,
         "const route"},
        {"GET of the page", "GET", page, own, "", 405, "POST", nullptr},
        {"PUT of the page", "PUT", page, own, "latlngs[]=new+GLatLng(1%2C+2)&", 405, nullptr, "const route"},
        {"another path", "POST", "/map/other.php", own, "latlngs[]=new+GLatLng(1%2C+2)&", 404, nullptr,
         "const route"},
        {"root", "GET", "/", own, "", 404, nullptr, nullptr},
        {"Leaflet script", "GET", "/leaflet/leaflet.js", own, "", 200, "L.Map", nullptr},
        {"Leaflet style", "GET", "/leaflet/leaflet.css", own, "", 200, ".leaflet-container", nullptr},
        {"POST to Leaflet", "POST", "/leaflet/leaflet.js", own, "", 405, nullptr, nullptr},
        {"no way out of the folder", "GET", "/leaflet/../leaflet/leaflet.js", own, "", 404, nullptr, "L.Map"},
    };
    const QByteArray ownHost = "127.0.0.1:" + QByteArray::number(server.port());
    for (const ServerCase &c : cases) {
        const QByteArray host = c.host == own ? ownHost : c.host;
        const Reply r = exchange(server.port(), request(c.method, c.path, host, c.body));
        // Expectations that do not abort let the remaining rows run, and the case name tells which
        // row failed.
        EXPECT_EQ(r.status, c.status) << c.name;
        if (c.mustContain) {
            EXPECT_TRUE(r.body.contains(c.mustContain)) << c.name << "\n" << r.body.left(400).toStdString();
        }
        if (c.mustNotContain) {
            EXPECT_FALSE(r.body.contains(c.mustNotContain)) << c.name;
        }
    }
}

TEST(MapPageServer, ABodyOverTheLimitIsRefused)
{
    MapPageServer server;
    server.start();
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    const QByteArray item = "latlngs[]=new+GLatLng(49.1234%2C+16.5678)&";
    // The item is 42 bytes long and the division rounds down, so the body ends at most 41 bytes
    // under the limit.
    QByteArray body = item.repeated(MapPageServer::kMaxBodyBytes / item.size());
    ASSERT_LE(body.size(), MapPageServer::kMaxBodyBytes);
    const Reply within = exchange(server.port(), request("POST", "/map/index.php", host, body));
    EXPECT_EQ(within.status, 200);
    // Pads to exactly one byte over. If the limit were 1000, 23 items would make 966 bytes and 35
    // more would give 1001. The padding is field separators, so no further point is added.
    body.append(QByteArray(MapPageServer::kMaxBodyBytes - body.size() + 1, '&'));
    const Reply over = exchange(server.port(), request("POST", "/map/index.php", host, body));
    EXPECT_EQ(over.status, 413);
    EXPECT_FALSE(over.body.contains("const route"));
}

TEST(MapPage, PageWritesTheSettingsAsScriptStrings)
{
    // The URL holds both a quote and a script end tag, the two things that could end the string or
    // the script element early.
    const QByteArray html = MapPage::html(
        {49.5, 16.25}, QStringLiteral("http://t.example/</script>{z}/{x}/{y}\""), MapPage::Leaflet::Served);
    EXPECT_TRUE(html.contains("const tileUrl = \"http://t.example/<\\/script>{z}/{x}/{y}\\\"\";"));
    EXPECT_TRUE(html.contains("const attribution = \"t.example\";"));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25];"));
    EXPECT_TRUE(html.contains("L.control.scale"));
    EXPECT_TRUE(html.contains("L.polyline"));
}

TEST(MapPage, StandalonePageHoldsLeaflet)
{
    const QByteArray html = MapPage::html({49.5, 16.25, 49.6, 16.3},
                                          QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png"),
                                          MapPage::Leaflet::Inline);
    EXPECT_FALSE(html.contains("src=\"/leaflet"));
    EXPECT_FALSE(html.contains("href=\"/leaflet"));
    // The style sheet must be in the page in full, not merely no longer linked.
    EXPECT_TRUE(html.contains(MapPage::leafletFile(QStringLiteral("leaflet.css"))));
    EXPECT_TRUE(html.contains("OpenStreetMap</a> contributors"));
    EXPECT_TRUE(html.contains("const route = [49.5,16.25,49.6,16.3];"));
}

} // namespace
