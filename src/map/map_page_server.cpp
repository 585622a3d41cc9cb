/*
 * Answers the requests that reach a loopback HTTP server: a POST to mapreq::kMapPagePath gets a
 * route page drawn from the points in its body, and a GET gets one of two Leaflet files.
 * handleRequest() checks the Host header, then the body size, then the path and its method, and
 * the first check that fails sends an error page and ends the request. start() has to succeed
 * before mapPageUrl() gives a usable address, because the port, which the Host check compares too,
 * is known only then.
 */
#include "map/map_page_server.h"

#include "base/app_error.h"
#include "map/map_page.h"
#include "map/map_request.h"
#include "map/map_settings.h"

#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QUrl>

namespace
{

using Status = QHttpServerResponder::StatusCode;

void answer(QHttpServerResponder &responder, Status status, const QByteArray &contentType,
            const QByteArray &body, const QByteArray &allow = {})
{
    // HTTP fixes this order: the status line, then the headers, then the body.
    responder.writeStatusLine(status);
    responder.writeHeader("Content-Type", contentType);
    responder.writeHeader("Content-Length", QByteArray::number(body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    // Only the 405 answers pass a value, naming the one method the path takes.
    if (!allow.isEmpty())
        responder.writeHeader("Allow", allow);
    responder.writeBody(body);
}

void answerText(QHttpServerResponder &responder, Status status, const QString &title, const QString &text,
                const QByteArray &allow = {})
{
    answer(responder, status, "text/html; charset=utf-8", MapPage::messagePage(title, text), allow);
}

} // namespace

MapPageServer::MapPageServer(QObject *parent)
    : QAbstractHttpServer(parent), m_tileUrl(MapSettings::kDefaultTileUrl)
{
}

void MapPageServer::start()
{
    // A port other than 0 means the server is already listening. A failed listen() leaves 0 here,
    // so start() can be called again.
    if (m_port)
        return;
    // Port 0 asks the system for a free one; listen() returns the port it got, or 0 on failure.
    const quint16 port = listen(QHostAddress(QHostAddress::LocalHost), 0);
    if (!port)
        throw AppError(QStringLiteral("Mapový server se nepodařilo spustit."));
    m_port = port;
}

QString MapPageServer::mapPageUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(QLatin1String(mapreq::kMapPagePath));
}

QByteArray MapPageServer::hostValue() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

bool MapPageServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    // The whole value must match, port included, so even "localhost" with the right port is
    // refused.
    if (request.value("Host") != hostValue()) {
        answerText(
            responder, Status::Forbidden, QStringLiteral("Přístup odepřen"),
            QStringLiteral("Mapový server odpovídá jen na adresu %1.").arg(QString::fromLatin1(hostValue())));
        return true;
    }
    // A body of exactly 64 MiB still passes. The check comes before parse(), so a larger one costs
    // no parsing.
    if (request.body().size() > kMaxBodyBytes) {
        answerText(
            responder, Status::PayloadTooLarge, QStringLiteral("Požadavek je příliš velký"),
            QStringLiteral("Tělo požadavku smí mít nejvýše %1 MiB.").arg(kMaxBodyBytes / (1024 * 1024)));
        return true;
    }
    // The path comes without the query, so "/leaflet/leaflet.js?x=1" still finds its file.
    const QString path = request.url().path();
    const auto method = request.method();
    if (path == QLatin1String(mapreq::kMapPagePath)) {
        if (method != QHttpServerRequest::Method::Post) {
            answerText(responder, Status::MethodNotAllowed, QStringLiteral("Nepovolená metoda"),
                       QStringLiteral("Mapová stránka přijímá jen POST."), "POST");
            return true;
        }
        const MapPage::Parsed parsed = MapPage::parse(request.body());
        if (!parsed.ok) {
            answerText(responder, Status::BadRequest, QStringLiteral("Chybný požadavek"), parsed.error);
            return true;
        }
        answer(responder, Status::Ok, "text/html; charset=utf-8",
               MapPage::html(parsed.latLngs, m_tileUrl, MapPage::Leaflet::Served));
        return true;
    }
    // The keys are whole paths, so no file name other than these two is passed on to
    // leafletFile().
    static const QHash<QString, QByteArray> kLeafletTypes{
        {QStringLiteral("/leaflet/leaflet.js"), "text/javascript; charset=utf-8"},
        {QStringLiteral("/leaflet/leaflet.css"), "text/css; charset=utf-8"},
    };
    const auto type = kLeafletTypes.constFind(path);
    if (type == kLeafletTypes.cend()) {
        answerText(responder, Status::NotFound, QStringLiteral("Nenalezeno"),
                   QStringLiteral("Tato stránka neexistuje."));
        return true;
    }
    if (method != QHttpServerRequest::Method::Get) {
        answerText(responder, Status::MethodNotAllowed, QStringLiteral("Nepovolená metoda"),
                   QStringLiteral("Soubory Leafletu se čtou jen metodou GET."), "GET");
        return true;
    }
    // Filled on the first request for each path: "/leaflet/leaflet.js" is stored under that path
    // but read as "leaflet.js".
    auto cached = m_leaflet.find(path);
    if (cached == m_leaflet.end())
        cached = m_leaflet.insert(path, MapPage::leafletFile(path.mid(QStringLiteral("/leaflet/").size())));
    if (cached->isEmpty()) {
        m_leaflet.erase(cached); // installed later, found then
        answerText(responder, Status::NotFound, QStringLiteral("Nenalezeno"),
                   QStringLiteral("Leaflet není nainstalován (balíček libjs-leaflet)."));
        return true;
    }
    answer(responder, Status::Ok, *type, *cached);
    return true;
}

// Qt calls this when handleRequest() returns false; the answer is the same 404 that an unknown
// path gets there.
void MapPageServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    answerText(responder, Status::NotFound, QStringLiteral("Nenalezeno"),
               QStringLiteral("Tato stránka neexistuje."));
}
