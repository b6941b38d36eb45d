// One QApplication for every test, on the offscreen platform unless told otherwise,
// remembering its places in a folder of its own, never in the user's configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const QTemporaryDir configuration;
    if (!configuration.isValid()) return 1;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, configuration.path());
    return RUN_ALL_TESTS();
}
