#include "store/track_store.h"

#include "base/app_error.h"
#include "store/backup_file.h"
#include "store/file_lock.h"
#include "store/geo.h"
#include "store/local_offsets.h"
#include "store/point_codec.h"
#include "store/sqlite_statement.h"
#include "store/store_texts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <future>
#include <iterator>
#include <map>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace storesql;

TrackStore::TrackStore(const QString &name, Mode mode) : m_path(absolutePath(name)), m_mode(mode)
{
    const bool readOnly = mode == Mode::ReadOnly;
    if (!readOnly)
        m_lock = std::make_unique<FileLock>(m_path);
    QFileInfo fi(m_path);
    // A reader never creates a file: a mistyped name must not read as an
    // empty history.
    if (readOnly && !fi.exists()) {
        StoreFault f;
        f.kind = StoreFault::Kind::Missing;
        f.path = displayName(m_path);
        raiseFault(f);
    }
    // An empty file can only be a creation that never got its first commit:
    // there is nothing in it to lose, so a writer sets it up like a missing
    // one. A reader has nothing to read in it.
    bool fresh = !fi.exists() || (fi.isFile() && fi.size() == 0);
    if (fi.exists() && !fi.isFile())
        fail(StoreFault::Cause::NotAFile);
    if (fresh && readOnly)
        fail(StoreFault::Cause::Empty);
    const bool makesFile = m_lock && m_lock->createdFile();
    const bool lockHeld = readOnly && rollBackForReadingIfNeeded();

    // No SQLITE_OPEN_URI: the absolute path is a file name and nothing else.
    const int flags = SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (fresh ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const StoreFault f = sqliteFault(m_path, rc, m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        raiseFault(f);
    }
    sqlite3_extended_result_codes(m_db, 0);
    // A reader meets a writer's commit, and a writer a reader, for moments.
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    try {
        if (!readOnly) {
            // SQLite then checks each page's cells as it reads the page, so
            // a write stops at a damaged page it relies on instead of
            // building on it.
            exec("PRAGMA cell_size_check = ON");
        }
        if (fresh) {
            createSchema();
            m_createdNew = true;
            m_check = CheckState::Passed; // written by us just now
            if (const std::optional<FileIdentity> id = checkrecord::identityOf(m_path))
                checkrecord::write(m_path, checkrecord::Record{*id, today()});
        } else {
            openExisting();
        }
    } catch (...) {
        // A journal that no one could roll back makes every read-only read
        // fail; the user is told what mends it instead of "read-only".
        const bool journalLeft =
            readOnly && m_db && sqlite3_extended_errcode(m_db) == SQLITE_READONLY_ROLLBACK;
        sqlite3_close(m_db);
        m_db = nullptr;
        if (makesFile)
            removeOwnFile();
        if (journalLeft) {
            StoreFault f = unusable(m_path, StoreFault::Cause::JournalLeft);
            f.other = displayName(m_path + QStringLiteral("-journal"));
            f.flag = lockHeld;
            raiseFault(f);
        }
        throw;
    }
    m_madeFile = makesFile;
    m_uncaughtAtOpen = std::uncaught_exceptions();
}

TrackStore::~TrackStore()
{
    // A command that fails before storing anything leaves no file behind
    // that it made itself: the next try starts from the same place.
    if (std::uncaught_exceptions() > m_uncaughtAtOpen)
        discardIfUnused();
    if (m_db)
        sqlite3_close(m_db);
}

void TrackStore::discardIfUnused()
{
    if (!m_madeFile || m_storedSinceOpen)
        return;
    if (m_db)
        sqlite3_close(m_db);
    m_db = nullptr;
    removeOwnFile();
    m_madeFile = false;
}

void TrackStore::removeOwnFile()
{
    for (const QString &name : {m_path, m_path + QStringLiteral("-journal")})
        ::unlink(QFile::encodeName(name).constData());
}

QString TrackStore::absolutePath(const QString &name)
{
    if (name.isEmpty())
        throw AppError(FaultKind::Usage, QString::fromUtf8(storetext::kNoFileName));
    // By hand rather than through QFileInfo, which would read a leading ':'
    // as a Qt resource.
    const QString abs = name.startsWith(u'/') ? name : QDir::currentPath() + u'/' + name;
    return QDir::cleanPath(abs);
}

bool TrackStore::rollBackForReadingIfNeeded()
{
    // A journal is left beside the file by a write that broke off (or is
    // there for the moments of a running writer's transaction, which
    // SQLite tells apart by its locks and leaves alone).
    const QFileInfo journal(m_path + QStringLiteral("-journal"));
    if (!journal.isFile() || journal.size() == 0)
        return false;
    const QString canonical = FileLock::canonicalPath(m_path);
    if (::access(QFile::encodeName(QFileInfo(canonical).absolutePath()).constData(), W_OK) != 0)
        return false; // no lock file can be made, and no journal deleted
    try {
        // Under the writer's lock no Morvika writes the file, so the
        // rollback SQLite does at the first read of a read-write connection
        // is the only change, and it puts back the last commit.
        FileLock lock(m_path);
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, kBusyWaitMs);
            sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
        }
        sqlite3_close(db); // whatever failed, the read-only open says it
    } catch (const StoreError &e) {
        return e.fault().kind == StoreFault::Kind::InUse;
    }
    return false;
}

