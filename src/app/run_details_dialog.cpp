/*
 * Builds the window with a run's figures, splits and zones and, for a stored run, its fastest
 * stretches, comment, profiles and map, and starts the edits of that run. Given ready details it
 * fills itself once; given a workspace it goes through reload, which reads the run and passes it
 * to showDetails, or calls showGone when there is nothing to show. Both replace the whole content
 * widget, so pointers into it last until the next reload, while the buttons, the spikes row and
 * the map stay. An edit writes through the workspace, whose runsChanged signal leads back to
 * reload.
 */
#include "app/run_details_dialog.h"

#include "runs/form.h"

#include "app/app_texts.h"
#include "app/details_texts.h"
#include "app/dialog_texts.h"
#include "app/edit_texts.h"
#include "app/route_map_view.h"
#include "app/run_profile_view.h"
#include "app/split_dialog.h"
#include "app/trim_dialog.h"
#include "base/messenger.h"
#include "map/route_colours.h"
#include "runs/edit_text.h"
#include "runs/split_table_model.h"
#include "runs/zones_texts.h"
#include "workspace/workspace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace
{

// An ordinary window beside the run list, not a modal one, which the user
// may resize and maximise.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

// Rows of splits shown without scrolling: a half marathon fits whole.
constexpr int kVisibleSplitRows = 12;
// With the watch's laps below them, the two tables share that room less the
// laps' caption and header, so the window of a watch's run is no taller
// than any other.
constexpr int kVisibleRowsBesideLaps = 4;
// Rows measured for the column widths.
constexpr int kMeasuredSplitRows = 200;

QLabel *makeLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAccessibleName(text);
    return l;
}

QPushButton *makeButton(const char *text, const char *objectName, QWidget *parent)
{
    auto *b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setAccessibleName(b->text());
    // Enter closes the details; it must never start an edit by surprise.
    b->setAutoDefault(false);
    return b;
}

// The profiles and the map share the column right of the figures; below
// these sizes they would say nothing.
constexpr QSize kProfileMinimum(400, 192);
constexpr QSize kMapMinimum(400, 200);

// The time in each zone as bars, one beside each row of the zones table
// (zone 5 on top, as the table), in the zone's colour on the map, so the
// share is seen without reading the numbers.
class ZoneBars : public QWidget
{
  public:
    // The two heights come from the zones table, so that the bars line up with its rows. The
    // seconds and the total are copied, so the figures given need not outlive the widget.
    ZoneBars(const zones::RunZones &z, int headerHeight, int rowHeight, QWidget *parent)
        : QWidget(parent), m_seconds(z.seconds), m_total(z.totalS()), m_header(headerHeight), m_row(rowHeight)
    {
        setObjectName(QStringLiteral("ZoneBars"));
        setAccessibleName(zonetext::timeInZones());
        setMinimumWidth(120);
    }
    // The bar's share of the width for zone 0–5.
    double share(int zone) const { return m_total > 0 ? m_seconds[size_t(zone)] / m_total : 0; }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The area starts below the table's header and leaves 4 pixels free on the right.
        const QRectF area = QRectF(rect()).adjusted(0, m_header, -4, 0);
        p.setPen(QPen(palette().color(QPalette::Mid), 0));
        p.drawLine(area.topLeft(), area.bottomLeft());
        for (int r = 0; r < zones::kZoneCount; ++r) {
            // Row 0 is the highest zone, the same turned order in which showDetails fills the
            // table; the two have to change together.
            const int zone = zones::kZoneCount - 1 - r;
            // The bar starts one pixel right of the axis line, hence the width less one. With 900
            // s of 3600 s in a zone and an area 101 wide, the bar is 0.25 * 100 = 25 pixels. A
            // total of zero gives a share of zero, so nothing is drawn.
            const double w = share(zone) * (area.width() - 1);
            if (w <= 0)
                continue;
            // Three pixels are left free above and below the bar: a row of 20 pixels gets a bar 14
            // high.
            const QRectF bar(area.left() + 1, area.top() + r * m_row + 3, w, m_row - 6);
            p.fillRect(bar, QColor(QString::fromLatin1(routeLevelColours()[size_t(zoneLevel(zone))])));
        }
    }

  private:
    std::array<double, zones::kZoneCount> m_seconds;
    double m_total;
    int m_header, m_row;
};

