// The kldsheet tests start processes; QProcess wants an application object.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The earlier versions that kldsheet keeps go into a folder of this run,
    // never into the home of the machine that runs the tests.
    QTemporaryDir data;
    if (data.isValid()) ::setenv("XDG_DATA_HOME", data.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