void TrackStore::refuseUnsafeWrite() const
{
    if (m_mode == Mode::ReadOnly)
        fail(StoreFault::Cause::OpenedReadOnly);
    struct stat st {
    };
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && st.st_nlink > 1) {
        StoreFault f = unusable(m_path, StoreFault::Cause::HardLinked);
        f.number = qint64(st.st_nlink);
        raiseFault(f);
    }
    // SQLite opens a file it may not write read-only without a word; the
    // write would fail only after the backup was made.
    if (m_db && sqlite3_db_readonly(m_db, "main") == 1)
        fail(StoreFault::Cause::FileReadOnly);
    const QString folder = QFileInfo(FileLock::canonicalPath(m_path)).absolutePath();
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0) {
        StoreFault f = unusable(m_path, StoreFault::Cause::FolderReadOnly);
        f.other = displayName(folder);
        raiseFault(f);
    }
}

void TrackStore::fail(StoreFault::Cause cause) const
{
    raiseFault(unusable(m_path, cause));
}

void TrackStore::exec(const char *sql) const
{
    char *err = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        raiseFault(sqliteFault(m_path, rc, m_db));
}

void TrackStore::createSchema()
{
    Transaction tx(m_db, m_path);
    exec("CREATE TABLE track_points ("
         " ID INTEGER PRIMARY KEY,"
         " ID_beh INTEGER NOT NULL,"
         " datum TEXT NOT NULL,"
         " cas TEXT NOT NULL,"
         " z_sirka REAL NOT NULL,"
         " z_delka REAL NOT NULL,"
         " n_vyska REAL NOT NULL,"
         " rychlost REAL NOT NULL,"
         " tep INTEGER NOT NULL,"
         " komentar TEXT NOT NULL DEFAULT '',"
         " utc_offset INTEGER NOT NULL DEFAULT 0)");
    exec("CREATE INDEX track_points_beh ON track_points (ID_beh, ID)");
    // summary: first point's ID, its date (Julian day), earliest and
    // latest instant (ms), point count, then speed sum, lowest and
    // highest altitude, route length (km) and the last point's latitude
    // and longitude, and the earliest point's offset from UTC (s), each 8
    // bytes little-endian.
    // figures: what the layers above compute from a run's points, or NULL
    // (see setFiguresMaker).
    exec("CREATE TABLE runs ("
         " ID_beh INTEGER PRIMARY KEY,"
         " komentar TEXT NOT NULL DEFAULT '',"
         " summary BLOB NOT NULL,"
         " figures BLOB)");
    createZoneSets();
    createEditTables();
    createEditMoves();
    createWatchTables();
    exec(QByteArray("PRAGMA application_id = " + QByteArray::number(kApplicationId)).constData());
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kFormatVersion)).constData());
    tx.commit();
    m_version = kFormatVersion;
}

