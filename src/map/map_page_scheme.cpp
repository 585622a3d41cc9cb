#include "map/map_page_scheme.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

void MapPageScheme::registerScheme()
{
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    // Local, as a file is: a page of another site can neither load it nor
    // link to it. The tiles it shows come from the network all the same.
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
}

QUrl MapPageScheme::setPage(const QByteArray &html)
{
    m_page = html;
    m_url = QUrl(QStringLiteral("%1:route/%2").arg(QLatin1String(kScheme)).arg(++m_loads));
    return m_url;
}

void MapPageScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    // Only the page just handed over, and only to be read: an address of an
    // earlier page, or anything the page itself might try, gets nothing.
    if (job->requestMethod() != "GET" || job->requestUrl() != m_url) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    auto *body = new QBuffer(job);
    body->setData(m_page);
    body->open(QIODevice::ReadOnly);
    job->reply("text/html;charset=utf-8", body);
}
