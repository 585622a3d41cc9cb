#pragma once
// The program's version, as the package and `morvika-cli --version` give it.
// It is set once, in project() of the root CMakeLists.txt.
#include <QString>

QString morvikaVersion();
