/*
 * Shows a run's route in an embedded web view. GetMap reads the settings afresh, takes the page
 * address either from the configured map server or from the built-in one, and posts the points
 * there. The window itself is fixed in size, modal, and centred whenever it goes from hidden to
 * shown.
 */
#include "app/tform3.h"

#include "app/dialog_placement.h"
#include "base/app_paths.h"
#include "map/map_page_server.h"
#include "map/map_request.h"
#include "map/map_settings.h"

#include <QWebEngineHttpRequest>
#include <QWebEngineView>
#include <unistd.h>

namespace
{
constexpr int kClientWidth = 1018;
constexpr int kClientHeight = 612;
} // namespace

TForm3::TForm3(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Trasa běhu"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    setModal(true);
    setFixedSize(kClientWidth, kClientHeight);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    WebBrowser1->setGeometry(8, 8, 1002, 596);
}

TForm3::~TForm3() = default;

void TForm3::prepareWebEngine()
{
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void TForm3::GetMap(const QStringList &points)
{
    const MapSettings settings =
        MapSettings::read(m_settingsPath.isEmpty() ? settingsIniPath() : m_settingsPath);
    QString address;
    if (settings.mapServer.isEmpty()) {
        // Created at the first map that needs it and then kept, while the tile address is set
        // again for every map, so an edited settings file takes effect at the next one.
        if (!m_server)
            m_server = std::make_unique<MapPageServer>();
        m_server->start();
        m_server->setTileUrl(settings.tileUrl);
        address = m_server->mapPageUrl();
    } else {
        address = settings.mapPageUrl();
    }

    QWebEngineHttpRequest request(QUrl(address), QWebEngineHttpRequest::Post);
    // The one extra header line, "Content-type: application/x-www-form-urlencoded".
    const QByteArray line(mapreq::kContentTypeHeaderLine);
    // Splits at the first colon, here at position 12: the name is "Content-type", and trimming
    // drops the blank before the value.
    const qsizetype colon = line.indexOf(':');
    request.setHeader(line.left(colon), line.mid(colon + 1).trimmed());
    request.setPostData(mapreq::requestBody(points));
    WebBrowser1->load(request);
}

void TForm3::setVisible(bool visible)
{
    // Showing a window that is already visible must not pull it back to the centre after the user
    // has moved it.
    if (visible && !isVisible())
        centreOnScreen(this);
    QDialog::setVisible(visible);
}
