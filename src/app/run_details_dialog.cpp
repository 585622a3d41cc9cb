#include "app/run_details_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_texts.h"
#include "app/edit_texts.h"
#include "app/split_dialog.h"
#include "app/trim_dialog.h"
#include "base/messenger.h"
#include "runs/edit_text.h"
#include "runs/split_table_model.h"
#include "runs/zones_texts.h"
#include "workspace/workspace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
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

} // namespace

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

    connect(trimButton, &QPushButton::clicked, this, [this] { m_guard([this] { trim(); }); });
    connect(splitButton, &QPushButton::clicked, this, [this] { m_guard([this] { split(); }); });
    connect(removeSpikesButton, &QPushButton::clicked, this, [this] { m_guard([this] { removeSpikes(); }); });
    // Whatever changes the run while the details are open (an edit here, an
    // undo by Ctrl+Z) shows at once.
    connect(&workspace, &Workspace::runsChanged, this, [this](const QList<qint32> &runs) {
        if (runs.contains(m_run))
            m_guard([this] { reload(); });
    });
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

QWidget *RunDetailsDialog::replaceContent()
{
    m_pairs.clear();
    m_splits = nullptr;
    m_zones = nullptr;
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("Content"));
    if (m_content) {
        // The layout hands back the item that held the old content; it is ours.
        delete m_outer->replaceWidget(m_content, content);
        delete m_content;
    } else {
        m_outer->insertWidget(0, content);
    }
    m_content = content;
    return content;
}

void RunDetailsDialog::showDetails(const RunDetails &details, const std::optional<zones::RunZones> &zones)
{
    const QLocale &locale = m_locale;
    QWidget *content = replaceContent();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    // The summary in two columns of label pairs.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    const auto rows = detailtext::summary(details, locale);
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
        m_pairs.emplace_back(name, value);
    }
    grid->setColumnMinimumWidth(2, 24);
    layout->addLayout(grid);

    const QString splitsCaption = QString::fromUtf8(dialogtext::kSplitsCaption);
    QLabel *caption = makeLabel(splitsCaption, content);
    layout->addSpacing(6);
    layout->addWidget(caption);

    m_splits = new QTableView(content);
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
    m_splits->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Column widths from the rows on screen, a few more and the last:
    // measuring every row of a long glitch would cost what the model saves.
    m_splits->horizontalHeader()->setResizeContentsPrecision(kMeasuredSplitRows);
    m_splits->resizeColumnsToContents();
    // The last row holds the longest kilometre number.
    if (const int last = m_splits->model()->rowCount() - 1; last > 0) {
        for (int c = 0; c < m_splits->model()->columnCount(); ++c)
            m_splits->setColumnWidth(
                c, std::max(m_splits->columnWidth(c),
                            m_splits->sizeHintForIndex(m_splits->model()->index(last, c)).width()));
    }
    // Room for a wider text than any row shows now, e.g. a split over an hour.
    int width = 0;
    for (int c = 0; c < m_splits->model()->columnCount(); ++c) {
        m_splits->setColumnWidth(c, m_splits->columnWidth(c) + 16);
        width += m_splits->columnWidth(c);
    }
    m_splits->horizontalHeader()->setStretchLastSection(true);
    const int rowHeight = m_splits->verticalHeader()->defaultSectionSize();
    const int frame = 2 * m_splits->frameWidth();
    // At least these rows; a window made taller gives the splits the rest.
    m_splits->setMinimumHeight(m_splits->horizontalHeader()->sizeHint().height() +
                               kVisibleSplitRows * rowHeight + frame);
    m_splits->setMinimumWidth(width + m_splits->verticalScrollBar()->sizeHint().width() + frame);
    layout->addWidget(m_splits, 1);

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
        m_zones->setFixedHeight(m_zones->horizontalHeader()->sizeHint().height() +
                                zones::kZoneCount * rowHeight + 2 * m_zones->frameWidth());
        layout->addWidget(m_zones);
    }
}

void RunDetailsDialog::showGone()
{
    QWidget *content = replaceContent();
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel *gone = makeLabel(QString::fromUtf8(edittext::kRunGone).arg(m_run), content);
    gone->setObjectName(QStringLiteral("RunGone"));
    layout->addWidget(gone);
    m_content->show();
}

void RunDetailsDialog::reload()
{
    const std::optional<RunSummary> summary = m_workspace->store().run(m_run);
    m_points = m_workspace->store().points(m_run);
    m_exists = summary && !m_points.empty();
    if (!m_exists) {
        m_points.clear();
        showGone();
        spikesLabel->hide();
        removeSpikesButton->hide();
        trimButton->setEnabled(false);
        splitButton->setEnabled(false);
        return;
    }
    showDetails(RunDetails(m_points, summary->routeKm),
                zones::forRun(m_points, m_workspace->store().zoneSets()));
    m_content->show();
    const qint64 spikes = qint64(m_workspace->spikes(m_run).size());
    spikesLabel->setText(edittext::spikeCount(spikes));
    spikesLabel->setAccessibleName(spikesLabel->text());
    spikesLabel->show();
    removeSpikesButton->show();
    removeSpikesButton->setEnabled(spikes > 0);
    trimButton->setEnabled(true);
    splitButton->setEnabled(true);
}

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
    const TrackStore::Edit made = m_workspace->store().edits().front();
    emit edited(QString::fromUtf8(edittext::kMade).arg(made.id).arg(runtext::editDescription(made)));
}

void RunDetailsDialog::trim()
{
    if (!m_exists)
        return;
    TrimDialog dialog(
        m_run, m_points, m_locale,
        [this](std::optional<qint64> fromMs, std::optional<qint64> toMs) {
            m_prepare();
            if (m_workspace->trimRun(m_run, fromMs, toMs))
                tellEdit();
        },
        this);
    dialog.setExceptionHandler(m_guard.handler());
    dialog.exec();
}

void RunDetailsDialog::split()
{
    if (!m_exists)
        return;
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
    if (dialog.exec() == QDialog::Accepted && second)
        m_msg->information(QString::fromUtf8(edittext::kSplitDone).arg(*second));
}

void RunDetailsDialog::removeSpikes()
{
    if (!m_exists)
        return;
    const qint64 count = qint64(m_workspace->spikes(m_run).size());
    if (count == 0 || !m_msg->confirm(MsgKind::Confirmation, edittext::removeSpikesQuestion(count)))
        return;
    m_prepare();
    if (m_workspace->removeSpikes(m_run))
        tellEdit();
}

QLabel *RunDetailsDialog::valueLabel(const QString &label) const
{
    for (const auto &[name, value] : m_pairs)
        if (name->text() == label + QLatin1Char(':'))
            return value;
    return nullptr;
}
