/*
 * Watches one folder and reports track files once their size has held still for the settling time.
 * A directory signal makes folderChanged() compare a fresh listing with m_last and put new or
 * altered files into m_pending. A timer then polls those files in checkPending(), which emits
 * filesReady() for the settled ones. Both steps share m_pending, and the timer runs only while
 * something waits there.
 */
#include "workspace/folder_watch.h"

#include "formats/new_files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace
{

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

FolderWatch::FolderWatch(QObject *parent) : QObject(parent)
{
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { folderChanged(); });
    // The growing files are looked at a few times in each settling time.
    m_timer.setInterval(250);
    connect(&m_timer, &QTimer::timeout, this, [this] { checkPending(); });
}

void FolderWatch::setFolder(const QString &folder)
{
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_pending.clear();
    m_timer.stop();
    m_folder = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
    m_last.clear();
    if (m_folder.isEmpty())
        return;
    // Listed before the watch begins: a file that arrives between the two steps is missing from
    // m_last, so the next directory signal still finds it new.
    m_last = listing();
    m_watcher.addPath(m_folder);
}

std::map<QString, FolderWatch::Seen> FolderWatch::listing() const
{
    std::map<QString, Seen> out;
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &info : entries)
        if (formats::hasTrackSuffix(info.fileName()))
            out[info.absoluteFilePath()] = Seen{info.size(), info.lastModified().toMSecsSinceEpoch()};
    return out;
}

void FolderWatch::folderChanged()
{
    std::map<QString, Seen> now = listing();
    const qint64 t = nowMs();
    for (const auto &[path, seen] : now) {
        const auto old = m_last.find(path);
        if (old != m_last.end() && old->second.size == seen.size && old->second.mtimeMs == seen.mtimeMs)
            continue;
        // A new map entry starts zeroed, so sinceMs == 0 marks a file not pending before. If only
        // the time stamp of a pending file changed, its wait goes on.
        auto &p = m_pending[path];
        if (p.sinceMs == 0 || p.size != seen.size)
            p = Pending{seen.size, t};
    }
    m_last = std::move(now);
    // A folder removed and made again is a new folder for the watcher.
    if (m_watcher.directories().isEmpty() && QFileInfo(m_folder).isDir())
        m_watcher.addPath(m_folder);
    if (!m_pending.empty() && !m_timer.isActive())
        m_timer.start();
}

// A file first seen at this size at 0 ms is offered at the first tick at or after m_settleMs, 2000
// ms by default. Any change of size starts the wait afresh, and a file that vanished is dropped
// without a signal.
void FolderWatch::checkPending()
{
    const qint64 t = nowMs();
    QStringList ready;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        const QFileInfo info(it->first);
        if (!info.exists()) {
            it = m_pending.erase(it);
            continue;
        }
        if (info.size() != it->second.size) {
            it->second = Pending{info.size(), t};
        } else if (t - it->second.sinceMs >= m_settleMs) {
            ready << it->first;
            it = m_pending.erase(it);
            continue;
        }
        ++it;
    }
    if (m_pending.empty())
        m_timer.stop();
    // Emitted last, with the map and timer settled: a slot may call offerAgain(), which adds
    // entries and starts the timer again.
    if (!ready.isEmpty())
        emit filesReady(ready);
}

// An entry already pending is overwritten, so its wait begins anew. A path that no longer exists
// is dropped at the next tick.
void FolderWatch::offerAgain(const QStringList &files)
{
    const qint64 t = nowMs();
    for (const QString &f : files) {
        const QFileInfo info(f);
        // Offered again after a settling time of its own.
        m_pending[f] = Pending{info.size(), t};
    }
    if (!m_pending.empty() && !m_timer.isActive())
        m_timer.start();
}

QStringList FolderWatch::waiting() const
{
    QStringList out;
    for (const auto &[path, p] : m_pending)
        out << path;
    return out;
}
