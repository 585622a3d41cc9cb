#pragma once
// No output of ours (an export, a map page) ever lands on the track point
// file or on one of its backups, whatever name the user gives it.
#include <QString>

// Throws AppError naming both files when `output` is the data file at
// `dataPath`, one of its daily backups (<file>.bak, <file>.bak.<k>), a format
// copy (<file>.v<N>.bak, <file>.v<N>.<n>.bak), the temporary name of one, or
// its journal, -wal, -shm or lock file: by the same path, a symlink, or a
// hard link (the same device and inode), and for the names of every hard
// link of the data file, whatever name `dataPath` used. Writes nothing.
void refuseOutputOverDataFile(const QString &output, const QString &dataPath);
