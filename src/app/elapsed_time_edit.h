#pragma once
// An elapsed time as H:MM:SS, in whole seconds from 0 up to the length of a
// run. A time editor of the toolkit stops at 23:59:59, and a run that was
// left recording overnight is exactly the one a runner wants to trim.
#include <QSpinBox>
#include <optional>

class ElapsedTimeEdit : public QSpinBox
{
    Q_OBJECT
  public:
    explicit ElapsedTimeEdit(QWidget *parent = nullptr);

    qint64 valueMs() const { return qint64(value()) * 1000; }

    // "1:02:03", "2:03" and "3" read as seconds; none for anything else and
    // for minutes or seconds past 59.
    static std::optional<int> parse(const QString &text);
    static QString format(int seconds);

  protected:
    QString textFromValue(int value) const override;
    int valueFromText(const QString &text) const override;
    QValidator::State validate(QString &input, int &pos) const override;
    // The arrows and keys step the part the cursor is in (hours, minutes or
    // seconds), as in a time editor; a step by seconds alone would take an
    // hour of clicks to cross an hour's run.
    void stepBy(int steps) override;
    // Minutes are what a run is trimmed by: the arrows step them until the
    // user puts the cursor elsewhere.
    void focusInEvent(QFocusEvent *event) override;

  private:
    void cursorToMinutes();
};
