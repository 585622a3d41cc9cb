#include "store/track_store.h"

#include "base/app_error.h"
#include "store/geo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sqlite3.h>
#include <unistd.h>

namespace
{

constexpr int kBusyWaitMs = 5000;
constexpr int kReportedProblemLines = 3;

QString displayName(const QString &path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// A prepared statement that finalizes itself and turns SQLite failures into
// StoreError with the file's name.
class Stmt
{
  public:
    Stmt(sqlite3 *db, const char *sql, const QString &path) : m_db(db), m_path(path)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr) != SQLITE_OK)
            check(sqlite3_errcode(db));
    }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int i, qint64 v)
    {
        check(sqlite3_bind_int64(m_st, i, v));
        return *this;
    }
    Stmt &bind(int i, double v)
    {
        check(sqlite3_bind_double(m_st, i, v));
        return *this;
    }
    Stmt &bindBlob(int i, const QByteArray &data)
    {
        check(sqlite3_bind_blob(m_st, i, data.constData(), int(data.size()), SQLITE_TRANSIENT));
        return *this;
    }
    Stmt &bindNull(int i)
    {
        check(sqlite3_bind_null(m_st, i));
        return *this;
    }
    Stmt &bind(int i, const QByteArray &utf8)
    {
        check(sqlite3_bind_text(m_st, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // True while a row is available.
    bool step()
    {
        int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        check(rc);
        return false;
    }
    void run()
    {
        step();
        sqlite3_reset(m_st);
    }
    void reset()
    {
        sqlite3_reset(m_st);
        sqlite3_clear_bindings(m_st);
    }
    qint64 i64(int c) const { return sqlite3_column_int64(m_st, c); }
    double dbl(int c) const { return sqlite3_column_double(m_st, c); }
    bool isNull(int c) const { return sqlite3_column_type(m_st, c) == SQLITE_NULL; }
    QString text(int c) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, c));
        const int n = sqlite3_column_bytes(m_st, c);
        return (p && n > 0) ? QString::fromUtf8(p, n) : QString();
    }
    // Valid until the next step; no copy.
    QByteArrayView bytes(int c) const
    {
        auto p = reinterpret_cast<const char *>(sqlite3_column_blob(m_st, c));
        return p ? QByteArrayView(p, sqlite3_column_bytes(m_st, c)) : QByteArrayView();
    }

    void check(int rc) const;

  private:
    sqlite3 *m_db;
    sqlite3_stmt *m_st = nullptr;
    QString m_path;
};

QString reasonText(int rc, sqlite3 *db)
{
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        return QStringLiteral("soubor není databáze programu Morvika");
    case SQLITE_CORRUPT:
        return QStringLiteral("soubor je poškozený");
    case SQLITE_READONLY:
        return QStringLiteral("do souboru nelze zapisovat (je jen pro čtení)");
    case SQLITE_FULL:
        return QStringLiteral("na disku není dost místa");
    case SQLITE_CANTOPEN:
        return QStringLiteral("soubor nelze otevřít");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("soubor používá jiný program");
    case SQLITE_IOERR:
        return QStringLiteral("chyba čtení nebo zápisu na disk");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("k souboru chybí přístupová práva");
    default:
        return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
}

[[noreturn]] void throwStore(const QString &path, const QString &reason)
{
    throw StoreError(QStringLiteral("Soubor s daty %1 nelze použít: %2.").arg(displayName(path), reason));
}

void Stmt::check(int rc) const
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throwStore(m_path, reasonText(rc, m_db));
}