QLabel *captionLabel(const char *text, QWidget *parent)
{
    QLabel *l = makeLabel(QString::fromUtf8(text), parent);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

// Shows the figures it is given and stays as it is: there are no edit buttons, and no signal is
// connected that would fill it again.
RunDetailsDialog::RunDetailsDialog(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                                   const QLocale &locale, QWidget *parent)
    : QDialog(parent), m_locale(locale)
{
    setObjectName(QStringLiteral("RunDetailsDialog"));
    setWindowTitle(detailtext::title(details.run));
    setWindowFlags(kWindowFlags);
    setLocale(locale);

    m_outer = new QVBoxLayout(this);
    // The window opens at the size its texts need in the font at hand and
    // never gets smaller; a larger one gives the splits more rows.
    m_outer->setSizeConstraint(QLayout::SetMinimumSize);
    showDetails(details, zones);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    addCloseButton(buttons);
    m_outer->addLayout(buttons);
}

// Puts the rows that outlast a reload into the outer layout first; the content comes above them,
// since replaceContent inserts it at index 0.
RunDetailsDialog::RunDetailsDialog(Workspace &workspace, Messenger &messenger, qint32 run,
                                   const QLocale &locale, std::function<void()> prepareForWriting,
                                   QWidget *parent)
    : QDialog(parent), m_locale(locale), m_workspace(&workspace), m_msg(&messenger), m_run(run),
      m_prepare(std::move(prepareForWriting))
{
    setObjectName(QStringLiteral("RunDetailsDialog"));
    setWindowTitle(detailtext::title(run));
    setWindowFlags(kWindowFlags);
    setLocale(locale);

    m_outer = new QVBoxLayout(this);
    m_outer->setSizeConstraint(QLayout::SetMinimumSize);

    // The spikes under the figures they spoil, the edits of the whole run
    // beside the button that closes.
    auto *spikesRow = new QHBoxLayout;
    spikesLabel = makeLabel(QString(), this);
    spikesLabel->setObjectName(QStringLiteral("SpikesLabel"));
    removeSpikesButton = makeButton(edittext::kRemoveSpikes, "RemoveSpikesButton", this);
    spikesRow->addWidget(spikesLabel);
    spikesRow->addSpacing(12);
    spikesRow->addWidget(removeSpikesButton);
    spikesRow->addStretch(1);
    m_outer->addLayout(spikesRow);

    auto *buttons = new QHBoxLayout;
    trimButton = makeButton(edittext::kTrim, "TrimButton", this);
    splitButton = makeButton(edittext::kSplit, "SplitButton", this);
    buttons->addWidget(trimButton);
    buttons->addWidget(splitButton);
    buttons->addStretch(1);
    addCloseButton(buttons);
    m_outer->addLayout(buttons);

    // The guard stands around the whole handler, so an exception from opening the dialog is caught
    // as well as one from the edit.
    connect(trimButton, &QPushButton::clicked, this, [this] { m_guard([this] { trim(); }); });
    connect(splitButton, &QPushButton::clicked, this, [this] { m_guard([this] { split(); }); });
    connect(removeSpikesButton, &QPushButton::clicked, this, [this] { m_guard([this] { removeSpikes(); }); });
    // Whatever changes the run while the details are open (an edit here, an
    // undo by Ctrl+Z) shows at once.
    connect(&workspace, &Workspace::runsChanged, this, [this](const QList<qint32> &runs) {
        // m_run is read when the signal comes, not when it is connected, so after showRun the
        // window follows the new run.
        if (runs.contains(m_run))
            m_guard([this] { reload(); });
    });
    // Has to come after the rows above are built, because reload writes to the spikes label and
    // switches the three edit buttons.
    reload();
}

void RunDetailsDialog::addCloseButton(QLayout *row)
{
    closeButton = new QPushButton(QString::fromUtf8(apptext::kClose), this);
    closeButton->setObjectName(QStringLiteral("CloseButton"));
    closeButton->setAccessibleName(closeButton->text());
    closeButton->setDefault(true);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(closeButton);
}

// Swaps the content widget for an empty one, which the caller fills. The pointers and lists of the
// old widgets are emptied first, so none of them is left pointing at a deleted widget, and those
// that the new content does not set again stay null or empty.
QWidget *RunDetailsDialog::replaceContent()
{
    m_pairs.clear();
    m_splits = nullptr;
    m_laps = nullptr;
    m_zones = nullptr;
    m_zoneBars = nullptr;
    m_profiles.clear();
    m_comment = nullptr;
    m_bestLabels.clear();
    // The map outlives the content: its browser engine is started once.
    if (m_map && m_map->parentWidget() != this) {
        // The map is a child of the old content and would be deleted with it below. As a child of
        // the dialog it survives until makePictures moves it into the new content; if no pictures
        // follow, as in showGone, it stays hidden.
        m_map->hide();
        m_map->setParent(this);
    }
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("Content"));
    if (m_content) {
        // The layout hands back the item that held the old content; it is ours.
        delete m_outer->replaceWidget(m_content, content);
        // This deletes the labels, tables and profiles of the old content too, as they are its
        // children.
        delete m_content;
    } else {
        // The first content goes to the top, above any rows the constructor has already added.
        m_outer->insertWidget(0, content);
    }
    m_content = content;
    return content;
}

