#include "app/elapsed_time_edit.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <algorithm>
#include <limits>

ElapsedTimeEdit::ElapsedTimeEdit(QWidget *parent) : QSpinBox(parent)
{
    setRange(0, 0);
    setAccelerated(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QSpinBox::valueChanged, this, [this] {
        if (!lineEdit()->hasFocus())
            cursorToMinutes();
    });
}

void ElapsedTimeEdit::cursorToMinutes()
{
    // Right after the minutes' digits, before ":SS".
    lineEdit()->setCursorPosition(std::max(0, int(lineEdit()->text().size()) - 3));
}

void ElapsedTimeEdit::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    // A click puts the cursor where it went; Tab selects the whole time,
    // which typing replaces.
    if (event->reason() != Qt::MouseFocusReason && !lineEdit()->hasSelectedText())
        cursorToMinutes();
}

std::optional<int> ElapsedTimeEdit::parse(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,6})(?::(\\d{1,2}))?(?::(\\d{1,2}))?$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    qint64 seconds = 0;
    for (int i = 1; i <= m.lastCapturedIndex(); ++i) {
        const int part = m.captured(i).toInt();
        // Only the leading part may run past 59.
        if (i > 1 && part > 59)
            return std::nullopt;
        seconds = seconds * 60 + part;
    }
    if (seconds > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(seconds);
}

QString ElapsedTimeEdit::format(int seconds)
{
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString ElapsedTimeEdit::textFromValue(int value) const
{
    return format(value);
}

int ElapsedTimeEdit::valueFromText(const QString &text) const
{
    return parse(text).value_or(value());
}

QValidator::State ElapsedTimeEdit::validate(QString &input, int &) const
{
    static const QRegularExpression typing(QStringLiteral("^\\d{0,6}(:\\d{0,2}){0,2}$"));
    const QString text = input.trimmed();
    if (!typing.match(text).hasMatch())
        return QValidator::Invalid;
    const std::optional<int> seconds = parse(text);
    if (!seconds || *seconds < minimum() || *seconds > maximum())
        return QValidator::Intermediate;
    return QValidator::Acceptable;
}

void ElapsedTimeEdit::stepBy(int steps)
{
    const QString text = lineEdit()->text();
    // The whole time selected (by Tab) steps its minutes.
    const bool whole = lineEdit()->selectedText().size() == text.size() && !text.isEmpty();
    const int cursor = whole ? std::max(0, int(text.size()) - 3) : lineEdit()->cursorPosition();
    // The parts right of the cursor's part make its unit: 3600, 60 or 1.
    const qsizetype partsRight = text.mid(cursor).count(QLatin1Char(':'));
    int unit = 1;
    for (qsizetype i = 0; i < partsRight; ++i)
        unit *= 60;
    const qint64 wanted = qint64(value()) + qint64(steps) * unit;
    setValue(int(std::clamp<qint64>(wanted, minimum(), maximum())));
    // The cursor stays in its part when the hours gain a digit.
    const int fromEnd = int(text.size()) - cursor;
    lineEdit()->setCursorPosition(std::max(0, int(lineEdit()->text().size()) - fromEnd));
}
