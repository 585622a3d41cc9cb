// The main of every test program that needs no widget: a QCoreApplication
// gives the serial port, process and timer tests their event loop and the
// settings tests the program's own path, without a display or QtWidgets.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
