#pragma once
// Where the program finds its files. The settings file lives beside the
// executable, so that every user of one installation shares its line settings,
// while the track point file is taken from the working directory. An
// installed package's folder belongs to root, though: there each user keeps
// the settings in a file of their own.
#include <QString>

// The folder of the program's executable file with a trailing '/'. A program
// started through a symbolic link gets the folder of the real file, whatever
// the working directory.
QString AppDir();

// The settings file: AppDir() + "setting.ini" when that file exists or the
// folder can be written; otherwise the user's own file,
// userSettingsIniPath(). Decided again at every call, as the folder or the
// file may come and go while the program runs.
QString settingsIniPath();
// The rule of settingsIniPath() for a given folder of the program (with or
// without a trailing '/') and a given user's file.
QString settingsIniPathFor(const QString &appDir, const QString &userIniPath);
// $XDG_CONFIG_HOME/morvika/setting.ini, ~/.config/morvika/setting.ini
// when the variable is not set.
QString userSettingsIniPath();

// Makes the folder of the user's settings file before its first save, which
// on a fresh account does not exist yet. Any other folder is left alone, so
// that a save into a folder that is missing still fails and says so.
void prepareSettingsFolder(const QString &iniPath);

// $XDG_CACHE_HOME/morvika/file-hashes, ~/.cache/morvika/file-hashes when the
// variable is not set: what the search for new files remembers of the files
// it hashed. Losing it costs time only.
QString userFileHashCachePath();
