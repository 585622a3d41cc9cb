#pragma once
// No output of ours (an export, a map page) ever lands on the track point
// file or on one of its backups, whatever name the user gives it.
#include <QString>

// Throws AppError naming both files when `output` is the data file at
// `dataPath`, its daily backup (<file>.bak) or a format backup
// (<file>.v<N>.bak): the same path, a symlink to one of them, or a hard link
// (the same device and inode). Writes nothing.
void refuseOutputOverDataFile(const QString &output, const QString &dataPath);
