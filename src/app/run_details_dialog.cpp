#include "app/run_details_dialog.h"

#include "app/app_texts.h"
#include "app/dialog_texts.h"
#include "runs/zones_texts.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <algorithm>

#include "runs/split_table_model.h"
#include <QVBoxLayout>

namespace
{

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

} // namespace

RunDetailsDialog::RunDetailsDialog(const RunDetails &details, const std::optional<zones::RunZones> &zones,
                                   const QLocale &locale, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RunDetailsDialog"));
    setWindowTitle(detailtext::title(details.run));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setLocale(locale);

    auto *outer = new QVBoxLayout(this);
    // The window takes the size its texts need in the font at hand, and the
    // user cannot change it.
    outer->setSizeConstraint(QLayout::SetFixedSize);

    // The summary in two columns of label pairs.
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    const auto rows = detailtext::summary(details, locale);
    const int half = int(rows.size() + 1) / 2;
    for (int i = 0; i < int(rows.size()); ++i) {
        const int col = i < half ? 0 : 3;
        const int row = i < half ? i : i - half;
        QLabel *name = makeLabel(rows[i].first + QLatin1Char(':'), this);
        QLabel *value = makeLabel(rows[i].second, this);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        name->setBuddy(value);
        grid->addWidget(name, row, col);
        grid->addWidget(value, row, col + 1);
        m_pairs.emplace_back(name, value);
    }
    grid->setColumnMinimumWidth(2, 24);
    outer->addLayout(grid);

    const QString splitsCaption = QString::fromUtf8(dialogtext::kSplitsCaption);
    QLabel *caption = makeLabel(splitsCaption, this);
    outer->addSpacing(6);
    outer->addWidget(caption);

    m_splits = new QTableView(this);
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
    m_splits->setFixedHeight(m_splits->horizontalHeader()->sizeHint().height() +
                             kVisibleSplitRows * rowHeight + frame);
    m_splits->setMinimumWidth(width + m_splits->verticalScrollBar()->sizeHint().width() + frame);
    outer->addWidget(m_splits);

    const QString zonesCaption = zonetext::timeInZones();
    QLabel *zonesLabel = makeLabel(zonesCaption, this);
    outer->addSpacing(6);
    outer->addWidget(zonesLabel);
    if (!zones) {
        QLabel *none = makeLabel(zonetext::noZoneSet(), this);
        none->setObjectName(QStringLiteral("NoZoneSet"));
        outer->addWidget(none);
    } else {
        const QStringList zoneHeaders = zones::rowHeaders();
        m_zones = new QTableWidget(zones::kZoneCount, int(zoneHeaders.size()), this);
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
        outer->addWidget(m_zones);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton *close = buttons->button(QDialogButtonBox::Close);
    close->setText(QString::fromUtf8(apptext::kClose));
    close->setAccessibleName(close->text());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);
}

QLabel *RunDetailsDialog::valueLabel(const QString &label) const
{
    for (const auto &[name, value] : m_pairs)
        if (name->text() == label + QLatin1Char(':'))
            return value;
    return nullptr;
}