void TrackStore::openExisting()
{
    // Only reads here: a file we refuse must stay exactly as it was. The
    // header is read through SQLite's own descriptor: opening and closing
    // one of ours would drop every POSIX lock this process holds on the
    // file, SQLite's included (another connection's, a writer's in the
    // window while its check runs here).
    QByteArray header(100, '\0');
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods || file->pMethods->xRead(file, header.data(), int(header.size()), 0) != SQLITE_OK)
        header.clear();
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        fail(StoreFault::Cause::NotOurDatabase);

    // A file cut short still has a valid first page; its header tells how
    // many pages there should be.
    auto be32 = [&](int off) {
        return (quint32(quint8(header[off])) << 24) | (quint32(quint8(header[off + 1])) << 16) |
               (quint32(quint8(header[off + 2])) << 8) | quint32(quint8(header[off + 3]));
    };
    quint32 pageSize = (quint32(quint8(header[16])) << 8) | quint8(header[17]);
    if (pageSize == 1)
        pageSize = 65536;
    const quint32 pages = be32(28);
    const bool sizeValid = be32(24) == be32(92) && pages > 0;
    if (sizeValid && QFileInfo(m_path).size() < qint64(pageSize) * pages &&
        !QFileInfo::exists(m_path + QStringLiteral("-journal")))
        fail(StoreFault::Cause::Truncated);

    int appId = 0, version = 0;
    {
        Stmt s(m_db, "PRAGMA application_id", m_path);
        if (s.step())
            appId = int(s.i64(0));
    }
    if (appId != kApplicationId)
        fail(StoreFault::Cause::OtherProgram);
    {
        Stmt s(m_db, "PRAGMA user_version", m_path);
        if (s.step())
            version = int(s.i64(0));
    }
    if (version > kFormatVersion) {
        StoreFault f = unusable(m_path, StoreFault::Cause::NewerFormat);
        f.number = version;
        f.limit = kFormatVersion;
        raiseFault(f);
    }
    if (version < kOldestFormatVersion) {
        StoreFault f = unusable(m_path, StoreFault::Cause::UnknownFormat);
        f.number = version;
        raiseFault(f);
    }
    m_version = version;

    Stmt check(m_db,
               "SELECT (SELECT count(*) FROM sqlite_schema WHERE name IN "
               "('track_points','runs','track_points_beh')),"
               " (SELECT count(*) FROM sqlite_schema WHERE name = 'zone_sets')",
               m_path);
    if (!check.step() || check.i64(0) != 3 || (version >= 2 && check.i64(1) != 1))
        fail(StoreFault::Cause::MissingTables);
}

std::vector<RunSummary> TrackStore::runs() const
{
    std::vector<RunSummary> out;
    if (!m_db)
        return out;
    Stmt s(m_db, runQuery(" ORDER BY ID_beh").constData(), m_path);
    while (s.step())
        out.push_back(readRun(s, m_path));
    return out;
}

void TrackStore::forEachRunWithFigures(
    const std::function<void(const RunSummary &, QByteArrayView figures)> &fn) const
{
    if (!m_db)
        return;
    if (m_version < 2) { // the figures came with format 2
        for (const RunSummary &r : runs())
            fn(r, {});
        return;
    }
    Stmt s(m_db, runQuery(" ORDER BY ID_beh", ", figures").constData(), m_path);
    while (s.step())
        fn(readRun(s, m_path), s.isNull(4) ? QByteArrayView() : s.bytes(4));
}

std::vector<TrackStore::RunWithFigures> TrackStore::runsWithFigures() const
{
    std::vector<RunWithFigures> out;
    forEachRunWithFigures([&](const RunSummary &r, QByteArrayView figures) {
        out.push_back({r, figures.toByteArray()});
    });
    return out;
}

