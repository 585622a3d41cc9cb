#include "runs/run_comment.h"

#include "base/app_error.h"
#include "runs/run_summary_text.h"
#include "runs/runs_texts.h"
#include "store/track_store.h"

#include <QTextBoundaryFinder>

namespace runcomment
{

namespace
{

qsizetype codePoints(QStringView s)
{
    qsizetype n = s.size();
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s[i].isHighSurrogate() && s[i + 1].isLowSurrogate())
            --n;
    return n;
}

bool isLineBreak(QStringView s)
{
    return s == u"\r\n" || s == u"\r" || s == u"\n";
}

} // namespace

QString crlfLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                ++i;
            out += QLatin1String("\r\n");
        } else {
            out += c;
        }
    }
    return out;
}

qsizetype fittingLength(const QString &text, qsizetype budget)
{
    if (budget <= 0)
        return 0;
    // Whole grapheme clusters only: a cut between a letter and its combining
    // accent would store a different letter, and Unicode keeps CR LF as one
    // cluster, so no lone CR is ever left at the end.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype used = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        if (end <= start)
            end = text.size();
        const QStringView cluster = QStringView(text).mid(start, end - start);
        const qsizetype weight = isLineBreak(cluster) ? 2 : codePoints(cluster);
        if (used + weight > budget)
            break;
        used += weight;
        start = end;
    }
    return start;
}

qsizetype storedLength(const QString &text)
{
    return codePoints(crlfLines(text));
}

QString storedForm(const QString &text)
{
    const QString lines = crlfLines(text);
    if (lines.size() <= kMaxChars)
        return lines;
    return lines.left(fittingLength(lines, kMaxChars));
}

QString editorForm(const QString &stored)
{
    QString s = crlfLines(stored);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return s;
}

std::pair<qsizetype, qsizetype> excessOfEdit(const QString &before, const QString &after)
{
    if (storedLength(after) <= kMaxChars)
        return {after.size(), after.size()};
    // What the edit inserted lies between what it left of the old text at
    // the start and at the end.
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype head = 0;
    while (head < shorter && before[head] == after[head])
        ++head;
    if (head > 0 && after[head - 1].isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    if (tail > 0 && after[after.size() - tail].isLowSurrogate())
        --tail;
    const QString inserted = after.mid(head, after.size() - head - tail);
    const qsizetype budget = kMaxChars - storedLength(after.left(head) + after.right(tail));
    return {head + fittingLength(inserted, budget), head + inserted.size()};
}

QString textToStore(const QString &editorText, const QString &loaded)
{
    // The editor shows every line break as LF; a comment whose line breaks
    // are written some other way still counts as unedited.
    if (editorText == editorForm(loaded))
        return loaded;
    return storedForm(editorText);
}

QString runItemText(qint32 run)
{
    return QString::fromUtf8(runstext::kRunItem).arg(run);
}

QString runItemText(qint32 run, const QDate &date, const QLocale &locale)
{
    return QString::fromUtf8(runstext::kRunItemWithDate).arg(run).arg(dateText(date, locale));
}

std::vector<RunItem> runItems(const TrackStore &store, const QLocale &locale)
{
    std::vector<RunItem> out;
    for (const RunSummary &r : store.runs())
        if (r.pointCount > 0)
            out.push_back({r.run, runItemText(r.run, r.date, locale)});
    return out;
}

std::vector<qint32> runNumbers(const TrackStore &store)
{
    std::vector<qint32> out;
    for (const RunSummary &r : store.runs())
        if (r.pointCount > 0)
            out.push_back(r.run);
    return out;
}

std::optional<RunChoice> chooseRun(const TrackStore &store, qint32 run)
{
    const std::optional<RunSummary> s = store.run(run);
    if (!s || s->pointCount <= 0)
        return std::nullopt;
    RunChoice c;
    c.run = run;
    c.date = s->date;
    // The earliest moment of the run is its first point's: the device
    // records points in time order.
    c.start = QTime::fromMSecsSinceStartOfDay(int(s->startLocalMs() % 86400000));
    c.comment = s->comment;
    return c;
}

QString comment(const TrackStore &store, qint32 run)
{
    const std::optional<RunChoice> c = chooseRun(store, run);
    if (!c)
        throw noSuchRunError(run, store.path());
    return c->comment;
}

bool storeComment(TrackStore &store, qint32 run, const QString &stored)
{
    if (!chooseRun(store, run))
        return false;
    return store.setComment(run, stored);
}

QString dateText(const QDate &date, const QLocale &locale)
{
    // The grid's own formatter, so that the dialog and the grid show a run's
    // date alike.
    return runtext::Formatter(locale).date(date);
}

QString timeText(const QTime &time, const QLocale &locale)
{
    // A time of day has no zone, yet the long format asks for one and Qt
    // would show "UTC": the zone field goes, with the space before it.
    const QString fmt = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const QChar c = fmt[i];
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('t')) {
            while (!out.isEmpty() && out.back().isSpace())
                out.chop(1);
            continue;
        }
        out += c;
    }
    return locale.toString(time, out.trimmed());
}

} // namespace runcomment
