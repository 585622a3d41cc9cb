#include "damaged_file.h"

#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport
{

int rootPageOf(const QString &path, const char *name)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, name, -1, SQLITE_STATIC);
    const int page = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return page;
}

QByteArray writeDamagedFile(const QString &path)
{
    writeLongFile(path);
    QByteArray d = readFile(path);
    const int pageSize = (quint8(d[16]) << 8) | quint8(d[17]);
    const int root = rootPageOf(path, "track_points_beh");
    if (root <= 1) {
        ADD_FAILURE() << "no index track_points_beh in " << path.toStdString();
        return {};
    }
    const qsizetype page = qsizetype(root - 1) * pageSize;
    if (d[page] != char(0x02)) {
        ADD_FAILURE() << "the index should span several pages";
        return {};
    }
    const int firstCell = (quint8(d[page + 12]) << 8) | quint8(d[page + 13]);
    d[page + firstCell] = char(d[page + firstCell] ^ 0x7F);
    writeFile(path, d);
    return d;
}

} // namespace testsupport