void TrackStore::setFiguresMaker(FiguresMaker make)
{
    m_figuresMaker = std::move(make);
}

bool TrackStore::keepFigures(const std::vector<std::pair<qint32, QByteArray>> &figures) noexcept
{
    if (figures.empty() || !m_db || m_mode == Mode::ReadOnly || m_version < 2)
        return false;
    try {
        beforeWrite();
        Transaction tx(m_db, m_path);
        {
            Stmt s(m_db, "UPDATE runs SET figures = ? WHERE ID_beh = ?", m_path);
            for (const auto &[run, bytes] : figures) {
                s.bindBlob(1, bytes).bind(2, qint64(run));
                s.run();
            }
        }
        tx.commit();
        noteOwnCommit(false); // only a cache: nothing the user stored
        return true;
    } catch (const std::exception &) {
        return false; // the figures are measured again next time
    }
}

std::optional<RunSummary> TrackStore::run(qint32 run) const
{
    if (!m_db)
        return std::nullopt;
    Stmt s(m_db, runQuery(" WHERE ID_beh = ?").constData(), m_path);
    s.bind(1, qint64(run));
    if (!s.step())
        return std::nullopt;
    return readRun(s, m_path);
}

qint64 TrackStore::runCount() const
{
    if (!m_db)
        return 0;
    Stmt s(m_db, "SELECT count(*) FROM runs", m_path);
    return s.step() ? s.i64(0) : 0;
}

qint64 TrackStore::pointCount() const
{
    qint64 n = 0;
    for (const RunSummary &r : runs())
        n += r.pointCount;
    return n;
}

QByteArray TrackStore::runQuery(const char *rest, const char *more) const
{
    // Before format 4 every run was a run.
    return QByteArray("SELECT ID_beh, komentar, summary, ") + (m_version >= 4 ? "sport" : "0") + more +
           " FROM runs" + rest;
}

TrackStore::NumberingBase TrackStore::numberingBase() const
{
    NumberingBase b;
    if (!m_db)
        return b;
    Stmt s(m_db, "SELECT (SELECT max(ID) FROM track_points), (SELECT max(ID_beh) FROM track_points)", m_path);
    if (s.step()) {
        b.lastId = s.isNull(0) ? 0 : s.i64(0);
        b.lastRun = s.isNull(1) ? 0 : s.i64(1);
    }
    // Numbers of runs and points that edits removed stay used.
    if (m_version >= 4) {
        Stmt h(m_db, "SELECT what, highest FROM numbering", m_path);
        while (h.step()) {
            qint64 &last = h.text(0) == QLatin1String("run") ? b.lastRun : b.lastId;
            last = std::max(last, h.i64(1));
        }
    }
    return b;
}

void TrackStore::addToSummary(RunSummary &r, const TrackPoint &p, std::optional<geo::Route> &route)
{
    if (r.pointCount == 0) {
        r.firstId = p.id;
        r.date = p.date;
        r.minStampMs = r.maxStampMs = p.instantMs();
        r.startOffsetS = p.utcOffsetS;
        r.altMin = r.altMax = p.alt;
        r.lastLat = p.lat;
        r.lastLon = p.lon;
    }
    const qint64 st = p.instantMs();
    if (st < r.minStampMs)
        r.startOffsetS = p.utcOffsetS;
    r.minStampMs = std::min(r.minStampMs, st);
    r.maxStampMs = std::max(r.maxStampMs, st);
    r.speedSum += p.speed;
    r.altMin = std::min(r.altMin, p.alt);
    r.altMax = std::max(r.altMax, p.alt);
    if (r.pointCount > 0) {
        if (!route)
            route.emplace(r.routeKm, r.lastLat, r.lastLon);
        route->add(p.lat, p.lon);
        r.routeKm = route->km();
    }
    r.lastLat = p.lat;
    r.lastLon = p.lon;
    ++r.pointCount;
}

