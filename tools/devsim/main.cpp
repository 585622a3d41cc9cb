// morvika-devsim: the logging device on a pseudo-terminal, for tests, for
// the demo and for trying the program without a device.
#include "base/app_error.h"
#include "device_memory.h"
#include "device_simulator.h"
#include "devsim_options.h"
#include "pty_link.h"
#include "track_generator.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <cstdio>
#include <stdexcept>

namespace
{

QByteArray readBlockFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("Soubor s blokem %1 nejde přečíst: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // readAll has no failure result of its own; without this test a read that broke off would pass
    // for a shorter block.
    if (file.error() != QFileDevice::NoError)
        throw AppError(QStringLiteral("Soubor s blokem %1 nejde přečíst: %2").arg(path, file.errorString()));
    return data;
}

void writeBlockFile(const QString &path, const QByteArray &block)
{
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, which is
    // reached only after a complete write. On failure an existing file at the path stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(block) != block.size() || !file.commit())
        throw AppError(QStringLiteral("Blok nejde uložit do %1: %2").arg(path, file.errorString()));
}

// With neither source the memory stays empty. The parser has already refused both together, so the
// order of the branches hides no choice.
void fillMemory(const DevsimOptions &options, DeviceMemory &memory)
{
    if (!options.blockFile.isEmpty()) {
        memory.loadBlock(readBlockFile(options.blockFile));
    } else if (options.tracks) {
        try {
            memory.loadBlock(encodeBlock(TrackGenerator(*options.tracks).generate()));
        } catch (const std::out_of_range &) {
            // Only the date can leave what a record holds: very long or
            // very many runs starting late in the century.
            throw AppError(
                QStringLiteral("Vytvořené běhy by skončily až po roce 2099, který záznam zařízení neumí; "
                               "zvolte dřívější --start-date."));
        }
    }
    // Has to follow the load, which makes all records new again. On an empty memory only --new 0
    // passes.
    if (options.newCount)
        memory.setNewCount(*options.newCount);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);

    DevsimOptions options;
    try {
        // arguments() begins with the program name, which the parser would report as an unknown
        // option.
        options = parseDevsimOptions(app.arguments().mid(1));
    } catch (const DevsimUsageError &e) {
        err << "morvika-devsim: " << e.text << '\n'
            << devsimSynopsis() << "Nápověda: morvika-devsim --help\n";
        return 2;
    }
    if (options.help) {
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        out << devsimUsage();
        return 0;
    }

    // On return or exception the simulator goes first, then the link, then the memory it refers
    // to. The link's destructor has thus removed the symbolic link before a handler below prints.
    try {
        DeviceMemory memory;
        fillMemory(options, memory);
        // Saves all the records, so --new does not change the file.
        if (!options.saveBlockFile.isEmpty())
            writeBlockFile(options.saveBlockFile, memory.allBlock());
        // Leaves before PtyLink exists: no terminal is opened and no path printed.
        if (options.saveOnly)
            return 0;

        PtyLink link;
        if (!options.linkPath.isEmpty())
            link.createLink(options.linkPath);
        // The first line is the port to open; whoever started us waits for it.
        std::printf("%s\n", link.devicePath().toLocal8Bit().constData());
        // Stdout to a pipe is fully buffered; unflushed, the path would stay here while serve
        // runs.
        std::fflush(stdout);

        DeviceSimulator simulator(memory, options.faults);
        if (options.verbose) {
            // Captures err by reference, which works because err is declared outside the try block
            // and outlives both holders of the callback.
            simulator.log = [&err](const QString &line) { err << "morvika-devsim: " << line << Qt::endl; };
            link.log = simulator.log;
            err << "morvika-devsim: " << memory.recordCount() << " záznamů, z toho " << memory.newCount()
                << " nových, na " << link.devicePath() << Qt::endl;
        }
        link.serve(simulator, options.exitAfterIdleS);
        return 0;
    } catch (const AppError &e) {
        err << "morvika-devsim: " << e.userText() << Qt::endl;
        return 1;
    } catch (const std::exception &e) {
        err << "morvika-devsim: " << e.what() << Qt::endl;
        return 1;
    }
}
