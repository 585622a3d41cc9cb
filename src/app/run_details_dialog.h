#pragma once
// "Detail záznamu č. N": the details of one run as label pairs and a table of
// per-kilometre splits, and the time in each heart-rate zone as a table and
// as bars. Opened on a stored run it also shows the run's comment, where its
// fastest stretches lie, its altitude, pace and heart rate against distance
// and a small map of its route; a split clicked in the table is marked on
// the profiles. It shows what the core computed and computes nothing.
//
// Opened on a stored run it also offers the edits of that one run: trimming,
// splitting and removing its GPS spikes. It follows the file while it is
// open, so after an edit (or its undo) it shows the run as it is then, and
// says so when the run is gone.
#include "app/slot_guard.h"
#include "runs/form.h"
#include "runs/run_details.h"
#include "runs/training.h"
#include "runs/watch_figures.h"
#include "runs/zones.h"

#include <QDialog>
#include <QLocale>
#include <functional>

class Messenger;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class QTableWidget;
class QVBoxLayout;
class RouteMapView;
class RunProfileView;
class Workspace;

class RunDetailsDialog : public QDialog
{
    Q_OBJECT
  public:
    // `zones`: the time in zones under the set valid on the run's day; none
    // when no set holds then.
    RunDetailsDialog(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                     const QLocale &locale, QWidget *parent = nullptr);
    RunDetailsDialog(const RunDetails &details, const QLocale &locale, QWidget *parent = nullptr)
        : RunDetailsDialog(details, std::nullopt, locale, parent)
    {
    }
    // The stored run, read from the workspace and edited through it;
    // `prepareForWriting` runs before every write, as for the window's own.
    RunDetailsDialog(Workspace &workspace, Messenger &messenger, qint32 run, const QLocale &locale,
                     std::function<void()> prepareForWriting, QWidget *parent = nullptr);

    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }

    // The value label of a summary row, by its label text; nullptr if none.
    QLabel *valueLabel(const QString &label) const;
    QTableView *splitsTable() const { return m_splits; }
    // The watch's laps; nullptr for a run without them.
    QTableWidget *lapsTable() const { return m_laps; }
    // The zone rows, zone 5 first; nullptr when no set holds on the run's day.
    QTableWidget *zonesTable() const { return m_zones; }
    // The zones' bars beside the table; nullptr with the table.
    QWidget *zoneBars() const { return m_zoneBars; }

    // Only on a stored run: the profiles against distance (altitude, pace,
    // heart rate), the route, the comment and the lines of the fastest
    // stretches.
    std::vector<RunProfileView *> profiles() const { return m_profiles; }
    RouteMapView *routeMap() const { return m_map; }
    QPlainTextEdit *commentView() const { return m_comment; }
    std::vector<QLabel *> bestLabels() const { return m_bestLabels; }
    // Marks split `row` of the table (0-based) on the profiles, as a click
    // on its row does; a row out of range clears the mark.
    void markSplit(int row);
    // The settings file whose [MAP] the small map reads; empty for the
    // program's own.
    void setMapSettingsPath(const QString &path);

    // The edits, as their buttons start them: "Oříznout…" and "Rozdělit…"
    // open their dialogs, "Odstranit chybné body" asks first.
    void trim();
    void split();
    void removeSpikes();
    // Reads the run again and shows it as it is now.
    void reload();
    // Shows another stored run in this window, as opened on it.
    void showRun(qint32 run);
    // Whether the run still exists in the file.
    bool runExists() const { return m_exists; }

    // Only on a stored run.
    QLabel *spikesLabel = nullptr;
    QPushButton *removeSpikesButton = nullptr;
    QPushButton *trimButton = nullptr;
    QPushButton *splitButton = nullptr;
    QPushButton *closeButton = nullptr;

  signals:
    // An edit was made here; `text` says which, for the status bar.
    void edited(const QString &text);

  private:
    // Puts the run's figures in place of those shown; with its points, its
    // pictures too.
    void showDetails(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                     std::span<const TrackPoint> points = {}, const RunSummary *summary = nullptr,
                     const WatchFigures *watch = nullptr);
    void addLapsTable(const WatchFigures &watch, QWidget *content, QVBoxLayout *layout, int rowHeight);
    QLayout *makePictures(std::span<const TrackPoint> points, QWidget *content);
    void showGone();
    QWidget *replaceContent();
    void addCloseButton(QLayout *row);
    void tellEdit();

    QLocale m_locale;
    QVBoxLayout *m_outer = nullptr;
    QWidget *m_content = nullptr;
    std::vector<std::pair<QLabel *, QLabel *>> m_pairs;
    QTableView *m_splits = nullptr;
    QTableWidget *m_laps = nullptr;
    QTableWidget *m_zones = nullptr;
    QWidget *m_zoneBars = nullptr;
    std::vector<RunProfileView *> m_profiles;
    RouteMapView *m_map = nullptr;
    QString m_mapSettingsPath;
    QPlainTextEdit *m_comment = nullptr;
    std::vector<QLabel *> m_bestLabels;
    RunDetails::Splits m_splitList;

    Workspace *m_workspace = nullptr;
    Messenger *m_msg = nullptr;
    qint32 m_run = 0;
    bool m_exists = true;
    std::vector<TrackPoint> m_points;       // as last read, for the trim and split dialogs
    std::optional<form::PointsLoad> m_load; // of a stored run, under the set of its day
    std::function<void()> m_prepare;
    SlotGuard m_guard;
};
