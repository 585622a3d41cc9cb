// The main of every test program that needs no widget: a QCoreApplication
// gives the serial port, process and timer tests their event loop and the
// settings tests the program's own path, without a display or QtWidgets.
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The records of passed checks go to a folder of this run, never to the
    // user's own, and are inherited by the programs the tests start.
    QTemporaryDir state;
    qputenv("MORVIKA_STATE_DIR", QFile::encodeName(state.path()));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
