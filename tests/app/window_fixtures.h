#pragma once
#include "app/tform1.h"
#include "test_support.h"

// The main window on a folder of its own, in the Czech locale.
inline TForm1::Options windowOptions(const testsupport::TempDir &dir, Messenger &m)
{
    TForm1::Options o;
    o.dbPath = dir.file("behy.cds");
    o.iniPath = dir.file("setting.ini");
    o.locale = QLocale(QLocale::Czech, QLocale::CzechRepublic);
    o.messenger = &m;
    return o;
}
