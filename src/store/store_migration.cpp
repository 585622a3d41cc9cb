// The move of a file of an older format to the current one at its first
// write: a byte-for-byte copy <file>.v<old>.bak first (or, when that name is
// taken by something else, <file>.v<old>.<n>.bak), then the change in one
// transaction.
#include "store/track_store.h"

#include "store/local_offsets.h"
#include "store/point_codec.h"
#include "store/sqlite_statement.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace storesql;

namespace
{

// The data file as SQLite reads it. Through SQLite's own descriptor: one of
// ours, closed again, would drop every POSIX lock this process holds on the
// file, SQLite's read lock of the copy included.
struct DataFile {
    sqlite3_file *file = nullptr;
    sqlite3_int64 size = 0;
    bool read(void *into, int bytes, sqlite3_int64 offset) const
    {
        return file->pMethods->xRead(file, into, bytes, offset) == SQLITE_OK;
    }
};

constexpr int kChunk = 1 << 20;

// The system's words for errno `err`; never a shrug.
QString systemReason(int err)
{
    return qt_error_string(err != 0 ? err : EIO);
}

// Whether `path`, found to be `st`, is a regular file of exactly the data
// file's bytes. (The caller has made sure it is not the data file itself
// under another name, which must not be opened here.)
bool holdsTheSameBytes(const DataFile &data, const QString &path, const struct stat &st)
{
    if (!S_ISREG(st.st_mode) || st.st_size != data.size)
        return false;
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly))
        return false;
    QByteArray mine(kChunk, Qt::Uninitialized);
    for (sqlite3_int64 off = 0; off < data.size; off += kChunk) {
        const int n = int(std::min<sqlite3_int64>(kChunk, data.size - off));
        const QByteArray theirs = other.read(n);
        if (theirs.size() != n || !data.read(mine.data(), n, off) ||
            std::memcmp(mine.constData(), theirs.constData(), size_t(n)) != 0)
            return false;
    }
    return true;
}

// Copies the data file to `target` through a temporary name, synced before
// the rename; returns the reason when it could not.
QString copyFile(const DataFile &data, const QString &target)
{
    const QByteArray tmp = QFile::encodeName(target + QStringLiteral(".tmp"));
    ::unlink(tmp.constData()); // a leftover of a crash
    const int out = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    if (out < 0)
        return systemReason(errno);
    int err = 0;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (sqlite3_int64 off = 0; off < data.size && err == 0; off += kChunk) {
        const int n = int(std::min<sqlite3_int64>(kChunk, data.size - off));
        if (!data.read(chunk.data(), n, off)) {
            err = EIO;
            break;
        }
        for (int done = 0; done < n;) {
            const ssize_t w = ::write(out, chunk.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                err = w < 0 ? errno : ENOSPC;
                break;
            }
            done += int(w);
        }
    }
    if (err == 0 && ::fsync(out) != 0)
        err = errno;
    if (::close(out) != 0 && err == 0)
        err = errno;
    if (err == 0 && ::rename(tmp.constData(), QFile::encodeName(target).constData()) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(tmp.constData());
        return systemReason(err);
    }
    return {};
}

} // namespace

QString TrackStore::migrationBackupPath(int version, int n) const
{
    return n == 0 ? m_path + QStringLiteral(".v%1.bak").arg(version)
                  : m_path + QStringLiteral(".v%1.%2.bak").arg(version).arg(n);
}

void TrackStore::migrate()
{
    const int from = m_version;
    // The copy comes first and is made only once: a migration that did not
    // reach its commit leaves the file in its old format, and the next try
    // keeps the copy of that same file.
    copyForMigration(migrationBackupPath(from));

    Transaction tx(m_db, m_path);
    if (from < 2) {
        createZoneSets();
        // Left NULL: the overview measures such runs from their points.
        exec("ALTER TABLE runs ADD COLUMN figures BLOB");
    }
    if (from < 3)
        addUtcOffsets();
    if (from < 4)
        createEditTables();
    if (from < 5)
        createEditMoves();
    if (from >= 2 && from < 6)
        addZoneSetSex(); // a file before 2 got the table with it above
    if (from < 7)
        createWatchTables();
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kFormatVersion)).constData());
    if (m_beforeMigrationCommit)
        m_beforeMigrationCommit();
    tx.commit();
    noteOwnCommit();
    m_version = kFormatVersion;
}

void TrackStore::copyForMigration(const QString &target)
{
    // A read transaction holds SQLite's shared lock for the copy, so no
    // other connection commits into the file while its bytes are read, and
    // a hot journal left by a crash has been rolled back before.
    exec("BEGIN");
    QString made, reason;
    bool noName = false;
    try {
        Stmt s(m_db, "SELECT count(*) FROM sqlite_schema", m_path);
        s.step();
        DataFile data;
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &data.file) != SQLITE_OK ||
            !data.file || !data.file->pMethods ||
            data.file->pMethods->xFileSize(data.file, &data.size) != SQLITE_OK)
            raiseFault(sqliteFault(m_path, SQLITE_IOERR, m_db));
        struct stat dataStat {
        };
        const bool dataKnown = ::stat(QFile::encodeName(m_path).constData(), &dataStat) == 0;
        // The copy is made once: a migration that did not reach its commit
        // leaves the file as it was, and the next try finds its copy. Any
        // other thing under the name (an empty file, a folder, the copy of
        // an earlier file of that format) is left alone, and the copy takes
        // the next free name.
        noName = true;
        for (int n = 0; n < kMigrationCopyNames && noName; ++n) {
            const QString name = n == 0 ? target : target.chopped(4) + QStringLiteral(".%1.bak").arg(n);
            struct stat st {
            };
            if (::lstat(QFile::encodeName(name).constData(), &st) != 0) {
                noName = false;
                made = name;
                reason = errno == ENOENT ? copyFile(data, name) : systemReason(errno);
            } else if (!(dataKnown && st.st_dev == dataStat.st_dev && st.st_ino == dataStat.st_ino) &&
                       holdsTheSameBytes(data, name, st)) {
                noName = false; // this very copy, from a try that broke off
            }
        }
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec("COMMIT");
    if (noName) {
        StoreFault f = unusable(m_path, StoreFault::Cause::MigrationNoName);
        f.other = displayName(target.chopped(4) + QStringLiteral(".%1.bak").arg(kMigrationCopyNames - 1));
        raiseFault(f);
    }
    if (!reason.isEmpty()) {
        StoreFault f = unusable(m_path, StoreFault::Cause::MigrationCopy);
        f.other = displayName(made);
        f.system = reason;
        raiseFault(f);
    }
    if (made.isEmpty())
        return;
    const int dir =
        ::open(QFile::encodeName(QFileInfo(made).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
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