std::vector<qint32> TrackStore::appendPoints(const std::vector<TrackPoint> &points)
{
    if (points.empty())
        return {};
    beforeWrite();
    const qint64 maxId = numberingBase().lastId;
    Transaction tx(m_db, m_path);
    std::map<qint32, RunSummary> touched;
    std::map<qint32, bool> isNew;
    std::map<qint32, std::optional<geo::Route>> routes;
    {
        Stmt ins(
            m_db,
            "INSERT INTO track_points (ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep, "
            "utc_offset) VALUES (?,?,?,?,?,?,?,?,?,?)",
            m_path);
        qint64 prevId = maxId;
        char date[kDateTextMax], time[kDateTextMax];
        for (const TrackPoint &p : points) {
            if (p.id <= prevId || !p.date.isValid() || !p.time.isValid())
                throw std::invalid_argument(
                    "appendPoints: points must be valid and numbered after the table");
            prevId = p.id;
            ins.bind(1, qint64(p.id))
                .bind(2, qint64(p.run))
                .bindText(3, QByteArrayView(date, writeDate(p.date, date)))
                .bindText(4, QByteArrayView(time, writeTime(p.time, time)));
            ins.bind(5, p.lat).bind(6, p.lon).bind(7, p.alt).bind(8, p.speed).bind(9, qint64(p.hr));
            ins.bind(10, qint64(p.utcOffsetS));
            ins.run();

            auto it = touched.find(p.run);
            if (it == touched.end()) {
                std::optional<RunSummary> old = run(p.run);
                isNew[p.run] = !old;
                RunSummary fresh;
                fresh.run = p.run;
                it = touched.emplace(p.run, old ? *old : fresh).first;
            }
            // One route per run for the whole batch: each point's latitude
            // then goes through the trigonometry once.
            addToSummary(it->second, p, routes[p.run]);
        }

        // Inside a batch the figures wait for its commit (storeDueFigures):
        // an importer hands a long run over in pieces, and measuring it
        // again at every piece would read the run once per piece.
        const bool measureNow = m_figuresMaker && !m_inBatch;
        if (m_figuresMaker && m_inBatch)
            for (const auto &kv : touched)
                m_figuresDue.insert(kv.first);
        // A new run's points are all in this download; a run that goes on
        // is read back whole, the new points included.
        std::map<qint32, std::vector<TrackPoint>> newRunPoints;
        if (measureNow)
            for (const TrackPoint &p : points)
                if (isNew[p.run])
                    newRunPoints[p.run].push_back(p);
        // The row is written whole: a run that goes on keeps the sport the
        // file gave it or the user chose.
        Stmt up(m_db,
                "INSERT OR REPLACE INTO runs (ID_beh, komentar, summary, figures, sport) VALUES (?,?,?,?,?)",
                m_path);
        for (const auto &[num, r] : touched) {
            up.bind(1, qint64(r.run)).bind(2, r.comment.toUtf8()).bindBlob(3, packSummary(r));
            up.bind(5, qint64(int(r.sport)));
            if (measureNow) {
                const std::vector<TrackPoint> runPoints =
                    isNew[num] ? std::move(newRunPoints[num]) : this->points(num);
                up.bindBlob(4, m_figuresMaker(runPoints, r.sport));
            } else {
                up.bindNull(4);
            }
            up.run();
        }
    }
    tx.commit();
    noteOwnCommit();
    std::vector<qint32> changed;
    for (const auto &kv : touched)
        changed.push_back(kv.first);
    return changed;
}

std::optional<TrackPoint> TrackStore::point(qint32 id) const
{
    if (!m_db)
        return std::nullopt;
    Stmt s(m_db, pointQuery("WHERE ID = ?").constData(), m_path);
    s.bind(1, qint64(id));
    if (!s.step())
        return std::nullopt;
    TrackPoint p = readPoint(s);
    if (s.isNull(10))
        p.utcOffsetS = LocalOffsets().offsetAt(stampMs(p.date, p.time));
    return p;
}

TrackStore::Batch::Batch(TrackStore &store) : m_store(store)
{
    store.beforeWrite();
    store.exec("BEGIN IMMEDIATE");
    store.m_inBatch = true;
    store.m_figuresDue.clear();
}

