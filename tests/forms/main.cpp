// Form tests run on the offscreen platform; no window is ever shown on a screen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Nothing a test does reaches the user's own configuration (the data location).
    QTemporaryDir config;
    if (qEnvironmentVariableIsEmpty("CURAVEL_CONFIG_DIR"))
        qputenv("CURAVEL_CONFIG_DIR", config.path().toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
