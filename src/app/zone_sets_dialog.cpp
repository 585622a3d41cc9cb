/*
 * Builds two modal dialogs: one lists the heart-rate zone sets in the store, the other edits a
 * single set and shows its five zone ranges as the values change. reload() copies the store's sets
 * into m_sets and the table, row for row, so a row number serves as an index into m_sets. Adding
 * or changing opens the editor, and editAndStore() repeats it until the user cancels or the set
 * can go to the workspace. The workspace's zoneSetsChanged signal leads back to reload(). The
 * handlers run inside m_guard, which passes a failure on to the messenger.
 */
#include "app/zone_sets_dialog.h"

#include "app/zone_dialog_texts.h"
#include "base/app_error.h"
#include "base/messenger.h"
#include "runs/run_summary_text.h"
#include "runs/zones.h"
#include "runs/zones_texts.h"
#include "store/track_store.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace
{

// Wider than the rates a set may hold, so that a mistyped value reaches the
// check and its message instead of being silently clamped.
constexpr int kSpinMax = 999;
// These two fill the boxes when a set carries no rate of its own, since a spin box cannot show a
// missing value.
constexpr int kDefaultMax = 190;
constexpr int kDefaultRest = 60;

// The name is for screen readers: the bound boxes share one row label, so each needs a name of its
// own, made from the label and its number.
QSpinBox *bpmBox(const QString &name, QWidget *parent)
{
    auto *b = new QSpinBox(parent);
    b->setRange(0, kSpinMax);
    b->setAccessibleName(name);
    return b;
}

// The ellipsis is shown but not read out: "Změnit…" gets the accessible name "Změnit".
void nameButton(QPushButton *b, const QString &text)
{
    b->setText(text);
    b->setAccessibleName(QString(text).remove(QStringLiteral("…")));
}

} // namespace

