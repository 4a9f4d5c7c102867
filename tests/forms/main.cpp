// Form tests run on the offscreen platform; no window is ever shown on a screen.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing a test does reaches the user's own configuration (the data
    // location, the settings the forms keep).
    QTemporaryDir config;
    if (qEnvironmentVariableIsEmpty("CURAVEL_CONFIG_DIR"))
        qputenv("CURAVEL_CONFIG_DIR", config.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", config.filePath(QStringLiteral("xdg")).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
