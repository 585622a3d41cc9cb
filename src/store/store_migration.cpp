// The move of a file of an older format to the current one at its first
// write: a byte-for-byte copy <file>.v<old>.bak first, then the change in
// one transaction.
#include "store/track_store.h"

#include "store/local_offsets.h"
#include "store/point_codec.h"
#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <unistd.h>

using namespace storesql;

namespace
{

// Copies the file at `path` to `target` through a temporary name, synced
// before the rename; returns the reason when it could not. The caller holds
// a read transaction on `db`.
QString copyFile(sqlite3 *db, const QString &path, const QString &target)
{
    // Reading a page takes SQLite's shared lock (and rolls back a journal
    // left by a crash) before a byte of the file is copied.
    Stmt s(db, "SELECT count(*) FROM sqlite_schema", path);
    s.step();
    QString reason;
    const QString tmp = target + QStringLiteral(".tmp");
    QFile::remove(tmp); // a leftover of a crash
    QFile in(path);
    QFile out(tmp);
    if (!in.open(QIODevice::ReadOnly))
        reason = in.errorString();
    else if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        reason = out.errorString();
    while (reason.isEmpty()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty()) {
            if (in.error() != QFileDevice::NoError)
                reason = in.errorString();
            break;
        }
        if (out.write(chunk) != chunk.size())
            reason = out.errorString();
    }
    if (reason.isEmpty() && (!out.flush() || ::fsync(out.handle()) != 0))
        reason = out.errorString().isEmpty() ? qt_error_string(errno) : out.errorString();
    out.close();
    if (reason.isEmpty() &&
        ::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty())
        QFile::remove(tmp);
    return reason;
}

} // namespace

QString TrackStore::migrationBackupPath(int version) const
{
    return m_path + QStringLiteral(".v%1.bak").arg(version);
}

void TrackStore::migrate()
{
    const int from = m_version;
    // The copy comes first and is made only once: a migration that did not
    // reach its commit leaves the file in its old format, and the next try
    // keeps the copy of that same file.
    const QString copy = migrationBackupPath(from);
    if (!QFileInfo::exists(copy))
        copyForMigration(copy);

    Transaction tx(m_db, m_path);
    if (from < 2) {
        createZoneSets();
        // Left NULL: the overview measures such runs from their points.
        exec("ALTER TABLE runs ADD COLUMN figures BLOB");
    }
    if (from < 3)
        addUtcOffsets();
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kFormatVersion)).constData());
    if (m_beforeMigrationCommit)
        m_beforeMigrationCommit();
    tx.commit();
    m_version = kFormatVersion;
}

void TrackStore::copyForMigration(const QString &target)
{
    // A read transaction holds SQLite's shared lock for the copy, so no
    // other connection commits into the file while its bytes are read, and
    // a hot journal left by a crash has been rolled back before.
    exec("BEGIN");
    QString reason;
    try {
        reason = copyFile(m_db, m_path, target);
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec("COMMIT");
    if (!reason.isEmpty()) {
        StoreFault f = unusable(m_path, StoreFault::Cause::MigrationCopy);
        f.other = displayName(target);
        f.system = reason;
        raiseFault(f);
    }
    const int dir =
        ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void TrackStore::addUtcOffsets()
{
    exec("ALTER TABLE track_points ADD COLUMN utc_offset INTEGER NOT NULL DEFAULT 0");
    // The points only ever had local time: the zone's rules give each its
    // offset, the hour repeated in autumn told apart by the order of a run's
    // points. A run's points of one offset are almost always one stretch of
    // numbers, so a run costs an update or two, not one per point.
    struct Stretch {
        qint32 run, fromId, toId, offset;
    };
    struct Span {
        qint64 min = std::numeric_limits<qint64>::max(), max = std::numeric_limits<qint64>::min();
        qint32 startOffset = 0;
    };
    std::vector<Stretch> stretches;
    std::map<qint32, Span> spans;
    {
        LocalOffsets offsets;
        Stmt s(m_db, "SELECT ID_beh, ID, datum, cas FROM track_points ORDER BY ID_beh, ID", m_path);
        Span *span = nullptr;
        qint32 spanRun = 0;
        while (s.step()) {
            const qint32 run = qint32(s.i64(0)), id = qint32(s.i64(1));
            const QDate date = parseDate(s.bytes(2));
            const QTime time = parseTime(s.bytes(3));
            const qint32 offset = offsets.next(run, date, time);
            if (!stretches.empty() && stretches.back().run == run && stretches.back().offset == offset)
                stretches.back().toId = id;
            else
                stretches.push_back({run, id, id, offset});
            if (!span || spanRun != run) {
                span = &spans[run];
                spanRun = run;
            }
            const qint64 instant = stampMs(date, time) - qint64(offset) * 1000;
            if (instant < span->min) {
                span->min = instant;
                span->startOffset = offset;
            }
            span->max = std::max(span->max, instant);
        }
    }
    {
        Stmt up(m_db, "UPDATE track_points SET utc_offset = ? WHERE ID_beh = ? AND ID BETWEEN ? AND ?",
                m_path);
        for (const Stretch &st : stretches) {
            if (st.offset == 0)
                continue;
            up.bind(1, qint64(st.offset))
                .bind(2, qint64(st.run))
                .bind(3, qint64(st.fromId))
                .bind(4, qint64(st.toId));
            up.run();
        }
    }
    // The summaries' times become instants; the figures were measured on
    // local time and are measured again when next needed.
    std::vector<RunSummary> summaries = runs();
    Stmt up(m_db, "UPDATE runs SET summary = ?, figures = NULL WHERE ID_beh = ?", m_path);
    for (RunSummary &r : summaries) {
        const auto it = spans.find(r.run);
        if (it != spans.end()) {
            r.minStampMs = it->second.min;
            r.maxStampMs = it->second.max;
            r.startOffsetS = it->second.startOffset;
        }
        up.bindBlob(1, packSummary(r)).bind(2, qint64(r.run));
        up.run();
    }
}
