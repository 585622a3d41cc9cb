/*
 * Plants one defect in an SQLite file by editing raw bytes at offsets worked out from the file
 * format. Two functions build a long file, change its image in memory and write it back; the third
 * patches an existing file in place. Each looks up the root page through SQLite before planting
 * the defect, and an unexpected layout fails the test instead.
 */
#include "damaged_file.h"

#include "test_support.h"
#include "track_fixtures.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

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
    // The file header keeps the page size big-endian at byte 16: 10 00 is 4096. The quint8 casts
    // stop a char above 7F from turning negative.
    const int pageSize = (quint8(d[16]) << 8) | quint8(d[17]);
    const int root = rootPageOf(path, "track_points_beh");
    if (root <= 1) {
        ADD_FAILURE() << "no index track_points_beh in " << path.toStdString();
        return {};
    }
    // Pages count from 1, so page 3 of 4096-byte pages starts at byte 8192.
    const qsizetype page = qsizetype(root - 1) * pageSize;
    if (d[page] != char(0x02)) {
        ADD_FAILURE() << "the index should span several pages";
        return {};
    }
    // An interior page's cell pointers follow its 12-byte header and count from the start of the
    // page.
    const int firstCell = (quint8(d[page + 12]) << 8) | quint8(d[page + 13]);
    // The cell opens with its child's page number, high byte first, so a 00 here becomes 7F and
    // names a page above two billion.
    d[page + firstCell] = char(d[page + firstCell] ^ 0x7F);
    writeFile(path, d);
    return d;
}

QByteArray writeFileWithDamagedIndexLeaf(const QString &path)
{
    writeLongFile(path);
    QByteArray d = readFile(path);
    const int pageSize = (quint8(d[16]) << 8) | quint8(d[17]);
    auto be16 = [&](qsizetype at) { return (quint8(d[at]) << 8) | quint8(d[at + 1]); };
    auto be32 = [&](qsizetype at) {
        return (quint32(quint8(d[at])) << 24) | (quint32(quint8(d[at + 1])) << 16) |
               (quint32(quint8(d[at + 2])) << 8) | quint32(quint8(d[at + 3]));
    };
    int page = rootPageOf(path, "track_points_beh");
    // Down the leftmost child of each interior page to the first leaf.
    for (int depth = 0; page > 1 && depth < 8; ++depth) {
        const qsizetype at = qsizetype(page - 1) * pageSize;
        if (d[at] == char(0x0A))
            break;
        if (d[at] != char(0x02)) {
            ADD_FAILURE() << "page " << page << " is no index page";
            return {};
        }
        page = int(be32(at + be16(at + 12)));
    }
    const qsizetype at = qsizetype(page - 1) * pageSize;
    // The first cell holds the entry of run 1, point 1: a payload of a few
    // bytes that is all record header, whose serial types are each 09 (the
    // constant 1). Type 08 is the constant 0; the last column is the row.
    const qsizetype cell = at + be16(at + 8);
    const int payload = quint8(d[cell]);
    const int header = quint8(d[cell + 1]);
    // Payload equal to header means no value bytes follow. With header 3 the serial types sit at
    // cell + 2 and cell + 3.
    bool allOnes = page > 1 && d[at] == char(0x0A) && payload == header && header >= 3 && header < 8;
    for (int i = 2; allOnes && i <= header; ++i)
        allOnes = d[cell + i] == char(0x09);
    if (!allOnes) {
        ADD_FAILURE() << "the first entry of the index is not run 1, point 1 in a leaf: "
                      << d.mid(cell, 8).toHex(' ').constData();
        return {};
    }
    // Lowering the row of the smallest entry keeps the index in order.
    d[cell + header] = char(0x08);
    writeFile(path, d);
    return d;
}

bool damageRootPageKeepingTime(const QString &path, const char *name)
{
    const QByteArray file = QFile::encodeName(path);
    struct stat before {
    };
    const int root = rootPageOf(path, name);
    // Page 1 is refused as well: its b-tree header sits behind the 100-byte file header, so offset
    // 3 would miss it.
    if (root < 2 || ::stat(file.constData(), &before) != 0) {
        ADD_FAILURE() << "no root page of " << name;
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return false;
    }
    const QByteArray head = f.read(100);
    const int pageSize = (quint8(head[16]) << 8) | quint8(head[17]);
    // Bytes 3 and 4 of a b-tree page's header: its number of cells.
    f.seek(qint64(root - 1) * pageSize + 3);
    // 65535 cells would need 131070 bytes of pointers, more than the largest page of 65536.
    f.write(QByteArray("\xff\xff", 2));
    f.close();
    // The times go back only after the close, since a later flush would move them again.
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    if (::utimensat(AT_FDCWD, file.constData(), times, 0) != 0) {
        ADD_FAILURE() << "cannot set the time back";
        return false;
    }
    return true;
}

} // namespace testsupport
