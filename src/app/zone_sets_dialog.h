#pragma once
// "Nastavení" → "Tepové zóny…": the zone sets by their valid-from date, and
// the dialog that adds or changes one.
#include "app/slot_guard.h"
#include "store/zone_set.h"

#include <QDialog>
#include <QLocale>
#include <array>
#include <functional>
#include <vector>

class Messenger;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class Workspace;

// One set as it is typed: the zones Z1–Z5 are shown as the values change,
// and "Uložit" refuses a set with bad values with a message.
class ZoneSetEditDialog : public QDialog
{
    Q_OBJECT

  public:
    ZoneSetEditDialog(const ZoneSet &initial, const QLocale &locale, Messenger &messenger,
                      QWidget *parent = nullptr);

    // The set as typed, with its bounds filled in.
    ZoneSet set() const;

    QDateEdit *dateEdit() const { return m_date; }
    QComboBox *methodBox() const { return m_method; }
    QSpinBox *maxBox() const { return m_max; }
    QSpinBox *restBox() const { return m_rest; }
    QComboBox *sexBox() const { return m_sex; }
    QSpinBox *boundBox(int i) const { return m_bounds[size_t(i)]; }
    QLabel *zoneLabel(int zone) const { return m_zoneLabels[size_t(zone - 1)]; }
    QPushButton *saveButton() const { return m_save; }

    void accept() override;

  private:
    void update();

    Messenger &m_msg;
    QDateEdit *m_date = nullptr;
    QComboBox *m_method = nullptr;
    QSpinBox *m_max = nullptr;
    QSpinBox *m_rest = nullptr;
    QComboBox *m_sex = nullptr;
    std::array<QSpinBox *, 6> m_bounds{};
    std::array<QLabel *, 5> m_zoneLabels{};
    QPushButton *m_save = nullptr;
};

class ZoneSetsDialog : public QDialog
{
    Q_OBJECT

  public:
    // The sets are written through the workspace; the list follows its
    // notice. A failure of a button's action is told in a box.
    ZoneSetsDialog(Workspace &workspace, const QLocale &locale, Messenger &messenger,
                   QWidget *parent = nullptr);
    void setExceptionHandler(SlotGuard::Handler handler) { m_guard.setHandler(std::move(handler)); }

    QTableWidget *table() const { return m_table; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *changeButton() const { return m_change; }
    QPushButton *removeButton() const { return m_remove; }
    // The line that names the sets that hold for no run; hidden when every
    // set holds for one.
    QLabel *noRunsWarning() const { return m_noRuns; }

    // The buttons' actions; the edit dialog is opened through `edit`, so
    // that a test can type into it.
    void addSet();
    void changeSet();
    void removeSet();
    // Opens the edit dialog modally; tests may replace it.
    std::function<bool(ZoneSetEditDialog &)> edit;

  private:
    void reload();
    // Stores the set typed in `d` once it replaces no other set or the user
    // chose "Nahradit"; "Zpět" opens `d` again with what was typed. Nothing
    // is stored when the user cancels the edit.
    void editAndStore(ZoneSetEditDialog &d, const QDate &replaces);
    QString dateText(const QDate &d) const;

    Workspace &m_workspace;
    QLocale m_locale;
    Messenger &m_msg;
    SlotGuard m_guard;
    std::vector<ZoneSet> m_sets;
    QTableWidget *m_table = nullptr;
    QLabel *m_empty = nullptr;
    QLabel *m_noRuns = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_change = nullptr;
    QPushButton *m_remove = nullptr;
};
