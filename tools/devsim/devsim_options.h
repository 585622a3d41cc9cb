#pragma once
// The command line of morvika-devsim.
#include "device_simulator.h"
#include "track_generator.h"

#include <QString>
#include <QStringList>
#include <optional>

struct DevsimOptions {
    QString blockFile;                  // --block
    std::optional<TrackOptions> tracks; // --runs and its companions
    std::optional<qsizetype> newCount;  // --new
    QString saveBlockFile;              // --save-block
    bool saveOnly = false;              // --save-only
    QString linkPath;                   // --link
    int exitAfterIdleS = 0;             // --exit-after-idle, 0: run until a signal
    bool verbose = false;               // --verbose
    bool help = false;                  // --help
    LineFaults faults;
};

// Wrong usage; main prints the text and the usage and exits with 2.
struct DevsimUsageError {
    QString text;
};

// Reads the arguments without the program name. Throws DevsimUsageError.
DevsimOptions parseDevsimOptions(const QStringList &args);

// The short form shown with a usage error, and the whole help (--help).
QString devsimSynopsis();
QString devsimUsage();