TrackStore::Batch::~Batch()
{
    m_store.m_inBatch = false;
    m_store.m_figuresDue.clear();
    if (!m_done)
        sqlite3_exec(m_store.m_db, "ROLLBACK", nullptr, nullptr,
                     nullptr); // a failure here has no one to tell
}

void TrackStore::Batch::commit()
{
    m_store.storeDueFigures();
    m_store.exec("COMMIT");
    m_done = true;
    m_store.m_inBatch = false;
    // What the batch stored was noted by each write in it; an empty batch
    // stores nothing, and a file made for it is still unused.
    m_store.noteOwnCommit(false);
}

void TrackStore::storeDueFigures()
{
    if (!m_figuresMaker)
        m_figuresDue.clear(); // measured when next read
    if (m_figuresDue.empty())
        return;
    Stmt up(m_db, "UPDATE runs SET figures = ? WHERE ID_beh = ?", m_path);
    for (qint32 num : m_figuresDue) {
        // Read once, whole: the climb's smoothing is chosen from the jitter
        // of the entire run, so its figures cannot be summed piece by piece.
        const std::optional<RunSummary> summary = run(num);
        if (!summary)
            continue; // undone since (a duplicate the batch forgot)
        std::vector<TrackPoint> runPoints;
        // Sized once: grown by doubling, a long run would briefly take
        // twice its room.
        runPoints.reserve(size_t(summary->pointCount));
        forEachPoint(num, [&](const TrackPoint &p) { runPoints.push_back(p); });
        // The importer names the sport of a run it stores before the
        // batch commits, so the figures are of that sport.
        up.bindBlob(1, m_figuresMaker(runPoints, summary->sport)).bind(2, qint64(num));
        up.run();
    }
    m_figuresDue.clear();
}

void TrackStore::Batch::mark()
{
    if (m_marked)
        m_store.exec("RELEASE batch_mark");
    m_store.exec("SAVEPOINT batch_mark");
    m_marked = true;
}

void TrackStore::Batch::undoToMark()
{
    if (m_marked)
        m_store.exec("ROLLBACK TO batch_mark");
}

