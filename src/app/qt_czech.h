#pragma once
// Qt's own dialogs (the file dialog, the print preview, the buttons of a box)
// speak Czech as the rest of the program does.

class QCoreApplication;

// Installs Qt's Czech translations (Debian's qt6-translations-l10n) into the
// application; false when they are not installed, and Qt's dialogs then stay
// in English.
bool installQtCzech(QCoreApplication &app);