// One write transaction. BEGIN IMMEDIATE takes the write lock at once, so a
// busy file fails before anything is prepared; a transaction that is left
// without commit() (an exception on the way) is rolled back, so a failed write
// leaves the file as it was.
class Transaction
{
  public:
    Transaction(sqlite3 *db, const QString &path) : m_db(db), m_path(path) { exec("BEGIN IMMEDIATE"); }
    ~Transaction()
    {
        if (!m_committed)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); // a failure here has no one to tell
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        exec("COMMIT");
        m_committed = true;
    }

  private:
    void exec(const char *sql)
    {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throwStore(m_path, reasonText(rc, m_db));
    }

    sqlite3 *m_db;
    QString m_path;
    bool m_committed = false;
};

QByteArray dateText(const QDate &d)
{
    return d.toString(Qt::ISODate).toLatin1();
}
QByteArray timeText(const QTime &t)
{
    return t.toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
}

// Fixed-width digits written by this file; parsed by hand since the general
// Qt parsers dominate reading a long history.
int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

QDate parseDate(QByteArrayView s)
{
    const char *p = s.data();
    if (s.size() == 10 && p[4] == '-' && p[7] == '-')
        return QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
    return QDate::fromString(QString::fromLatin1(s), Qt::ISODate);
}

QTime parseTime(QByteArrayView s)
{
    const char *p = s.data();
    if (s.size() == 12 && p[2] == ':' && p[5] == ':' && p[8] == '.')
        return QTime(digits(p, 2), digits(p + 3, 2), digits(p + 6, 2), digits(p + 9, 3));
    return QTime::fromString(QString::fromLatin1(s), QStringLiteral("HH:mm:ss.zzz"));
}

// The per-run numbers are one fixed little-endian record in a BLOB: listing
// runs at start-up then costs one column per run instead of a dozen, which
// is most of the time a long history takes to list.
constexpr int kSummaryFields = 11;
constexpr int kSummaryBytes = kSummaryFields * 8;

QByteArray packSummary(const RunSummary &r)
{
    quint64 v[kSummaryFields] = {quint64(r.firstId), quint64(r.date.toJulianDay()), quint64(r.minStampMs),
                                 quint64(r.maxStampMs), quint64(r.pointCount)};
    const double d[] = {r.speedSum, r.altMin, r.altMax, r.routeKm, r.lastLat, r.lastLon};
    std::memcpy(v + 5, d, sizeof d);
    QByteArray out(kSummaryBytes, Qt::Uninitialized);
    for (int i = 0; i < kSummaryFields; ++i)
        qToLittleEndian(v[i], out.data() + 8 * i);
    return out;
}

bool unpackSummary(QByteArrayView blob, RunSummary &r)
{
    if (blob.size() != kSummaryBytes)
        return false;
    quint64 v[kSummaryFields];
    for (int i = 0; i < kSummaryFields; ++i)
        v[i] = qFromLittleEndian<quint64>(blob.data() + 8 * i);
    r.firstId = qint32(v[0]);
    r.date = QDate::fromJulianDay(qint64(v[1]));
    r.minStampMs = qint64(v[2]);
    r.maxStampMs = qint64(v[3]);
    r.pointCount = qint64(v[4]);
    double d[6];
    std::memcpy(d, v + 5, sizeof d);
    r.speedSum = d[0];
    r.altMin = d[1];
    r.altMax = d[2];
    r.routeKm = d[3];
    r.lastLat = d[4];
    r.lastLon = d[5];
    return true;
}

// A row of SELECT ID_beh, komentar, summary FROM runs.
RunSummary readRun(const Stmt &s, const QString &path)
{
    RunSummary r;
    r.run = qint32(s.i64(0));
    r.comment = s.text(1);
    if (!unpackSummary(s.bytes(2), r))
        throwStore(path, QStringLiteral("souhrn běhu %1 je poškozený").arg(r.run));
    return r;
}

TrackPoint readPoint(const Stmt &s)
{
    TrackPoint p;
    p.ID = qint32(s.i64(0));
    p.ID_beh = qint32(s.i64(1));
    p.datum = parseDate(s.bytes(2));
    p.cas = parseTime(s.bytes(3));
    p.z_sirka = s.dbl(4);
    p.z_delka = s.dbl(5);
    p.n_vyska = s.dbl(6);
    p.rychlost = s.dbl(7);
    p.tep = qint32(s.i64(8));
    p.komentar = s.text(9);
    return p;
}

} // namespace

