#pragma once
// Finding the files not imported before in folders (a watch's drive, a
// folder the user keeps them in), for morvika-cli import --new and the
// window's import from the watch. A file is known by its content, never by
// its name or path: a copy or a renamed file is still known, and a run the
// user deleted does not come back with its file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace formats
{

// What a track file is called: .fit, .gpx or .tcx in any case (watches name
// theirs ACTIVITY/*.FIT). The import then tells the kind by the content.
bool hasTrackSuffix(const QString &fileName);

// The hashes of files already read, by path, size and modification time,
// kept in a file of its own outside the track point file (losing it costs
// only time). A file copied or renamed has another path, so it is read and
// found by its content again.
class FileHashCache
{
  public:
    // An empty path keeps nothing between runs.
    explicit FileHashCache(QString path);
    // The hash of the file as it was when last read; empty when unknown.
    QByteArray find(const QByteArray &path, qint64 size, qint64 mtimeNs) const;
    void put(const QByteArray &path, qint64 size, qint64 mtimeNs, const QByteArray &hash);
    // Forgets the files once in `folder` (listed just now) that it no longer
    // holds.
    void forgetMissing(const QByteArray &folder, const std::set<QByteArray> &present);
    // Writes the file when something changed; a failure is ignored, as the
    // cache only saves time.
    void save() const;

  private:
    struct Entry {
        qint64 size;
        qint64 mtimeNs;
        QByteArray hash;
    };
    QString m_path;
    std::map<QByteArray, Entry> m_entries;
    bool m_changed = false;
};

struct NewFilesOptions {
    // How many levels of folders below each given one are searched; -1 all.
    int maxDepth = -1;
    // A file changed less than this long ago may still be being written: it
    // is left for the next time.
    qint64 settleMs = 2000;
    // Milliseconds since the epoch; the clock unless a test sets it.
    std::function<qint64()> nowMs;
    // The hash cache's file; empty keeps none.
    QString cachePath;
};

struct NewFilesScan {
    // The files not imported before, as the given folder names them, in the
    // order of their folders and names; their hashes beside them.
    QStringList newFiles;
    std::vector<QByteArray> newHashes;
    // Files that could not be read to be hashed: the import names why.
    // They are in newFiles with an empty hash.
    int known = 0; // files whose content was imported before
    QStringList growing;
    // Folders that could not be listed, each with the reason.
    QStringList inaccessible;
};

// The track files under `folders` whose content is not in `known`.
NewFilesScan findNewFiles(const QStringList &folders, const std::set<QByteArray> &known,
                          const NewFilesOptions &options = {});

// The folders under `roots` (each root and down to `depth` levels below it)
// that hold FIT files directly, in the order of their names. `inaccessible`
// gets the folders that could not be listed, with the reason.
QStringList foldersWithFitFiles(const QStringList &roots, int depth, QStringList *inaccessible = nullptr);

// "Již dříve importováno: 3 soubory".
QString knownFilesText(qint64 n);
// "ACTIVITY/A.FIT: ještě se zapisuje, zůstává na příště".
QString growingFileText(const QString &file);
// "Složku X nelze číst (důvod), přeskočena".
QString inaccessibleFolderText(const QString &folderWithReason);

} // namespace formats