// Builds the content anew from its arguments. A summary adds the fastest stretches and the
// comment, watch figures add rows and perhaps the laps, and points add the column of pictures.
// Without zones a line of text stands in place of their table.
void RunDetailsDialog::showDetails(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                                   std::span<const TrackPoint> points, const RunSummary *summary,
                                   const WatchFigures *watch)
{
    const QLocale &locale = m_locale;
    QWidget *content = replaceContent();
    // A copy for markSplit, which runs on later selections, when the details given here may be
    // gone.
    m_splitList = details.splits;
    // The figures on the left, the pictures of a stored run on the right.
    auto *columns = new QHBoxLayout(content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(16);
    auto *layout = new QVBoxLayout;
    columns->addLayout(layout, 0);

    // The summary in two columns of label pairs.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    auto rows = detailtext::summary(details, locale);
    if (summary && watch)
        for (auto &row : watchtext::summary(*watch, summary->sport, locale))
            rows.push_back(std::move(row));
    // The load is not an argument but a member, so reload has to work it out before it calls this
    // method.
    if (summary && m_load)
        rows.emplace_back(form::loadLabel(), form::loadText(*m_load, locale));
    // Half the rows, rounded up, go to the left: of 7 rows, (7 + 1) / 2 = 4 stand in grid columns
    // 0 and 1, and the other 3 start again at grid row 0 in columns 3 and 4. Column 2 stays empty
    // as the gap.
    const int half = int(rows.size() + 1) / 2;
    for (int i = 0; i < int(rows.size()); ++i) {
        const int col = i < half ? 0 : 3;
        const int row = i < half ? i : i - half;
        QLabel *name = makeLabel(rows[i].first + QLatin1Char(':'), content);
        QLabel *value = makeLabel(rows[i].second, content);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setBuddy(value);
        grid->addWidget(name, row, col);
        grid->addWidget(value, row, col + 1);
        // valueLabel looks a value up through these pairs, by the text of the name label with its
        // colon.
        m_pairs.emplace_back(name, value);
    }
    grid->setColumnMinimumWidth(2, 24);
    layout->addLayout(grid);
    // Why the climb here is not the run list's "Maximální převýšení".
    QLabel *climbNote = makeLabel(QString::fromUtf8(detailsview::kClimbNote), content);
    climbNote->setObjectName(QStringLiteral("ClimbNote"));
    climbNote->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(climbNote);

    if (summary) {
        // Where the run's fastest stretches lie along its route.
        layout->addSpacing(6);
        layout->addWidget(captionLabel(detailsview::kBestsCaption, content));
        // The results are matched by position with training::kBestKm, so b serves as the index
        // into both; a distance without a result is left out.
        const auto bests = training::runBests(points, summary->sport);
        auto *bestLines = new QVBoxLayout;
        bestLines->setSpacing(4);
        layout->addLayout(bestLines);
        for (size_t b = 0; b < bests.size(); ++b) {
            if (!bests[b])
                continue;
            const double km = training::kBestKm[b];
            QLabel *line = makeLabel(detailsview::bestStretch(training::bestName(km, locale),
                                                              bests[b]->startKm, bests[b]->startKm + km,
                                                              detailtext::clock(bests[b]->timeS), locale),
                                     content);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse);
            bestLines->addWidget(line);
            m_bestLabels.push_back(line);
        }
        if (m_bestLabels.empty()) {
            // Two reasons for an empty list are told apart: the run is shorter than the first
            // distance in kBestKm, or it is long enough and still gave no stretch.
            const bool shortRun = details.distanceKm < training::kBestKm[0];
            QLabel *none = makeLabel(
                QString::fromUtf8(shortRun ? detailsview::kNoBestsShort : detailsview::kNoBestsJumps),
                content);
            none->setObjectName(QStringLiteral("NoBests"));
            bestLines->addWidget(none);
        }

        layout->addSpacing(6);
        const QString commentCaption = QString::fromUtf8(dialogtext::kCommentCaption);
        QLabel *commentLabel = captionLabel(dialogtext::kCommentCaption, content);
        layout->addWidget(commentLabel);
        m_comment = new QPlainTextEdit(content);
        m_comment->setObjectName(QStringLiteral("CommentView"));
        m_comment->setReadOnly(true);
        m_comment->setAccessibleName(commentCaption.chopped(1));
        m_comment->setPlaceholderText(QString::fromUtf8(dialogtext::kNoCommentPlaceholder));
        m_comment->setPlainText(summary->comment);
        m_comment->setFrameShape(QFrame::NoFrame);
        m_comment->setBackgroundRole(QPalette::Window);
        // Room for three lines and 8 pixels more, 56 pixels at a line spacing of 16; a longer
        // comment scrolls inside, so it cannot push the tables down.
        m_comment->setFixedHeight(m_comment->fontMetrics().lineSpacing() * 3 + 8);
        commentLabel->setBuddy(m_comment);
        layout->addWidget(m_comment);
    }

    const QString splitsCaption = QString::fromUtf8(dialogtext::kSplitsCaption);
    QLabel *caption = makeLabel(splitsCaption, content);
    layout->addSpacing(6);
    layout->addWidget(caption);

    m_splits = new QTableView(content);
    // A view does not own its model, so the model gets the view as its parent and goes with it.
    // setModel also creates the selection model that markSplit is connected to further down, so it
    // has to come before that connection.
    m_splits->setModel(new SplitTableModel(details.splits, locale, m_splits));
    m_splits->setObjectName(QStringLiteral("SplitsTable"));
    m_splits->setAccessibleName(splitsCaption);
    caption->setBuddy(m_splits);
    m_splits->verticalHeader()->setVisible(false);
    // Compact rows like the run grid, but following the font's height.
    m_splits->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_splits->verticalHeader()->setMinimumSectionSize(m_splits->fontMetrics().height() + 4);
    m_splits->verticalHeader()->setDefaultSectionSize(m_splits->fontMetrics().height() + 4);
    m_splits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_splits->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_splits->setWordWrap(false);
    m_splits->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Kept on all the time, because the minimum width below counts it in; the columns then do not
    // shift when the number of rows changes.
    m_splits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Column widths from the rows on screen, a few more and the last:
    // measuring every row of a long glitch would cost what the model saves.
    m_splits->horizontalHeader()->setResizeContentsPrecision(kMeasuredSplitRows);
    // Uses the precision set just above, so the order of the two calls matters.
    m_splits->resizeColumnsToContents();
    // The last row holds the longest kilometre number.
    if (const int last = m_splits->model()->rowCount() - 1; last > 0) {
        // Columns are widened here if the last row needs it, not narrowed. A table of a single row
        // is left out, as the call above has measured that row.
        for (int c = 0; c < m_splits->model()->columnCount(); ++c)
            m_splits->setColumnWidth(
                c, std::max(m_splits->columnWidth(c),
                            m_splits->sizeHintForIndex(m_splits->model()->index(last, c)).width()));
    }
    // Room for a wider text than any row shows now, e.g. a split over an hour.
    int width = 0;
    // Each column gets 16 pixels more and the new widths are summed: columns of 40, 60 and 50
    // become 56, 76 and 66, in all 198.
    for (int c = 0; c < m_splits->model()->columnCount(); ++c) {
        m_splits->setColumnWidth(c, m_splits->columnWidth(c) + 16);
        width += m_splits->columnWidth(c);
    }
    // Comes after the sum, since a stretched last column would report the width it was stretched
    // to instead of the one its text needs.
    m_splits->horizontalHeader()->setStretchLastSection(true);
    // A split chosen in the table (by a click or the keys) is marked on the
    // profiles.
    connect(m_splits->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { markSplit(current.isValid() ? current.row() : -1); });
    // The laps, the zones table and the bars take this same height, so their rows match those of
    // the splits.
    const int rowHeight = m_splits->verticalHeader()->defaultSectionSize();
    const int frame = 2 * m_splits->frameWidth();
    // One lap over the whole run (a watch's without laps pressed, or a TCX
    // file's, which holds every point in one) tells nothing the figures do
    // not.
    const bool withLaps = watch && watch->laps.size() > 1;
    // At least these rows; a window made taller gives the splits the rest.
    m_splits->setMinimumHeight(m_splits->horizontalHeader()->sizeHint().height() +
                               (withLaps ? kVisibleRowsBesideLaps : kVisibleSplitRows) * rowHeight + frame);
    // Columns, scroll bar and frame together: the horizontal scroll bar is switched off, so in a
    // narrower table the right-hand columns could not be reached.
    m_splits->setMinimumWidth(width + m_splits->verticalScrollBar()->sizeHint().width() + frame);
    layout->addWidget(m_splits, 1);
    if (withLaps)
        addLapsTable(*watch, content, layout, rowHeight);

    const QString zonesCaption = zonetext::timeInZones();
    QLabel *zonesLabel = makeLabel(zonesCaption, content);
    layout->addSpacing(6);
    layout->addWidget(zonesLabel);
    if (!zones) {
        QLabel *none = makeLabel(zonetext::noZoneSet(), content);
        none->setObjectName(QStringLiteral("NoZoneSet"));
        layout->addWidget(none);
    } else {
        const QStringList zoneHeaders = zones::rowHeaders();
        m_zones = new QTableWidget(zones::kZoneCount, int(zoneHeaders.size()), content);
        m_zones->setObjectName(QStringLiteral("ZonesTable"));
        m_zones->setAccessibleName(zonesCaption);
        zonesLabel->setBuddy(m_zones);
        m_zones->setHorizontalHeaderLabels(zoneHeaders);
        m_zones->verticalHeader()->setVisible(false);
        m_zones->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_zones->verticalHeader()->setDefaultSectionSize(rowHeight);
        m_zones->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_zones->setSelectionBehavior(QAbstractItemView::SelectRows);
        m_zones->setWordWrap(false);
        m_zones->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_zones->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The hardest zone on top, as a runner reads them.
        for (int r = 0; r < zones::kZoneCount; ++r) {
            // With r = 0 this is the highest zone and with the last r it is zone 0, as in
            // ZoneBars::paintEvent.
            const QStringList cells = zones::row(*zones, zones::kZoneCount - 1 - r, locale);
            for (int c = 0; c < cells.size(); ++c) {
                auto *item = new QTableWidgetItem(cells[c]);
                item->setTextAlignment((c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
                m_zones->setItem(r, c, item);
            }
        }
        m_zones->resizeColumnsToContents();
        for (int c = 0; c < m_zones->columnCount(); ++c)
            m_zones->setColumnWidth(c, m_zones->columnWidth(c) + 16);
        m_zones->horizontalHeader()->setStretchLastSection(true);
        // Both scroll bars are off, so the height has to hold the header and all the rows. A
        // header of 24, six rows of 20 and a frame of 1 on each side would make 24 + 120 + 2 = 146
        // pixels.
        m_zones->setFixedHeight(m_zones->horizontalHeader()->sizeHint().height() +
                                zones::kZoneCount * rowHeight + 2 * m_zones->frameWidth());
        // The table gets no more than its columns need; the rest of the line goes to the bars,
        // which have the stretch.
        m_zones->setFixedWidth(m_zones->horizontalHeader()->length() + 2 * m_zones->frameWidth());
        // The first height is where the table's first row begins, frame included. With a frame of
        // 1, a header of 24 and rows of 20, row 2 begins at 25 + 40 = 65 and its bar at 68.
        auto *bars =
            new ZoneBars(*zones, m_zones->frameWidth() + m_zones->horizontalHeader()->sizeHint().height(),
                         rowHeight, content);
        // Read after the table's height was fixed above, so both end at the same line.
        bars->setFixedHeight(m_zones->height());
        m_zoneBars = bars;
        auto *zoneRow = new QHBoxLayout;
        // Without spacing the bars join the table and read as a continuation of its rows.
        zoneRow->setSpacing(0);
        zoneRow->addWidget(m_zones);
        zoneRow->addWidget(bars, 1);
        layout->addLayout(zoneRow);
    }

    // The pictures have stretch 1 and the figures 0, so a wider window widens the profiles and the
    // map.
    if (!points.empty())
        columns->addLayout(makePictures(points, content), 1);
}

// Adds the laps below the splits in the same manner: measure the columns, pad and sum them, then
// stretch the last one. The row height is that of the splits table.
void RunDetailsDialog::addLapsTable(const WatchFigures &watch, QWidget *content, QVBoxLayout *layout,
                                    int rowHeight)
{
    const QString caption = watchtext::lapsCaption();
    QLabel *label = makeLabel(caption, content);
    layout->addSpacing(6);
    layout->addWidget(label);
    const QStringList headers = watchtext::lapHeaders();
    m_laps = new QTableWidget(int(watch.laps.size()), int(headers.size()), content);
    m_laps->setObjectName(QStringLiteral("LapsTable"));
    m_laps->setAccessibleName(caption);
    label->setBuddy(m_laps);
    m_laps->setHorizontalHeaderLabels(headers);
    m_laps->verticalHeader()->setVisible(false);
    m_laps->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_laps->verticalHeader()->setMinimumSectionSize(rowHeight);
    m_laps->verticalHeader()->setDefaultSectionSize(rowHeight);
    m_laps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_laps->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_laps->setWordWrap(false);
    m_laps->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_laps->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    for (int r = 0; r < int(watch.laps.size()); ++r) {
        // The lap is passed with its index counted from zero.
        const QStringList cells = watchtext::lapRow(r, watch.laps[size_t(r)], m_locale);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_laps->setItem(r, c, item);
        }
    }
    m_laps->resizeColumnsToContents();
    int width = 0;
    for (int c = 0; c < m_laps->columnCount(); ++c) {
        m_laps->setColumnWidth(c, m_laps->columnWidth(c) + 16);
        width += m_laps->columnWidth(c);
    }
    m_laps->horizontalHeader()->setStretchLastSection(true);
    const int frame = 2 * m_laps->frameWidth();
    // Up to four laps are shown without scrolling. With a header of 24, rows of 20 and a frame of
    // 2 in all, ten laps give a minimum of 24 + 80 + 2 = 106 and a maximum of 226 pixels; three
    // laps give 86 for both, so the height is fixed.
    const int shown = std::min(int(watch.laps.size()), kVisibleRowsBesideLaps);
    const int header = m_laps->horizontalHeader()->sizeHint().height();
    m_laps->setMinimumHeight(header + shown * rowHeight + frame);
    // Taller than all its laps it would only show empty rows: the splits
    // take the rest.
    m_laps->setMaximumHeight(header + int(watch.laps.size()) * rowHeight + frame);
    m_laps->setMinimumWidth(width + m_laps->verticalScrollBar()->sizeHint().width() + frame);
    layout->addWidget(m_laps, 1);
}

// Makes one profile for each quantity, all over distance, and the map below them. The layout
// returned has no parent yet; the caller has to add it to one.
QLayout *RunDetailsDialog::makePictures(std::span<const TrackPoint> points, QWidget *content)
{
    auto *pictures = new QVBoxLayout;
    pictures->setSpacing(4);
    pictures->addWidget(captionLabel(detailsview::kProfilesCaption, content));
    const ChartQuantity quantities[] = {ChartQuantity::Altitude, ChartQuantity::Pace,
                                        ChartQuantity::HeartRate};
    // The series are paired with the quantities by index in the loop below, so the two have to
    // keep the same order.
    std::vector<ChartSeries> series = seriesOf(points, quantities, ChartAxisX::Distance);
    for (size_t i = 0; i < series.size(); ++i) {
        const ChartQuantity q = quantities[i];
        auto *profile = new RunProfileView(std::move(series[i]), points, q, ChartAxisX::Distance,
                                           detailsview::noValues(q), m_locale, content);
        profile->setObjectName(QStringLiteral("Profile%1").arg(int(q)));
        profile->setMinimumSize(kProfileMinimum);
        pictures->addWidget(profile, 1);
        m_profiles.push_back(profile);
    }
    pictures->addSpacing(4);
    pictures->addWidget(captionLabel(detailsview::kMapCaption, content));
    // The map is made when a run with points is first shown and moved into the new content
    // afterwards, so a window that shows no points makes none.
    if (!m_map) {
        m_map = new RouteMapView(content);
        m_map->setSettingsPath(m_mapSettingsPath);
        m_map->setMinimumSize(kMapMinimum);
    } else {
        m_map->setParent(content);
    }
    std::vector<double> latLngs;
    // Two numbers for each point, latitude first, as showRoute expects: 100 points give 200
    // numbers.
    latLngs.reserve(points.size() * 2);
    for (const TrackPoint &p : points) {
        latLngs.push_back(p.lat);
        latLngs.push_back(p.lon);
    }
    // The map is not visible at this point, whether just made or just moved, so the route is kept
    // as pending and loaded when the map is shown.
    m_map->showRoute(latLngs, m_locale);
    pictures->addWidget(m_map, 2);
    // Changing the parent hides a widget, and replaceContent has hidden the map as well, so it has
    // to be shown explicitly.
    m_map->show();
    return pictures;
}

// The path is kept for a map that is made later. A map already there takes it at its next load;
// the page on screen does not change.
void RunDetailsDialog::setMapSettingsPath(const QString &path)
{
    m_mapSettingsPath = path;
    if (m_map)
        m_map->setSettingsPath(path);
}

// Marks the stretch of a split on all the profiles; a row outside the list, such as the -1 passed
// for no selection, clears the marks.
void RunDetailsDialog::markSplit(int row)
{
    if (row < 0 || row >= m_splitList.size()) {
        for (RunProfileView *p : m_profiles)
            p->clearMarked();
        return;
    }
    // Every split before the last is a whole kilometre: split k starts at k - 1.
    const RunDetails::Split split = m_splitList[row];
    // Split 5 with a length of 1 km is marked from 4 to 5; a last split 11 of 0.3 km from 10 to
    // 10.3.
    const double from = double(split.km - 1);
    for (RunProfileView *p : m_profiles)
        p->setMarked(from, from + split.lengthKm);
}

void RunDetailsDialog::showGone()
{
    QWidget *content = replaceContent();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *gone = makeLabel(QString::fromUtf8(edittext::kRunGone).arg(m_run), content);
    gone->setObjectName(QStringLiteral("RunGone"));
    layout->addWidget(gone);
    // A child added to a window that is already visible stays hidden until it is shown, so this is
    // needed when the run disappears while the details are open.
    m_content->show();
}

// Reads the run from the store and brings the content and the buttons in line with it. It serves
// the first showing, a change of run and each change reported by the workspace.
void RunDetailsDialog::reload()
{
    const std::optional<RunSummary> summary = m_workspace->store().run(m_run);
    RunRecording recording = readRecording(m_workspace->store(), m_run);
    m_points = std::move(recording.points);
    // A summary alone is not enough: a run without points counts as gone too. trim, split and
    // removeSpikes do nothing while this is false.
    m_exists = summary && !m_points.empty();
    if (!m_exists) {
        m_points.clear();
        showGone();
        spikesLabel->hide();
        removeSpikesButton->hide();
        // The two buttons stay in sight but disabled; a later reload that finds the run turns them
        // on again.
        trimButton->setEnabled(false);
        splitButton->setEnabled(false);
        return;
    }
    const std::vector<ZoneSet> sets = m_workspace->store().zoneSets();
    // Set before showDetails, which reads it for the summary rows.
    m_load = form::loadOfPoints(m_points, sets);
    const WatchFigures watch = watchFigures(m_points, recording.extras, recording.laps);
    // The summary and the watch figures are passed as pointers to locals of this method, so
    // showDetails may use them during the call but must not keep them.
    showDetails(RunDetails(m_points, summary->routeKm), zones::forRun(m_points, sets), m_points, &*summary,
                &watch);
    m_content->show();
    const qint64 spikes = qint64(m_workspace->spikes(m_run).size());
    spikesLabel->setText(edittext::spikeCount(spikes));
    spikesLabel->setAccessibleName(spikesLabel->text());
    spikesLabel->show();
    removeSpikesButton->show();
    // A run without spikes still shows the count, with the button disabled.
    removeSpikesButton->setEnabled(spikes > 0);
    trimButton->setEnabled(true);
    splitButton->setEnabled(true);
}

// Turns the open window to another run. The number is stored first, because reload reads the run
// by it.
void RunDetailsDialog::showRun(qint32 run)
{
    if (!m_workspace)
        return;
    m_run = run;
    setWindowTitle(detailtext::title(run));
    reload();
}

void RunDetailsDialog::tellEdit()
{
    // Takes the first entry of the list as the edit just made, so this has to be called straight
    // after a write that changed something; front needs a list that is not empty.
    const TrackStore::Edit made = m_workspace->store().edits().front();
    // The first arg fills the lowest-numbered place marker with the edit's number, the second the
    // next one with the description.
    emit edited(QString::fromUtf8(edittext::kMade).arg(made.id).arg(runtext::editDescription(made)));
}

void RunDetailsDialog::trim()
{
    if (!m_exists)
        return;
    TrimDialog dialog(
        m_run, m_points, m_locale,
        [this](std::optional<qint64> fromMs, std::optional<qint64> toMs) {
            // Runs when OK is pressed in the dialog, before the store is written. An exception
            // from here or from trimRun leaves the dialog open.
            m_prepare();
            if (m_workspace->trimRun(m_run, fromMs, toMs))
                tellEdit();
        },
        this);
    // The dialog has a guard of its own, so it is given the same handler; a refused edit is then
    // reported as other errors of this window are.
    dialog.setExceptionHandler(m_guard.handler());
    dialog.exec();
}

void RunDetailsDialog::split()
{
    if (!m_exists)
        return;
    // Filled by the function below when the split has gone through, and read after the dialog has
    // closed.
    std::optional<qint32> second;
    SplitDialog dialog(
        m_run, m_points, m_locale,
        [this, &second](qint64 atMs) {
            m_prepare();
            second = m_workspace->splitRun(m_run, atMs).secondRun;
            tellEdit();
        },
        this);
    dialog.setExceptionHandler(m_guard.handler());
    // Both conditions are needed: OK on a split that changes nothing also ends as Accepted, but
    // leaves the number of the second run empty. The message comes after exec, so it does not
    // stand over the open dialog.
    if (dialog.exec() == QDialog::Accepted && second)
        m_msg->information(QString::fromUtf8(edittext::kSplitDone).arg(*second));
}

void RunDetailsDialog::removeSpikes()
{
    if (!m_exists)
        return;
    // Counted afresh at the click, so the question names the number of spikes there are now, not
    // the one on the label.
    const qint64 count = qint64(m_workspace->spikes(m_run).size());
    if (count == 0 || !m_msg->confirm(MsgKind::Confirmation, edittext::removeSpikesQuestion(count)))
        return;
    // Called after the question, so a refusal leaves everything as it was.
    m_prepare();
    if (m_workspace->removeSpikes(m_run))
        tellEdit();
}

QLabel *RunDetailsDialog::valueLabel(const QString &label) const
{
    // The label is given without the colon that showDetails adds; the first match wins, and a name
    // that is not shown gives null. The pointer returned is good until the content is next
    // replaced.
    for (const auto &[name, value] : m_pairs)
        if (name->text() == label + QLatin1Char(':'))
            return value;
    return nullptr;
}
