#pragma once
// The writer's lock of the track point file. It belongs to the file, not to
// the name it was reached by: the lock file is named after the canonical path
// (a symlink leads to the same one), and the file itself is locked with
// flock() (a hard link is the same inode). flock() belongs to this lock's own
// open file description, so neither SQLite's descriptors nor their closing
// touch it, and this lock keeps its descriptor open until it is destroyed, so
// it never drops SQLite's POSIX locks by closing one either: destroy it only
// after the database is closed.
#include <QString>
#include <memory>

class QLockFile;

class FileLock
{
  public:
    // Takes both locks of the file at the absolute path `path`, creating the
    // file empty when it does not exist. Throws StoreError naming the file
    // when another program holds it, when the lock file cannot be made, or
    // when the name is not a file.
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // True when the file did not exist and was made here.
    bool createdFile() const { return m_created; }
    // A read-only descriptor of the file, open as long as the lock: one to
    // read the file by (the daily copy) that is never closed while SQLite
    // holds its POSIX locks, so reading through it cannot drop them.
    int descriptor() const { return m_fd; }

    // The path with every symlink resolved; the file's own name in its
    // resolved folder while it does not exist.
    static QString canonicalPath(const QString &path);

  private:
    std::unique_ptr<QLockFile> m_lockFile;
    int m_fd = -1;
    bool m_created = false;
};
