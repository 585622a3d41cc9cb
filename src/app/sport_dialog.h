#pragma once
// "Sport": one of the five sports for the ticked runs, chosen by a radio
// button each, so that a screen reader names every choice.
#include "store/sport.h"

#include <QDialog>
#include <QList>
#include <array>

class QButtonGroup;
class QLabel;
class QRadioButton;
class QPushButton;

class SportDialog : public QDialog
{
    Q_OBJECT
  public:
    // `current` is chosen when the dialog opens (the first ticked run's).
    SportDialog(const QList<qint32> &runs, Sport current, QWidget *parent = nullptr);

    Sport chosen() const;
    void choose(Sport sport);

    QLabel *caption = nullptr;
    std::array<QRadioButton *, kSports.size()> sportButtons{};
    QPushButton *okButton = nullptr;
    QPushButton *cancelButton = nullptr;

  private:
    QButtonGroup *m_group = nullptr;
};
