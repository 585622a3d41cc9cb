#pragma once
// Run comments: the text a run carries on its first point. The dialog and
// `morvika-cli comment` both choose, read, cut and store comments here, so a
// comment saved from a script is the same as one saved in the window.
#include "store/track_point.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QTime>
#include <optional>
#include <utility>
#include <vector>

class TrackStore;

namespace runcomment
{

// A comment keeps at most this many characters (Unicode code points; a line
// break is stored as CR LF and so counts two).
inline constexpr qsizetype kMaxChars = 256;

// Every line break (CR LF, CR or LF alone) as CR LF.
QString crlfLines(const QString &text);
// The comment as it is stored: lines separated by CR LF, cut after at most
// kMaxChars characters. The cut never splits a character: neither a
// surrogate pair, nor a letter from its accent, nor CR from LF.
QString storedForm(const QString &text);
// The stored comment as an editor holds it: every line break as LF.
QString editorForm(const QString &stored);
// Characters the text takes once stored (before any cut).
qsizetype storedLength(const QString &text);
// UTF-16 length of the longest start of `text` that takes at most `budget`
// stored characters and ends between two whole characters.
qsizetype fittingLength(const QString &text, qsizetype budget);
// After an edit turned `before` into `after` and took it past the limit: the
// UTF-16 range [first, second) of `after` to remove, the end of what the
// edit inserted, so that the rest fits. Text the edit did not touch stays.
std::pair<qsizetype, qsizetype> excessOfEdit(const QString &before, const QString &after);
// What saving the editor's text stores: the loaded comment itself when the
// text is the loaded one unedited, so that choosing and saving never changes
// a comment; otherwise the text's stored form.
QString textToStore(const QString &editorText, const QString &loaded);

// "Záznam č. N".
QString runItemText(qint32 run);
// "Záznam č. N – 1. 5. 2024", the date as the grid shows it.
QString runItemText(qint32 run, const QDate &date, const QLocale &locale);

// One run of the dialog's list.
struct RunItem {
    qint32 run = 0;
    QString text; // runItemText with the date
};
// Every run that has points, in rising run number, with its date.
std::vector<RunItem> runItems(const TrackStore &store, const QLocale &locale);

// What the dialog shows for a chosen run.
struct RunChoice {
    qint32 run = 0;
    QDate date;      // datum of the run's first point
    QTime start;     // time of day at which the run started
    QString comment; // the stored text, exactly
};

// Every run that has points, in rising run number.
std::vector<qint32> runNumbers(const TrackStore &store);
// The run's date, start and comment; nothing for a run without points.
std::optional<RunChoice> chooseRun(const TrackStore &store, qint32 run);
// The run's comment; throws AppError for a run without points.
QString comment(const TrackStore &store, qint32 run);
// Stores `stored` (already in its stored form) as the comment of `run`.
// Returns false, storing nothing, when the run has no points.
bool storeComment(TrackStore &store, qint32 run, const QString &stored);

// The date in the locale's short date format, the time in its long time
// format without a time zone (a time of day has none).
QString dateText(const QDate &date, const QLocale &locale);
QString timeText(const QTime &time, const QLocale &locale);

} // namespace runcomment
