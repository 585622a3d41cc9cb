/*
 * Finds track files whose content is not among the hashes already known, and folders that hold FIT
 * files. A scan walks each folder, sets aside files changed too recently, and compares the SHA-256
 * of the others with the known set. Hashes are kept in a cache file keyed by path, size and
 * modification time, so an unchanged file is not read again. The cache is loaded when the walk is
 * built, pruned folder by folder, and written back by finish, which has to come last.
 */
#include "formats/new_files.h"

#include "base/czech_plural.h"
#include "formats/file_import.h"
#include "formats/formats_texts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats
{
namespace
{

// The first line of the cache file; another one is not read, so that a
// changed layout is simply started again.
constexpr char kCacheHeader[] = "morvika file hashes 1";

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The two-argument form of arg fills both places at once, so a folder name that itself contains %2
// is left as it is.
QString withReason(const QString &folder, int error)
{
    return QString::fromUtf8(formatstext::kFolderWithReason)
        .arg(QDir::toNativeSeparators(folder), systemReason(error));
}

// Widened to 64 bits before multiplying; 2 s and 5 ns give 2000000005.
qint64 mtimeNsOf(const struct stat &st)
{
    return qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec);
}

// The SHA-256 of a file's bytes, read once; empty when it cannot be read
// (the import then says why).
QByteArray hashFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), size_t(buffer.size()));
        // A signal interrupted the read before any data came; this is no error, so the same read
        // is tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        hash.addData(QByteArrayView(buffer.constData(), n));
    }
    ::close(fd);
    // After a read error the hash covers only part of the file and would match nothing meaningful,
    // so none is returned.
    return ok ? hash.result() : QByteArray();
}

// For a symbolic link, st describes the target while symlink records that the name itself is a
// link.
struct Entry {
    QByteArray name;
    struct stat st;
    bool symlink;
};