TrackStore::TrackStore(const QString &name, Mode mode) : m_path(absolutePath(name)), m_mode(mode)
{
    const bool readOnly = mode == Mode::ReadOnly;
    if (!readOnly)
        lockFile();
    QFileInfo fi(m_path);
    // An empty file can only be a creation that never got its first commit:
    // there is nothing in it to lose, so it is set up like a missing one.
    bool fresh = !fi.exists() || (fi.isFile() && fi.size() == 0);
    if (fi.exists() && !fi.isFile())
        throwStore(m_path, QStringLiteral("není to soubor"));
    if (fresh && readOnly) {
        m_check = CheckState::Passed;
        return; // reads as an empty table; a reader creates nothing
    }

    // No SQLITE_OPEN_URI: the absolute path is a file name and nothing else.
    const int flags = SQLITE_OPEN_NOMUTEX | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      (fresh ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString reason = reasonText(rc, m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        throwStore(m_path, reason);
    }
    sqlite3_extended_result_codes(m_db, 0);
    // A reader meets a writer's commit, and a writer a reader, for moments.
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    try {
        if (fresh) {
            createSchema();
            m_createdNew = true;
            m_check = CheckState::Passed; // written by us just now
        } else {
            openExisting();
        }
    } catch (...) {
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
}

TrackStore::~TrackStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

QString TrackStore::absolutePath(const QString &name)
{
    if (name.isEmpty())
        throw AppError(FaultKind::Usage, QStringLiteral("Není zadán název souboru s daty."));
    // By hand rather than through QFileInfo, which would read a leading ':'
    // as a Qt resource.
    const QString abs = name.startsWith(u'/') ? name : QDir::currentPath() + u'/' + name;
    return QDir::cleanPath(abs);
}

QString TrackStore::backupPath() const
{
    return m_path + QStringLiteral(".bak");
}

void TrackStore::lockFile()
{
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    // Only a lock whose owner is gone is stale; age alone never is, since
    // Morvika may run for days.
    m_lock->setStaleLockTime(0);
    // QLockFile gives only a coarse error kind; the system's own error of the
    // call that failed is still in errno and tells the user what to mend.
    errno = 0;
    if (!m_lock->tryLock(0)) {
        const int err = errno;
        if (m_lock->error() == QLockFile::LockFailedError)
            throw StoreError(QStringLiteral("Soubor s daty %1 právě používá jiný spuštěný program Morvika. "
                                            "Ukončete ho a zkuste to znovu.")
                                 .arg(displayName(m_path)));
        const QString lockName = QFileInfo(m_path + QStringLiteral(".lock")).fileName();
        const bool permission =
            err == EACCES || err == EPERM || (err == 0 && m_lock->error() == QLockFile::PermissionError);
        QString reason = QStringLiteral("ve složce nelze vytvořit zámek %1").arg(lockName);
        if (err != 0)
            reason += QStringLiteral(": ") + qt_error_string(err);
        if (permission)
            reason += QStringLiteral(" (chybí právo zápisu?)");
        throwStore(m_path, reason);
    }
}

void TrackStore::fail(const QString &what) const
{
    throwStore(m_path, what);
}

void TrackStore::exec(const char *sql) const
{
    char *err = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        throwStore(m_path, reasonText(rc, m_db));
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
         " komentar TEXT NOT NULL DEFAULT '')");
    exec("CREATE INDEX track_points_beh ON track_points (ID_beh, ID)");
    // summary: first point's ID, its date (Julian day), earliest and
    // latest date-time (ms), point count, then speed sum, lowest and
    // highest altitude, route length (km) and the last point's latitude
    // and longitude, each 8 bytes little-endian.
    // figures: what the layers above compute from a run's points, or NULL
    // (see setFiguresMaker).
    exec("CREATE TABLE runs ("
         " ID_beh INTEGER PRIMARY KEY,"
         " komentar TEXT NOT NULL DEFAULT '',"
         " summary BLOB NOT NULL,"
         " figures BLOB)");
    exec(QByteArray("PRAGMA application_id = " + QByteArray::number(kApplicationId)).constData());
    exec(QByteArray("PRAGMA user_version = " + QByteArray::number(kFormatVersion)).constData());
    tx.commit();
}

void TrackStore::openExisting()
{
    // Only reads here: a file we refuse must stay exactly as it was.
    QFile f(m_path);
    QByteArray header;
    if (f.open(QIODevice::ReadOnly))
        header = f.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        fail(QStringLiteral("soubor není databáze programu Morvika"));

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
        fail(QStringLiteral("soubor je zkrácený nebo poškozený"));

    int appId = 0, version = 0;
    {
        Stmt s(m_db, "PRAGMA application_id", m_path);
        if (s.step())
            appId = int(s.i64(0));
    }
    if (appId != kApplicationId)
        fail(QStringLiteral("soubor je databáze jiného programu, ne programu Morvika"));
    {
        Stmt s(m_db, "PRAGMA user_version", m_path);
        if (s.step())
            version = int(s.i64(0));
    }
    if (version > kFormatVersion)
        fail(QStringLiteral("soubor pochází z novější verze programu Morvika (formát %1, tato verze zná %2)")
                 .arg(version)
                 .arg(kFormatVersion));
    if (version < 1)
        fail(QStringLiteral("soubor má neznámý formát %1").arg(version));

    Stmt check(m_db,
               "SELECT (SELECT count(*) FROM sqlite_schema WHERE name IN "
               "('track_points','runs','track_points_beh'))",
               m_path);
    if (!check.step() || check.i64(0) != 3)
        fail(QStringLiteral("v souboru chybí tabulky programu Morvika"));
}

std::vector<RunSummary> TrackStore::runs() const
{
    std::vector<RunSummary> out;
    if (!m_db)
        return out;
    Stmt s(m_db, "SELECT ID_beh, komentar, summary FROM runs ORDER BY ID_beh", m_path);
    while (s.step())
        out.push_back(readRun(s, m_path));
    return out;
}

bool TrackStore::hasFiguresColumn() const
{
    Stmt s(m_db, "SELECT count(*) FROM pragma_table_info('runs') WHERE name = 'figures'", m_path);
    return s.step() && s.i64(0) > 0;
}

void TrackStore::forEachRunWithFigures(
    const std::function<void(const RunSummary &, QByteArrayView figures)> &fn) const
{
    if (!m_db)
        return;
    if (!hasFiguresColumn()) {
        for (const RunSummary &r : runs())
            fn(r, {});
        return;
    }
    Stmt s(m_db, "SELECT ID_beh, komentar, summary, figures FROM runs ORDER BY ID_beh", m_path);
    while (s.step())
        fn(readRun(s, m_path), s.isNull(3) ? QByteArrayView() : s.bytes(3));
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

std::optional<RunSummary> TrackStore::run(qint32 run) const
{
    if (!m_db)
        return std::nullopt;
    Stmt s(m_db, "SELECT ID_beh, komentar, summary FROM runs WHERE ID_beh = ?", m_path);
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
    return b;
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
    {
        Stmt ins(
            m_db,
            "INSERT INTO track_points (ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep) "
            "VALUES (?,?,?,?,?,?,?,?,?)",
            m_path);
        qint64 prevId = maxId;
        for (const TrackPoint &p : points) {
            if (p.ID <= prevId || !p.datum.isValid() || !p.cas.isValid())
                throw std::invalid_argument(
                    "appendPoints: points must be valid and numbered after the table");
            prevId = p.ID;
            ins.bind(1, qint64(p.ID))
                .bind(2, qint64(p.ID_beh))
                .bind(3, dateText(p.datum))
                .bind(4, timeText(p.cas));
            ins.bind(5, p.z_sirka)
                .bind(6, p.z_delka)
                .bind(7, p.n_vyska)
                .bind(8, p.rychlost)
                .bind(9, qint64(p.tep));
            ins.run();

            auto it = touched.find(p.ID_beh);
            if (it == touched.end()) {
                std::optional<RunSummary> old = run(p.ID_beh);
                isNew[p.ID_beh] = !old;
                if (old) {
                    it = touched.emplace(p.ID_beh, *old).first;
                } else {
                    RunSummary r;
                    r.run = p.ID_beh;
                    r.firstId = p.ID;
                    r.date = p.datum;
                    r.minStampMs = r.maxStampMs = stampMs(p.datum, p.cas);
                    r.altMin = r.altMax = p.n_vyska;
                    r.lastLat = p.z_sirka;
                    r.lastLon = p.z_delka;
                    it = touched.emplace(p.ID_beh, r).first;
                }
            }
            RunSummary &r = it->second;
            const qint64 st = stampMs(p.datum, p.cas);
            r.minStampMs = std::min(r.minStampMs, st);
            r.maxStampMs = std::max(r.maxStampMs, st);
            r.speedSum += p.rychlost;
            r.altMin = std::min(r.altMin, p.n_vyska);
            r.altMax = std::max(r.altMax, p.n_vyska);
            if (r.pointCount > 0)
                r.routeKm += geo::stepKm(r.lastLat * geo::kDegToRad, r.lastLon * geo::kDegToRad,
                                         p.z_sirka * geo::kDegToRad, p.z_delka * geo::kDegToRad);
            r.lastLat = p.z_sirka;
            r.lastLon = p.z_delka;
            ++r.pointCount;
        }

        // A file made before the figures were kept gets their column with
        // its first download; older versions of the program still read and
        // write it, and their INSERT OR REPLACE leaves the figures NULL.
        if (!hasFiguresColumn())
            exec("ALTER TABLE runs ADD COLUMN figures BLOB");
        // A new run's points are all in this download; a run that goes on
        // is read back whole, the new points included.
        std::map<qint32, std::vector<TrackPoint>> newRunPoints;
        if (m_figuresMaker)
            for (const TrackPoint &p : points)
                if (isNew[p.ID_beh])
                    newRunPoints[p.ID_beh].push_back(p);
        Stmt up(m_db, "INSERT OR REPLACE INTO runs (ID_beh, komentar, summary, figures) VALUES (?,?,?,?)",
                m_path);
        for (const auto &[num, r] : touched) {
            up.bind(1, qint64(r.run)).bind(2, r.comment.toUtf8()).bindBlob(3, packSummary(r));
            if (m_figuresMaker) {
                const std::vector<TrackPoint> runPoints =
                    isNew[num] ? std::move(newRunPoints[num]) : this->points(num);
                up.bindBlob(4, m_figuresMaker(runPoints));
            } else {
                up.bindNull(4);
            }
            up.run();
        }
    }
    tx.commit();
    std::vector<qint32> changed;
    for (const auto &kv : touched)
        changed.push_back(kv.first);
    return changed;
}

std::vector<TrackPoint> TrackStore::points(qint32 run) const
{
    std::vector<TrackPoint> out;
    forEachPoint(run, [&](const TrackPoint &p) { out.push_back(p); });
    return out;
}

void TrackStore::forEachPoint(qint32 run, const std::function<void(const TrackPoint &)> &fn) const
{
    if (!m_db)
        return;
    Stmt s(m_db,
           "SELECT ID, ID_beh, datum, cas, z_sirka, z_delka, n_vyska, rychlost, tep, komentar "
           "FROM track_points WHERE ID_beh = ? ORDER BY ID",
           m_path);
    s.bind(1, qint64(run));
    while (s.step())
        fn(readPoint(s));
}

void TrackStore::forEachSpeed(qint32 run, const std::function<void(qint64, double)> &fn) const
{
    Stmt s(m_db, "SELECT datum, cas, rychlost FROM track_points WHERE ID_beh = ? ORDER BY ID", m_path);
    s.bind(1, qint64(run));
    // A run has one or two dates: each is parsed once.
    QByteArray lastDate;
    qint64 dayMs = 0;
    while (s.step()) {
        const QByteArrayView d = s.bytes(0);
        if (d != lastDate) {
            lastDate = d.toByteArray();
            const QDate day = parseDate(d);
            dayMs = day.isValid() ? stampMs(day, QTime()) : 0;
        }
        const QTime t = parseTime(s.bytes(1));
        fn(dayMs + (t.isValid() ? t.msecsSinceStartOfDay() : 0), s.dbl(2));
    }
}

TrackStore::RunPeaks TrackStore::runPeaks(qint32 run) const
{
    RunPeaks out;
    if (!m_db)
        return out;
    Stmt s(m_db,
           "SELECT max(rychlost), sum(h), count(h), max(h) FROM (SELECT rychlost, "
           "CASE WHEN tep BETWEEN 1 AND 255 THEN tep END AS h FROM track_points WHERE ID_beh = ?)",
           m_path);
    s.bind(1, qint64(run));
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
    return true;
}

void TrackStore::beforeWrite()
{
    if (m_mode == Mode::ReadOnly)
        fail(QStringLiteral("soubor je otevřen jen pro čtení"));
    if (m_check == CheckState::Unchecked)
        acceptCheck(quickCheck());
    if (m_check == CheckState::Failed)
        throw StoreError(checkFailureText());
    backupIfDue();
}

namespace
{

// A read-only connection of its own, for checks that may run in another
// thread than the store's.
struct CheckConnection {
    explicit CheckConnection(const QString &path)
    {
        rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_busy_timeout(db, kBusyWaitMs);
    }
    ~CheckConnection() { sqlite3_close(db); }
    CheckConnection(const CheckConnection &) = delete;
    CheckConnection &operator=(const CheckConnection &) = delete;

    // The rows of a check pragma, or the reason it could not run.
    QStringList rows(const char *sql)
    {
        QStringList out;
        sqlite3_stmt *st = nullptr;
        if (rc == SQLITE_OK)
            rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            rc = sqlite3_step(st);
            if (rc == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            out << reasonText(rc, db);
        return out;
    }

    sqlite3 *db = nullptr;
    int rc = SQLITE_OK;
};

} // namespace

void TrackStore::CheckStop::stop()
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_stopped = true;
    if (m_db)
        sqlite3_interrupt(m_db); // safe from another thread while the check runs
}

bool TrackStore::CheckStop::stopped() const
{
    const std::lock_guard<std::mutex> g(m_lock);
    return m_stopped;
}

bool TrackStore::CheckStop::begin(sqlite3 *db)
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_db = db;
    return !m_stopped;
}

void TrackStore::CheckStop::end()
{
    const std::lock_guard<std::mutex> g(m_lock);
    m_db = nullptr;
}

TrackStore::CheckResult TrackStore::quickCheck(CheckStop *stop) const
{
    CheckResult r;
    if (!m_db) {
        r.ok = true; // no file: nothing that could be damaged
        return r;
    }
    CheckConnection c(m_path);
    if (stop && !stop->begin(c.db))
        return r;
    const QStringList rows = c.rows("PRAGMA quick_check");
    if (stop)
        stop->end(); // before the connection closes
    r.ok = rows == QStringList{QStringLiteral("ok")};
    if (!r.ok) {
        QStringList shown;
        // A report starts with a line naming the database ("*** in database
        // main ***"), which tells the user nothing.
        for (const QString &row : rows)
            for (const QString &line : row.split(u'\n', Qt::SkipEmptyParts))
                if (!line.startsWith(QStringLiteral("***")) && shown.size() < kReportedProblemLines)
                    shown << line.trimmed();
        r.problem = shown.join(QStringLiteral("; "));
    }
    return r;
}

void TrackStore::acceptCheck(const CheckResult &result)
{
    m_check = result.ok ? CheckState::Passed : CheckState::Failed;
    m_checkProblem = result.ok ? QString() : result.problem;
}

QStringList TrackStore::integrityCheck() const
{
    if (!m_db)
        return {QStringLiteral("ok")};
    CheckConnection c(m_path);
    return c.rows("PRAGMA integrity_check");
}

QString TrackStore::checkFailureText() const
{
    if (m_check != CheckState::Failed)
        return {};
    const QString backup = backupPath();
    QString text = QStringLiteral("Soubor s daty %1 je poškozený (%2). Program do něj nic nezapíše.")
                       .arg(displayName(m_path), m_checkProblem);
    if (QFileInfo::exists(backup))
        text += QStringLiteral(" Poslední záloha je v souboru %1: ukončete program a zkopírujte zálohu "
                               "na místo poškozeného souboru (postup popisuje README, oddíl "
                               "\u201eData safety\u201c).")
                    .arg(displayName(backup));
    else
        text += QStringLiteral(" Záloha %1 neexistuje.").arg(displayName(backup));
    return text;
}

void TrackStore::setToday(std::function<QDate()> today)
{
    m_today = std::move(today);
    m_backupDay = QDate();
}

void TrackStore::backupIfDue()
{
    const QDate today = m_today ? m_today() : QDate::currentDate();
    if (m_backupDay == today)
        return;
    // The backup's own modification date says which day it holds: it
    // survives a restart without a record in the file itself, which a
    // reader of an older format would not know, and a backup the user has
    // deleted is made again at the next write.
    const QFileInfo backup(backupPath());
    if (backup.exists() && backup.lastModified().date() == today) {
        m_backupDay = today;
        return;
    }
    {
        Stmt s(m_db, "SELECT EXISTS (SELECT 1 FROM track_points)", m_path);
        if (!s.step() || s.i64(0) == 0)
            return; // nothing to lose yet
    }
    writeBackup();
    m_backupDay = today;
}

void TrackStore::writeBackup()
{
    // Written under another name and renamed into place: a crash leaves
    // the previous backup whole, never half a new one.
    const QString backup = backupPath();
    const QByteArray tmpName = QFile::encodeName(backup + QStringLiteral(".tmp"));
    const QByteArray backupName = QFile::encodeName(backup);
    ::unlink(tmpName.constData()); // a leftover of a crash

    QString reason;
    sqlite3 *dst = nullptr;
    int rc = sqlite3_open_v2(tmpName.constData(), &dst,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_backup *b = sqlite3_backup_init(dst, "main", m_db, "main");
        if (!b) {
            rc = sqlite3_errcode(dst);
        } else {
            sqlite3_backup_step(b, -1);
            rc = sqlite3_backup_finish(b);
        }
    }
    if (rc != SQLITE_OK)
        reason = reasonText(rc, dst);
    sqlite3_close(dst);
    if (reason.isEmpty() && ::rename(tmpName.constData(), backupName.constData()) != 0)
        reason = qt_error_string(errno);
    if (!reason.isEmpty()) {
        ::unlink(tmpName.constData());
        throwStore(m_path, QStringLiteral("zálohu %1 nelze vytvořit: %2").arg(displayName(backup), reason));
    }
    // The rename itself lasts only once the folder is on disk.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(backup).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

QString noSuchRunText(qint64 run, const QString &path)
{
    return QStringLiteral("Běh číslo %1 v souboru %2 není.").arg(run).arg(path);
}
