#pragma once
// The route page of the map window, when no MapServer is named, reaches the
// browser engine through a URL scheme of the program's own: the window builds
// the page from the points it already holds and the engine asks this handler
// for it. Nothing listens on a port, so no other program or web page can
// reach it.
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

class MapPageScheme : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT
  public:
    static constexpr const char *kScheme = "morvika-map";

    // Makes the scheme known to the engine; call once before the
    // QApplication is created.
    static void registerScheme();

    explicit MapPageScheme(QObject *parent = nullptr) : QWebEngineUrlSchemeHandler(parent) {}

    // Holds the page for the next load and returns the address to load: a
    // new one every time, so the engine never answers from a cache.
    QUrl setPage(const QByteArray &html);
    // The address of the page held now.
    QUrl pageUrl() const { return m_url; }

    void requestStarted(QWebEngineUrlRequestJob *job) override;

  private:
    QByteArray m_page;
    QUrl m_url;
    quint64 m_loads = 0;
};