// The entries of a listed folder, sorted by name; false with errno set when
// it cannot be listed.
bool listFolder(const QByteArray &folder, std::vector<Entry> *entries)
{
    DIR *dir = ::opendir(folder.constData());
    // The caller reads errno right after a false return, so nothing that could change it may be
    // added in between.
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    while (const dirent *e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        Entry entry{QByteArray(e->d_name), {}, false};
        struct stat own = {};
        // An entry that vanished since it was listed is passed over, as is a link without a target
        // below; neither fails the whole folder.
        if (::fstatat(fd, e->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entry.symlink = S_ISLNK(own.st_mode);
        if (entry.symlink) {
            if (::fstatat(fd, e->d_name, &entry.st, 0) != 0)
                continue;
        } else {
            entry.st = own;
        }
        entries->push_back(std::move(entry));
    }
    ::closedir(dir);
    // readdir promises no order; sorting by the raw bytes makes the results come out the same way
    // each time.
    std::sort(entries->begin(), entries->end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return true;
}

QString joined(const QString &folder, const QByteArray &name)
{
    const QString n = QFile::decodeName(name);
    if (folder.isEmpty())
        return n;
    return folder.endsWith(QLatin1Char('/')) ? folder + n : folder + QLatin1Char('/') + n;
}

// Stays in bytes, because decoding a name that is not valid in the file system's encoding may lose
// what is needed to open it. This form is also the cache's key.
QByteArray joinedRaw(const QByteArray &folder, const QByteArray &name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// One scan: folder is called for each starting folder, then finish once, as it moves the result
// out. The known hashes and the options are held by reference and must outlive the object.
class Walk
{
  public:
    Walk(const std::set<QByteArray> &known, const NewFilesOptions &options)
        : m_known(known), m_options(options), m_cache(options.cachePath)
    {
        // Taken once, so that a long walk measures every file against the same moment.
        m_now = options.nowMs ? options.nowMs() : QDateTime::currentMSecsSinceEpoch();
    }

    // Handles the folder's own files first, then its subfolders. Starting folders have depth 0 and
    // a negative maxDepth means no limit; with maxDepth 1 the direct subfolders are read, but
    // nothing below them.
    void folder(const QString &shown, const QByteArray &raw, int depth)
    {
        std::vector<Entry> entries;
        if (!listFolder(raw, &entries)) {
            m_scan.inaccessible << withReason(shown, errno);
            return;
        }
        std::set<QByteArray> present;
        // These point into entries, which must not grow or be reordered from here on.
        std::vector<const Entry *> folders;
        for (const Entry &e : entries) {
            if (S_ISDIR(e.st.st_mode)) {
                // A link to a folder could lead back up: folders are followed
                // only where they are.
                if (!e.symlink && (m_options.maxDepth < 0 || depth < m_options.maxDepth))
                    folders.push_back(&e);
                continue;
            }
            if (!S_ISREG(e.st.st_mode) || !hasTrackSuffix(QFile::decodeName(e.name)))
                continue;
            const QByteArray path = joinedRaw(raw, e.name);
            // Recorded before the file is judged, so one that is still growing does not lose its
            // cached hash.
            present.insert(path);
            file(joined(shown, e.name), path, e.st);
        }
        // Reached only when the listing succeeded; a folder that cannot be read keeps its cached
        // hashes for another time.
        m_cache.forgetMissing(raw, present);
        for (const Entry *e : folders)
            folder(joined(shown, e->name), joinedRaw(raw, e->name), depth + 1);
    }

    NewFilesScan finish()
    {
        m_cache.save();
        return std::move(m_scan);
    }

  private:
    void file(const QString &shown, const QByteArray &path, const struct stat &st)
    {
        const qint64 mtimeNs = mtimeNsOf(st);
        const qint64 mtimeMs = mtimeNs / 1000000;
        // Changed just now: the watch or the copy may still be writing it.
        // A time far ahead is a drive's clock, not a file under way.
        if (mtimeMs > m_now - m_options.settleMs && mtimeMs < m_now + m_options.settleMs) {
            m_scan.growing << shown;
            return;
        }
        QByteArray hash = m_cache.find(path, qint64(st.st_size), mtimeNs);
        if (hash.isEmpty()) {
            hash = hashFile(path);
            if (!hash.isEmpty())
                m_cache.put(path, qint64(st.st_size), mtimeNs, hash);
        }
        // An unreadable file has an empty hash and skips this test, so it is reported as new.
        if (!hash.isEmpty() && m_known.count(hash)) {
            ++m_scan.known;
            return;
        }
        // Both lists grow together: the hash at an index belongs to the file at that index, even
        // when it is empty.
        m_scan.newFiles << shown;
        m_scan.newHashes.push_back(hash);
    }

    const std::set<QByteArray> &m_known;
    const NewFilesOptions &m_options;
    FileHashCache m_cache;
    qint64 m_now = 0;
    NewFilesScan m_scan;
};

// Adds the folder itself before those below it. A depthLeft of 0 looks at this folder only; links
// to folders and names starting with a dot are not entered. inaccessible may be null, and
// unreadable folders are then passed over silently.
void findFitFolders(const QString &folder, int depthLeft, QStringList *found, QStringList *inaccessible)
{
    std::vector<Entry> entries;
    if (!listFolder(QFile::encodeName(folder), &entries)) {
        if (inaccessible)
            *inaccessible << withReason(folder, errno);
        return;
    }
    bool holdsFit = false;
    for (const Entry &e : entries)
        if (S_ISREG(e.st.st_mode) && e.name.toLower().endsWith(".fit"))
            holdsFit = true;
    if (holdsFit)
        *found << folder;
    if (depthLeft <= 0)
        return;
    for (const Entry &e : entries)
        if (S_ISDIR(e.st.st_mode) && !e.symlink && !e.name.startsWith('.'))
            findFitFolders(joined(folder, e.name), depthLeft - 1, found, inaccessible);
}

} // namespace

bool hasTrackSuffix(const QString &fileName)
{
    for (const char *suffix : {".fit", ".gpx", ".tcx"})
        if (fileName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    return false;
}

// A missing file or a different header leaves the cache empty, and a malformed line is dropped
// alone. The cost is only that the files concerned are hashed again.
FileHashCache::FileHashCache(QString path) : m_path(std::move(path))
{
    if (m_path.isEmpty())
        return;
    QFile in(m_path);
    if (!in.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = in.readAll().split('\n');
    if (lines.isEmpty() || lines.first() != kCacheHeader)
        return;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // hash size mtime path, the path in Base64 (it may hold any byte).
        const QList<QByteArray> f = lines[i].split(' ');
        if (f.size() != 4)
            continue;
        bool okSize = false, okTime = false;
        const qint64 size = f[1].toLongLong(&okSize);
        const qint64 mtime = f[2].toLongLong(&okTime);
        const QByteArray hash = QByteArray::fromHex(f[0]);
        // A SHA-256 is 32 bytes; this also drops hex that was cut short.
        if (!okSize || !okTime || hash.size() != 32)
            continue;
        m_entries[QByteArray::fromBase64(f[3])] = Entry{size, mtime, hash};
    }
}

// An empty result means either an unknown path or a file whose size or time has changed; the
// caller hashes it in both cases.
QByteArray FileHashCache::find(const QByteArray &path, qint64 size, qint64 mtimeNs) const
{
    const auto it = m_entries.find(path);
    if (it == m_entries.end() || it->second.size != size || it->second.mtimeNs != mtimeNs)
        return {};
    return it->second.hash;
}

void FileHashCache::put(const QByteArray &path, qint64 size, qint64 mtimeNs, const QByteArray &hash)
{
    m_entries[path] = Entry{size, mtimeNs, hash};
    m_changed = true;
}

void FileHashCache::forgetMissing(const QByteArray &folder, const std::set<QByteArray> &present)
{
    // The closing slash keeps similar names apart. For "/a/", a missing "/a/x.fit" is erased,
    // "/a/b/y.fit" stays, and "/a2/z.fit" is outside the range. The keys are sorted, so the loop
    // can stop at the first one without the prefix.
    const QByteArray prefix = folder.endsWith('/') ? folder : folder + '/';
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end() && it->first.startsWith(prefix);) {
        // Only the folder's own files: those of its subfolders are theirs.
        if (!it->first.mid(prefix.size()).contains('/') && !present.count(it->first)) {
            it = m_entries.erase(it);
            m_changed = true;
        } else {
            ++it;
        }
    }
}

void FileHashCache::save() const
{
    if (m_path.isEmpty() || !m_changed)
        return;
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile replaces the old cache only on commit, so an interrupted write leaves the earlier
    // file whole.
    QSaveFile out(m_path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    QByteArray data = QByteArray(kCacheHeader) + '\n';
    for (const auto &[path, e] : m_entries)
        data += e.hash.toHex() + ' ' + QByteArray::number(e.size) + ' ' + QByteArray::number(e.mtimeNs) +
                ' ' + path.toBase64() + '\n';
    out.write(data);
    out.commit();
}

NewFilesScan findNewFiles(const QStringList &folders, const std::set<QByteArray> &known,
                          const NewFilesOptions &options)
{
    Walk walk(known, options);
    // A name that is not a folder is named with the system's reason.
    for (const QString &folder : folders)
        walk.folder(folder, QFile::encodeName(folder), 0);
    return walk.finish();
}

QStringList foldersWithFitFiles(const QStringList &roots, int depth, QStringList *inaccessible)
{
    QStringList found;
    for (const QString &root : roots)
        findFitFolders(root, depth, &found, inaccessible);
    return found;
}

QString knownFilesText(qint64 n)
{
    return czechCountText(n, formatstext::kKnownOne, formatstext::kKnownFew, formatstext::kKnownMany);
}

QString growingFileText(const QString &file)
{
    return QString::fromUtf8(formatstext::kStillGrowing).arg(QDir::toNativeSeparators(file));
}

// Expects an entry of the inaccessible list, which already carries its reason in brackets.
QString inaccessibleFolderText(const QString &folderWithReason)
{
    return QString::fromUtf8(formatstext::kFolderSkipped).arg(folderWithReason);
}

} // namespace formats
