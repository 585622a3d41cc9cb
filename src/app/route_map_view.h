#pragma once
// A run's route as a part of another window: the page of "Trasa běhu" as it
// is, without the window around it and without the choice of the route's
// colour. It loads when first shown, so a window that is never shown starts
// no browser engine.
#include <QLocale>
#include <QWidget>
#include <vector>

class MapPageScheme;
class QLabel;
class QWebEngineProfile;
class QWebEngineView;

class RouteMapView : public QWidget
{
    Q_OBJECT
  public:
    explicit RouteMapView(QWidget *parent = nullptr);
    ~RouteMapView() override;

    // The settings file with [MAP]; empty for setting.ini beside the program.
    void setSettingsPath(const QString &path) { m_settingsPath = path; }

    // Shows the route of latitude, longitude, … pairs, now when shown, else
    // at the first showing. A page that cannot be made (Leaflet missing, a
    // MapServer that is no address) leaves its reason in place of the map:
    // the window around it stays usable.
    void showRoute(const std::vector<double> &latLngs, const QLocale &locale);

    QWebEngineView *webView() const { return m_view; }
    // The reason shown instead of the map; empty while the map is shown.
    QString problem() const;
    // The handler of the built-in page, null until one was loaded.
    MapPageScheme *pageScheme() const { return m_scheme; }

    QSize sizeHint() const override { return QSize(420, 260); }

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void load();

    QString m_settingsPath;
    std::vector<double> m_latLngs;
    QLocale m_locale;
    bool m_pending = false;
    QWebEngineView *m_view = nullptr;
    QLabel *m_problem = nullptr;
    QWebEngineProfile *m_profile = nullptr;
    MapPageScheme *m_scheme = nullptr;
};