ZoneSetEditDialog::ZoneSetEditDialog(const ZoneSet &initial, const QLocale &locale, Messenger &messenger,
                                     QWidget *parent)
    : QDialog(parent), m_msg(messenger)
{
    setObjectName(QStringLiteral("ZoneSetEditDialog"));
    setWindowTitle(zonedialogtext::editTitle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setLocale(locale);

    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *form = new QFormLayout;

    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("ValidFrom"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(runtext::shortDateFormat(locale));
    m_date->setDate(initial.validFrom.isValid() ? initial.validFrom : QDate::currentDate());
    m_date->setAccessibleName(zonetext::validFrom());
    form->addRow(zonetext::validFrom() + QLatin1Char(':'), m_date);

    m_method = new QComboBox(this);
    m_method->setObjectName(QStringLiteral("Method"));
    // Each item carries its enum value as data, and both the initial choice and set() go by that
    // data, so the items can be reordered freely.
    for (ZoneMethod m : {ZoneMethod::HrMax, ZoneMethod::HrReserve, ZoneMethod::Custom})
        m_method->addItem(zones::methodName(m), int(m));
    m_method->setCurrentIndex(m_method->findData(int(initial.method)));
    m_method->setAccessibleName(zonetext::method());
    form->addRow(zonetext::method() + QLatin1Char(':'), m_method);

    m_max = bpmBox(zonetext::maxRate(), this);
    m_max->setObjectName(QStringLiteral("MaxBpm"));
    m_max->setSuffix(QLatin1Char(' ') + zonetext::bpm());
    m_max->setValue(initial.maxBpm.value_or(kDefaultMax));
    form->addRow(zonetext::maxRate() + QLatin1Char(':'), m_max);

    m_rest = bpmBox(zonetext::restRate(), this);
    m_rest->setObjectName(QStringLiteral("RestBpm"));
    m_rest->setSuffix(QLatin1Char(' ') + zonetext::bpm());
    m_rest->setValue(initial.restBpm.value_or(kDefaultRest));
    form->addRow(zonetext::restRate() + QLatin1Char(':'), m_rest);

    // The load of a run needs both rates and the sex, whatever the method.
    m_sex = new QComboBox(this);
    m_sex->setObjectName(QStringLiteral("Sex"));
    for (Sex x : {Sex::Male, Sex::Female})
        m_sex->addItem(zones::sexName(x), int(x));
    m_sex->setCurrentIndex(m_sex->findData(int(initial.sex)));
    m_sex->setAccessibleName(zonetext::sex());
    form->addRow(zonetext::sex() + QLatin1Char(':'), m_sex);

    auto *boundsRow = new QHBoxLayout;
    // The boxes get their bounds before any signal is connected, so filling them does not start
    // update() while the zone labels below do not exist yet.
    const ZoneSet start = zones::withBounds(initial);
    for (size_t i = 0; i < m_bounds.size(); ++i) {
        m_bounds[i] = bpmBox(QStringLiteral("%1 %2").arg(zonetext::bounds()).arg(i + 1), this);
        m_bounds[i]->setObjectName(QStringLiteral("Bound%1").arg(i + 1));
        m_bounds[i]->setValue(start.bounds[i]);
        boundsRow->addWidget(m_bounds[i]);
    }
    form->addRow(zonetext::bounds() + QLatin1Char(':'), boundsRow);
    outer->addLayout(form);

    auto *box = new QGroupBox(zonedialogtext::zonesCaption(), this);
    auto *grid = new QGridLayout(box);
    for (int k = 1; k <= 5; ++k) {
        auto *name = new QLabel(zonetext::zoneName(k), box);
        m_zoneLabels[size_t(k - 1)] = new QLabel(box);
        m_zoneLabels[size_t(k - 1)]->setObjectName(QStringLiteral("Zone%1").arg(k));
        m_zoneLabels[size_t(k - 1)]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Room for the widest range, so the window keeps its size while typing.
        m_zoneLabels[size_t(k - 1)]->setMinimumWidth(
            fontMetrics().horizontalAdvance(QStringLiteral("888–888 ") + zonetext::bpm()) + 8);
        grid->addWidget(name, k - 1, 0);
        grid->addWidget(m_zoneLabels[size_t(k - 1)], k - 1, 1);
    }
    outer->addWidget(box);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    m_save = buttons->button(QDialogButtonBox::Save);
    nameButton(m_save, zonedialogtext::save());
    nameButton(buttons->button(QDialogButtonBox::Cancel), zonedialogtext::cancel());
    // accept() is virtual, so this connection reaches the override below with its check, though it
    // names QDialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    outer->addWidget(buttons);

    // The date and the sex are not connected: a change to them refreshes nothing in the window.
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { update(); });
    for (QSpinBox *b : {m_max, m_rest})
        connect(b, &QSpinBox::valueChanged, this, [this] { update(); });
    for (QSpinBox *b : m_bounds)
        connect(b, &QSpinBox::valueChanged, this, [this] { update(); });
    update();
}

// Reads the fields back as shown, the rates included even where they began as defaults. The bound
// boxes are read whatever the method, and withBounds() then settles the bounds; update() copies
// the result back unless the method is custom.
ZoneSet ZoneSetEditDialog::set() const
{
    ZoneSet s;
    s.validFrom = m_date->date();
    s.method = ZoneMethod(m_method->currentData().toInt());
    s.maxBpm = m_max->value();
    s.restBpm = m_rest->value();
    s.sex = Sex(m_sex->currentData().toInt());
    for (size_t i = 0; i < m_bounds.size(); ++i)
        s.bounds[i] = m_bounds[i]->value();
    return zones::withBounds(s);
}

// Hides QWidget::update(): within this class update() recomputes the bounds and ranges and is not
// a repaint request.
void ZoneSetEditDialog::update()
{
    const ZoneSet s = set();
    const bool custom = s.method == ZoneMethod::Custom;
    for (size_t i = 0; i < m_bounds.size(); ++i) {
        m_bounds[i]->setEnabled(custom);
        // The computed bounds stand in the boxes, so that switching to
        // custom bounds starts from them.
        if (!custom && m_bounds[i]->value() != s.bounds[i]) {
            // Without the blocker setValue() would emit valueChanged and enter update() again
            // while only some of the bounds are copied.
            const QSignalBlocker block(m_bounds[i]);
            m_bounds[i]->setValue(s.bounds[i]);
        }
    }
    // An invalid set, such as one passed through while typing, gives a dash in all five labels;
    // the message about it waits for accept().
    const bool ok = zones::problem(s).isEmpty();
    for (int k = 1; k <= 5; ++k)
        zoneLabel(k)->setText(ok ? zones::rangeText(s.bounds, k) + QLatin1Char(' ') + zonetext::bpm()
                                 : QStringLiteral("–"));
}

// A problem leaves the dialog open with the typed values, so exec() reports Accepted only for a
// set that passed zones::problem().
void ZoneSetEditDialog::accept()
{
    const QString problem = zones::problem(set());
    if (!problem.isEmpty()) {
        m_msg.error(problem);
        return;
    }
    QDialog::accept();
}

ZoneSetsDialog::ZoneSetsDialog(Workspace &workspace, const QLocale &locale, Messenger &messenger,
                               QWidget *parent)
    : QDialog(parent), m_workspace(workspace), m_locale(locale), m_msg(messenger),
      m_guard([this](std::exception_ptr e) { tellFailure(m_msg, e); })
{
    setObjectName(QStringLiteral("ZoneSetsDialog"));
    setWindowTitle(zonedialogtext::listTitle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setLocale(locale);
    // editAndStore() runs the editor only through this callable, which returns true when the user
    // saved; replacing it replaces the modal loop.
    edit = [](ZoneSetEditDialog &d) { return d.exec() == QDialog::Accepted; };

    auto *outer = new QHBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto *left = new QVBoxLayout;

    QStringList headers = {zonetext::validFrom(), zonetext::method()};
    for (int k = 1; k <= 5; ++k)
        headers << zonetext::zoneName(k);
    m_table = new QTableWidget(0, int(headers.size()), this);
    m_table->setObjectName(QStringLiteral("ZoneSets"));
    m_table->setAccessibleName(zonedialogtext::listTitle());
    m_table->setHorizontalHeaderLabels(headers);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(false);
    // No bar is needed: reload() makes the table as wide as its columns together.
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    left->addWidget(m_table);
    m_empty = new QLabel(zonedialogtext::emptyList(), this);
    m_empty->setWordWrap(true);
    left->addWidget(m_empty);
    m_noRuns = new QLabel(this);
    m_noRuns->setObjectName(QStringLiteral("NoRunsWarning"));
    m_noRuns->setWordWrap(true);
    m_noRuns->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A warning, told apart from the list's own notes.
    QPalette warn = m_noRuns->palette();
    warn.setColor(QPalette::WindowText, QColor(0xa0, 0x40, 0x00));
    m_noRuns->setPalette(warn);
    left->addWidget(m_noRuns);
    outer->addLayout(left);

    auto *buttons = new QVBoxLayout;
    m_add = new QPushButton(this);
    nameButton(m_add, zonedialogtext::add());
    m_change = new QPushButton(this);
    nameButton(m_change, zonedialogtext::change());
    m_remove = new QPushButton(this);
    nameButton(m_remove, zonedialogtext::remove());
    auto *close = new QPushButton(this);
    nameButton(close, zonedialogtext::close());
    for (QPushButton *b : {m_add, m_change, m_remove})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(close);
    outer->addLayout(buttons);

    // An exception must not leave a slot and run into Qt's event loop, so each handler that
    // touches the sets runs inside the guard.
    connect(m_add, &QPushButton::clicked, this, [this] { m_guard([this] { addSet(); }); });
    connect(m_change, &QPushButton::clicked, this, [this] { m_guard([this] { changeSet(); }); });
    connect(m_remove, &QPushButton::clicked, this, [this] { m_guard([this] { removeSet(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { m_guard([this] { changeSet(); }); });
    // The list follows the file, whoever changed its sets.
    connect(&m_workspace, &Workspace::zoneSetsChanged, this, [this] { m_guard([this] { reload(); }); });
    connect(m_table, &QTableWidget::itemSelectionChanged, this, [this] {
        // A row can stay current with nothing selected, so both are asked.
        const bool any = m_table->currentRow() >= 0 && !m_table->selectedItems().isEmpty();
        m_change->setEnabled(any);
        m_remove->setEnabled(any);
    });
    // An exception from the store ends in a message here, and the dialog is still built.
    m_guard([this] { reload(); });
}

QString ZoneSetsDialog::dateText(const QDate &d) const
{
    return m_locale.toString(d, runtext::shortDateFormat(m_locale));
}

void ZoneSetsDialog::reload()
{
    m_sets = m_workspace.store().zoneSets();
    m_table->setRowCount(int(m_sets.size()));
    for (int r = 0; r < int(m_sets.size()); ++r) {
        const ZoneSet &s = m_sets[size_t(r)];
        QStringList cells = {dateText(s.validFrom), zones::methodName(s.method)};
        for (int k = 1; k <= 5; ++k)
            cells << zones::rangeText(s.bounds, k);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setTextAlignment((c < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one that stood in the cell
            // before, so repeated reloads need no clean-up.
            m_table->setItem(r, c, item);
        }
    }
    // Column widths from the widest text any set can have, so the window
    // does not change its size as sets come and go.
    const QFontMetrics fm = m_table->fontMetrics();
    const int pad = 16;
    const QFontMetrics hfm(m_table->horizontalHeader()->font());
    m_table->setColumnWidth(0, std::max(fm.horizontalAdvance(dateText(QDate(2088, 12, 28))),
                                        hfm.horizontalAdvance(zonetext::validFrom())) +
                                   pad);
    int methodWidth = 0;
    for (ZoneMethod m : {ZoneMethod::HrMax, ZoneMethod::HrReserve, ZoneMethod::Custom})
        methodWidth = std::max(methodWidth, fm.horizontalAdvance(zones::methodName(m)));
    m_table->setColumnWidth(1, methodWidth + pad);
    for (int c = 2; c < m_table->columnCount(); ++c)
        m_table->setColumnWidth(c, fm.horizontalAdvance(QStringLiteral("888–888")) + pad);
    int width = 2 * m_table->frameWidth();
    for (int c = 0; c < m_table->columnCount(); ++c)
        width += m_table->columnWidth(c);
    m_table->setFixedWidth(width);
    // Six rows show at once and further ones scroll. With a font 16 pixels high a row takes 22, so
    // the rows get 132 besides the header and the frame.
    m_table->setFixedHeight(m_table->horizontalHeader()->sizeHint().height() +
                            6 * m_table->verticalHeader()->defaultSectionSize() + 2 * m_table->frameWidth());
    m_empty->setVisible(m_sets.empty());
    m_empty->setFixedWidth(width);
    // A set that no run falls under changes nothing the user sees: most
    // often a date typed a year off.
    std::vector<QDate> runDays;
    // Runs without points are left out, so a set whose period holds only such runs is reported
    // too.
    for (const RunSummary &r : m_workspace.store().runs())
        if (r.pointCount > 0)
            runDays.push_back(r.date);
    const std::vector<QDate> idle = zones::setsWithoutRuns(m_sets, runDays);
    QStringList dates;
    for (const QDate &d : idle)
        dates << dateText(d);
    m_noRuns->setText(idle.size() == 1 ? zonedialogtext::setWithoutRuns(dates.front())
                                       : zonedialogtext::setsWithoutRuns(dates.join(QStringLiteral(", "))));
    m_noRuns->setVisible(!idle.empty());
    m_noRuns->setFixedWidth(width);
    // The rows may have shifted, so no row stays chosen. The buttons are switched off by hand, as
    // itemSelectionChanged need not come when nothing was selected before.
    m_table->clearSelection();
    m_table->setCurrentCell(-1, -1);
    m_change->setEnabled(false);
    m_remove->setEnabled(false);
}

// The second argument is the start date of the set being edited, or a null date for a new one.
// Saving a set under its own date matches it and asks nothing; moving the set onto the date of
// another one asks first.
void ZoneSetsDialog::editAndStore(ZoneSetEditDialog &d, const QDate &replaces)
{
    // The same dialog object runs again after "Zpět", so the user finds the values as typed;
    // cancelling ends the loop with nothing stored.
    while (edit(d)) {
        const ZoneSet set = d.set();
        const auto other = std::find_if(m_sets.begin(), m_sets.end(), [&](const ZoneSet &s) {
            return s.validFrom == set.validFrom && s.validFrom != replaces;
        });
        if (other == m_sets.end() ||
            m_msg.ask(MsgKind::Confirmation, zonedialogtext::confirmReplace(dateText(other->validFrom)),
                      zonedialogtext::replace(), zonedialogtext::back())) {
            // The iterator found above points into m_sets and is not used after this call, since
            // the workspace's signal can lead to reload(), which assigns m_sets anew.
            m_workspace.putZoneSet(set, replaces);
            return;
        }
    }
}

void ZoneSetsDialog::addSet()
{
    ZoneSet initial;
    // The first set holds from the first run on, so that every run has its
    // zones; a later one most often from today.
    initial.validFrom = QDate::currentDate();
    if (m_sets.empty()) {
        // An invalid date compares below every real one and would win the search, hence the check.
        // With runs from March 2021 and June 2022 the set starts on the day of the March one.
        for (const RunSummary &r : m_workspace.store().runs())
            if (r.pointCount > 0 && r.date.isValid() && r.date < initial.validFrom)
                initial.validFrom = r.date;
    }
    initial.method = ZoneMethod::HrMax;
    initial.maxBpm = kDefaultMax;
    ZoneSetEditDialog d(zones::withBounds(initial), m_locale, m_msg, this);
    editAndStore(d, QDate());
}

void ZoneSetsDialog::changeSet()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= int(m_sets.size()))
        return;
    // A copy, because its date is passed on by reference and has to outlive a reload() of m_sets.
    const ZoneSet old = m_sets[size_t(row)];
    ZoneSetEditDialog d(old, m_locale, m_msg, this);
    editAndStore(d, old.validFrom);
}

void ZoneSetsDialog::removeSet()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= int(m_sets.size()))
        return;
    // The workspace is told which set to remove by this date, so the row number no longer matters
    // once it is read.
    const QDate day = m_sets[size_t(row)].validFrom;
    if (!m_msg.confirm(MsgKind::Confirmation, zonedialogtext::confirmRemove(dateText(day))))
        return;
    m_workspace.removeZoneSet(day);
}
