#pragma once
// Where the program finds its files. The settings file lives beside the
// executable, so that every user of one installation shares its line settings,
// while the track point file is taken from the working directory.
#include <QString>

// The folder of the program's executable file with a trailing '/'. A program
// started through a symbolic link gets the folder of the real file, whatever
// the working directory.
QString AppDir();
// AppDir() + "setting.ini".
QString settingsIniPath();
