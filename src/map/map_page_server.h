#pragma once
// The map page served by the program itself, for users without a map server
// of their own: POST /map/index.php with the latlngs[] form answers the route
// page, and /leaflet/ serves the installed Leaflet it links. It listens on
// the loopback address only and answers only requests addressed to it by
// that address and port, so neither another computer nor a page of another
// site (through a host name that resolves to 127.0.0.1) can use it.
#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QString>

class MapPageServer : public QAbstractHttpServer
{
    Q_OBJECT
  public:
    // Twice the 40 MiB that the largest block the device can send makes.
    static constexpr qsizetype kMaxBodyBytes = 64 * 1024 * 1024;

    explicit MapPageServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1, on a port the system chooses. Throws AppError
    // when no port can be had. Calling it again keeps the running server.
    void start();
    quint16 port() const { return m_port; }
    // http://127.0.0.1:<port>/map/index.php
    QString mapPageUrl() const;

    void setTileUrl(const QString &url) { m_tileUrl = url; }

  protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

  private:
    QByteArray hostValue() const;

    quint16 m_port = 0;
    QString m_tileUrl;
    QHash<QString, QByteArray> m_leaflet; // read once, on first use
};
