// Heart-rate zone sets: one row per valid-from date in table zone_sets
// (format 2 on).
#include "store/track_store.h"

#include "store/point_codec.h"
#include "store/sqlite_statement.h"

using namespace storesql;

// Format 6 on. A set kept before knew no sex and counted as a man's.
#define kSexColumn "sex TEXT NOT NULL DEFAULT 'male' CHECK (sex IN ('male','female'))"

// Opens no transaction of its own: createSchema calls it inside one, so the table and the format
// number are committed together. Equal neighbouring bounds, such as b1 = b2 = 120, fail the last
// CHECK.
void TrackStore::createZoneSets()
{
    // The definition as the runner gave it and the bounds it made, so that
    // a run is counted with the bounds the runner saw when saving the set.
    exec("CREATE TABLE zone_sets ("
         " valid_from TEXT PRIMARY KEY,"
         " method TEXT NOT NULL CHECK (method IN ('hrmax','hrr','custom')),"
         " max_bpm INTEGER,"
         " rest_bpm INTEGER,"
         " b1 INTEGER NOT NULL, b2 INTEGER NOT NULL, b3 INTEGER NOT NULL,"
         " b4 INTEGER NOT NULL, b5 INTEGER NOT NULL, b6 INTEGER NOT NULL,"
         " " kSexColumn ","
         " CHECK (b1 < b2 AND b2 < b3 AND b3 < b4 AND b4 < b5 AND b5 < b6))");
}

// SQLite adds a NOT NULL column only with a default that is not NULL, so the DEFAULT in kSexColumn
// has to stay.
void TrackStore::addZoneSetSex()
{
    exec("ALTER TABLE zone_sets ADD COLUMN " kSexColumn);
}

std::vector<ZoneSet> TrackStore::zoneSets() const
{
    std::vector<ZoneSet> out;
    // Format 1 has no zone_sets table, so the query could not even be prepared.
    if (!m_db || m_version < 2)
        return out;
    // The literal 'male' stands in for the column that files before format 6 lack, so sex is at
    // index 10 either way.
    Stmt s(m_db,
           m_version >= 6 ? "SELECT valid_from, method, max_bpm, rest_bpm, b1, b2, b3, b4, b5, b6, sex "
                            "FROM zone_sets ORDER BY valid_from"
                          : "SELECT valid_from, method, max_bpm, rest_bpm, b1, b2, b3, b4, b5, b6, 'male' "
                            "FROM zone_sets ORDER BY valid_from",
           m_path);
    while (s.step()) {
        ZoneSet z;
        z.validFrom = parseDate(s.bytes(0));
        const QByteArrayView method = s.bytes(1);
        // One unreadable date fails the whole read instead of quietly leaving that set out.
        if (!z.validFrom.isValid())
            raiseFault(unusable(m_path, StoreFault::Cause::BadZoneSetDate));
        z.method = method == "hrmax" ? ZoneMethod::HrMax
                   : method == "hrr" ? ZoneMethod::HrReserve
                                     : ZoneMethod::Custom;
        if (!s.isNull(2))
            z.maxBpm = int(s.i64(2));
        if (!s.isNull(3))
            z.restBpm = int(s.i64(3));
        // Column 4 is b1, so i = 5 reads column 9, b6.
        for (int i = 0; i < 6; ++i)
            z.bounds[size_t(i)] = int(s.i64(4 + i));
        z.sex = s.bytes(10) == "female" ? Sex::Female : Sex::Male;
        out.push_back(z);
    }
    return out;
}

void TrackStore::putZoneSet(const ZoneSet &set, const QDate &replaces)
{
    if (!set.validFrom.isValid())
        throw std::invalid_argument("putZoneSet: a set needs its valid-from date");
    // Has to come before the transaction: the day's backup is made only outside one, and an older
    // file is migrated here, before the INSERT below names the sex column.
    beforeWrite();
    Transaction tx(m_db, m_path);
    // A set moved to another date would otherwise stay under the old one too. With the date
    // unchanged, INSERT OR REPLACE overwrites the row by its key.
    if (replaces.isValid() && replaces != set.validFrom) {
        Stmt s(m_db, "DELETE FROM zone_sets WHERE valid_from = ?", m_path);
        s.bind(1, dateText(replaces));
        s.run();
    }
    {
        Stmt s(m_db,
               "INSERT OR REPLACE INTO zone_sets (valid_from, method, max_bpm, rest_bpm, b1, b2, b3, b4, b5, "
               "b6, sex) "
               "VALUES (?,?,?,?,?,?,?,?,?,?,?)",
               m_path);
        const char *method = set.method == ZoneMethod::HrMax       ? "hrmax"
                             : set.method == ZoneMethod::HrReserve ? "hrr"
                                                                   : "custom";
        s.bind(1, dateText(set.validFrom)).bind(2, QByteArray(method));
        // A parameter left unbound is NULL in SQLite, which zoneSets() reads back as no value.
        if (set.maxBpm)
            s.bind(3, qint64(*set.maxBpm));
        if (set.restBpm)
            s.bind(4, qint64(*set.restBpm));
        for (int i = 0; i < 6; ++i)
            s.bind(5 + i, qint64(set.bounds[size_t(i)]));
        s.bind(11, QByteArray(set.sex == Sex::Female ? "female" : "male"));
        s.run();
    }
    tx.commit();
    // Follows the commit because it records the identity of the file as the commit left it.
    noteOwnCommit();
}

bool TrackStore::removeZoneSet(const QDate &day)
{
    if (!day.isValid() || m_version < 2 || !m_db)
        return false;
    {
        // Looked up before beforeWrite(), which could make a backup or migrate the file for a date
        // that has no set.
        Stmt s(m_db, "SELECT 1 FROM zone_sets WHERE valid_from = ?", m_path);
        s.bind(1, dateText(day));
        if (!s.step())
            return false; // nothing to remove, nothing written
    }
    beforeWrite();
    Transaction tx(m_db, m_path);
    {
        Stmt s(m_db, "DELETE FROM zone_sets WHERE valid_from = ?", m_path);
        s.bind(1, dateText(day));
        s.run();
    }
    tx.commit();
    noteOwnCommit();
    return true;
}
