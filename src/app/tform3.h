#pragma once
// "Trasa běhu": shows the route of one run on the map page, which gets the
// run's points in a POST request. The page comes from the map server named by
// MapServer in [MAP] of setting.ini, or, when none is named, from the page
// server built into the program, started at the first map and stopped with
// the window at the end of the program.
#include <QDialog>
#include <QStringList>
#include <memory>

class MapPageServer;
struct RouteColours;
class QWebEngineView;

class TForm3 : public QDialog
{
    Q_OBJECT
  public:
    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    // Qt WebEngine refuses to start as root while Chromium's sandbox is on,
    // so it is switched off then, and only then. Call before the QApplication
    // is created.
    static void prepareWebEngine();

    // The settings file, read at every GetMap; empty for setting.ini beside
    // the executable.
    void setSettingsPath(const QString &path) { m_settingsPath = path; }

    // Asks the browser to POST the point list to the map page and returns at
    // once; the page loads while the window is shown. Throws AppError when
    // the built-in server cannot be started, or when MapServer is set to
    // something that is no address (then the window is not to be shown).
    void GetMap(const QStringList &points);
    // The colours of the run whose points come next, offered by the built-in
    // page as "Barva trasy"; a map server of the user's own never sees them.
    void setRouteColours(std::shared_ptr<const RouteColours> colours) { m_colours = std::move(colours); }

    // The built-in server, null until a map was shown without MapServer.
    MapPageServer *pageServer() const { return m_server.get(); }

    QWebEngineView *WebBrowser1 = nullptr;

    void setVisible(bool visible) override;

  private:
    QString m_settingsPath;
    std::unique_ptr<MapPageServer> m_server;
    std::shared_ptr<const RouteColours> m_colours;
};
