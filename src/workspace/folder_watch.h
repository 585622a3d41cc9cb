#pragma once
// The watched folder: while the program is open, track files (FIT, GPX,
// TCX) that appear in one folder are offered for import once they are
// whole. A change of the folder lists its entries and compares them with the
// last listing; no file is read for it, so a folder of thousands of old
// files costs a listing per change.
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <map>

class FolderWatch : public QObject
{
    Q_OBJECT
  public:
    // A file whose size held this long is taken as written whole.
    static constexpr int kSettleMs = 2000;

    explicit FolderWatch(QObject *parent = nullptr);

    // Starts watching `folder` (empty: none). The files in it now are the
    // ones it had before: only those that appear or change afterwards are
    // offered.
    void setFolder(const QString &folder);
    QString folder() const { return m_folder; }
    void setSettleMs(int ms) { m_settleMs = ms; }
    // Files the window could not take just now (another import was under
    // way) are offered again a moment later.
    void offerAgain(const QStringList &files);
    // The files seen growing, not offered yet.
    QStringList waiting() const;

  signals:
    // Absolute paths of files that appeared and have stopped growing.
    void filesReady(const QStringList &files);

  private:
    struct Seen {
        qint64 size;
        qint64 mtimeMs;
    };
    struct Pending {
        qint64 size;
        qint64 sinceMs; // when it was first seen at this size
    };
    std::map<QString, Seen> listing() const;
    void folderChanged();
    void checkPending();

    QString m_folder;
    int m_settleMs = kSettleMs;
    QFileSystemWatcher m_watcher;
    QTimer m_timer;
    std::map<QString, Seen> m_last;
    std::map<QString, Pending> m_pending;
};