std::vector<TrackPoint> TrackStore::points(qint32 run) const
{
    std::vector<TrackPoint> out;
    if (!m_db)
        return out;
    const std::optional<RunSummary> summary = this->run(run);
    if (!summary)
        return out; // none to show, or a deleted run's that the history keeps
    // Sized once: grown by doubling, a long run would be copied some twenty
    // times over on the way.
    out.reserve(size_t(summary->pointCount));
    // forEachPoint's loop, with each point moved into place: a long run is
    // read before most edits, and a copy of each point is a fifth of that.
    const RunRange range = runRange(run);
    Stmt s(m_db, pointQuery(range.where()) + " ORDER BY ID", m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    std::optional<LocalOffsets> offsets;
    while (s.step()) {
        TrackPoint &p = out.emplace_back(readPoint(s));
        if (s.isNull(10)) {
            if (!offsets)
                offsets.emplace();
            p.utcOffsetS = offsets->next(p.run, p.date, p.time);
        }
    }
    return out;
}

const char *TrackStore::offsetColumn() const
{
    return m_version >= 3 ? "utc_offset" : "NULL";
}

QByteArray TrackStore::pointQuery(const char *where) const
{
    return QByteArray("SELECT ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep, komentar, ") +
           offsetColumn() + " FROM track_points " + where;
}

TrackStore::RunRange TrackStore::runRange(qint32 run) const
{
    RunRange out;
    Stmt span(m_db,
              "SELECT (SELECT min(ID) FROM track_points WHERE ID_beh = ?1),"
              " (SELECT max(ID) FROM track_points WHERE ID_beh = ?1)",
              m_path);
    span.bind(1, qint64(run));
    if (!span.step() || span.isNull(0))
        return out; // no points: first > last finds none
    // Only a run with a runs row has points to show: the points of a
    // deleted run stay where they were while its edit can be undone.
    out.first = span.i64(0);
    out.last = span.i64(1);
    // A run's points nearly always lie as one stretch of numbers: reading
    // along the table then costs a third of looking each one up through the
    // index. Points of another run in between are skipped by their number;
    // when they would be most of the stretch, the index is cheaper.
    const std::optional<RunSummary> summary = this->run(run);
    if (!summary)
        return RunRange{}; // a deleted run whose points the history keeps
    out.stretch = out.last - out.first < 2 * qint64(summary->pointCount);
    return out;
}

void TrackStore::forEachPoint(qint32 run, const std::function<void(const TrackPoint &)> &fn) const
{
    if (!m_db)
        return;
    const RunRange range = runRange(run);
    Stmt s(m_db, pointQuery(range.where()) + " ORDER BY ID", m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    std::optional<LocalOffsets> offsets;
    while (s.step()) {
        TrackPoint p = readPoint(s);
        if (s.isNull(10)) {
            if (!offsets)
                offsets.emplace();
            p.utcOffsetS = offsets->next(p.run, p.date, p.time);
        }
        fn(p);
    }
}

namespace
{

// The date, time and offset columns of a run's points in rising ID as one
// instant (TrackPoint::instantMs). A run has one or two dates, so each is
// parsed once. A file from before the offsets were kept has none (NULL):
// the zone's rules give them, as the move to the current format would.
class StampReader
{
  public:
    qint64 read(const Stmt &s, int first)
    {
        const QByteArrayView date = s.bytes(first);
        if (date != m_lastDate) {
            m_lastDate = date.toByteArray();
            const QDate day = parseDate(date);
            m_dayMs = day.isValid() ? stampMs(day, QTime()) : 0;
        }
        const QTime t = parseTime(s.bytes(first + 1));
        const qint64 local = m_dayMs + (t.isValid() ? t.msecsSinceStartOfDay() : 0);
        qint64 offset = 0;
        if (!s.isNull(first + 2)) {
            offset = s.i64(first + 2);
        } else {
            if (!m_offsets)
                m_offsets.emplace();
            offset = m_offsets->offsetAt(local, local < m_latestLocal);
            m_latestLocal = std::max(m_latestLocal, local);
        }
        return local - offset * 1000;
    }

  private:
    QByteArray m_lastDate;
    qint64 m_dayMs = 0;
    std::optional<LocalOffsets> m_offsets;
    qint64 m_latestLocal = std::numeric_limits<qint64>::min();
};

} // namespace

void TrackStore::forEachSpeed(qint32 run, const std::function<void(qint64, double)> &fn) const
{
    if (!m_db)
        return;
    const RunRange range = runRange(run);
    Stmt s(m_db,
           QByteArray("SELECT datum, cas, ") + offsetColumn() + ", rychlost FROM track_points " +
               range.where() + " ORDER BY ID",
           m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    StampReader stamps;
    while (s.step())
        fn(stamps.read(s, 0), s.dbl(3));
}

void TrackStore::forEachSample(qint32 run, const std::function<void(const Sample &)> &fn) const
{
    if (!m_db)
        return;
    const RunRange range = runRange(run);
    Stmt s(m_db,
           QByteArray("SELECT datum, cas, ") + offsetColumn() +
               ", z_sirka, z_delka, n_vyska, rychlost, tep FROM " + "track_points " + range.where() +
               " ORDER BY ID",
           m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    StampReader stamps;
    Sample out;
    while (s.step()) {
        out.stampMs = stamps.read(s, 0);
        out.lat = s.dbl(3);
        out.lon = s.dbl(4);
        out.alt = s.dbl(5);
        out.speed = s.dbl(6);
        out.hr = qint32(s.i64(7));
        fn(out);
    }
}

TrackStore::RunPeaks TrackStore::runPeaks(qint32 run) const
{
    RunPeaks out;
    if (!m_db)
        return out;
    const RunRange range = runRange(run);
    Stmt s(m_db,
           QByteArray("SELECT max(rychlost), sum(h), count(h), max(h) FROM (SELECT rychlost, "
                      "CASE WHEN tep BETWEEN 1 AND 255 THEN tep END AS h FROM track_points ") +
               range.where() + ")",
           m_path);
    s.bind(1, qint64(run)).bind(2, range.first).bind(3, range.last);
    if (s.step()) {
        out.maxSpeed = std::max(0.0, s.dbl(0));
        out.hrSum = s.i64(1);
        out.hrCount = s.i64(2);
        out.hrMax = qint32(s.i64(3));
    }
    return out;
}

bool TrackStore::setComment(qint32 run, const QString &text)
{
    std::optional<RunSummary> r = this->run(run);
    if (!r)
        return false;
    if (r->comment == text)
        return true; // nothing changes, nothing is written
    beforeWrite();
    const QByteArray utf8 = text.toUtf8();
    Transaction tx(m_db, m_path);
    {
        Stmt p(m_db, "UPDATE track_points SET komentar = ? WHERE ID = ?", m_path);
        p.bind(1, utf8).bind(2, qint64(r->firstId));
        p.run();
        Stmt s(m_db, "UPDATE runs SET komentar = ? WHERE ID_beh = ?", m_path);
        s.bind(1, utf8).bind(2, qint64(run));
        s.run();
    }
    tx.commit();
    noteOwnCommit();
    return true;
}

void TrackStore::beforeWrite()
{
    // Nothing is created (a backup, a copy) for a write that is refused.
    refuseUnsafeWrite();
    if (m_check == CheckState::Failed)
        raiseFault(checkFailure());
    // Inside a batch the file may hold pages of the open transaction already;
    // its identity is the one taken when the batch began.
    const bool outside = sqlite3_get_autocommit(m_db);
    if (outside)
        m_beforeWrite = checkrecord::identityOf(m_path);
    // The check comes before the day's backup, so that the backup is of a
    // file that passed it, and before the migration or any other change.
    if (m_check == CheckState::Unchecked)
        acceptCheck(checkForWriting());
    if (m_check == CheckState::Failed)
        raiseFault(checkFailure());
    // Inside a batch the backup was made when the batch began; one taken now
    // would hold half of it.
    if (outside)
        backupIfDue();
    if (m_version < kFormatVersion)
        migrate();
}

void TrackStore::noteOwnCommit(bool stored)
{
    if (stored)
        m_storedSinceOpen = true;
    if (!m_db || !sqlite3_get_autocommit(m_db))
        return; // a part of a batch: the batch's commit is the one
    const std::optional<FileIdentity> before = std::exchange(m_beforeWrite, std::nullopt);
    const std::optional<FileIdentity> now = checkrecord::identityOf(m_path);
    if (!now)
        return;
    // The record follows only a file it named right before this write: a
    // change made by something else in between still calls for the full
    // check at the next open.
    const std::optional<checkrecord::Record> record = checkrecord::read(m_path);
    if (!before || !record || record->file != *before)
        return;
    checkrecord::Record next = *record;
    next.file = *now;
    checkrecord::write(m_path, next);
    // The next write of this store starts from the file as it is now.
    m_beforeWrite = now;
}

static StoreFault noSuchRun(qint64 run, const QString &path)
{
    StoreFault f;
    f.kind = StoreFault::Kind::NoSuchRun;
    f.path = path;
    f.number = run;
    return f;
}

QString noSuchRunText(qint64 run, const QString &path)
{
    return storetext::faultText(noSuchRun(run, path));
}

AppError noSuchRunError(qint64 run, const QString &path)
{
    return AppError(FaultKind::Store, noSuchRunText(run, path));
}

QString noSuchEditText(qint64 edit)
{
    return QString::fromUtf8(storetext::kNoSuchEdit).arg(edit);
}

QString editBlockedText(qint64 edit, qint64 later)
{
    return QString::fromUtf8(storetext::kEditBlocked).arg(edit).arg(later);
}
