// main() for GoogleTest executables that need widgets: one QApplication for
// the whole run, offscreen unless a platform was chosen, with settings and a
// locale of the run's own.
#include "platform/desktop/tests/test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

QV_TEST_SANITIZER_OPTIONS()

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir settings;
    KeepTheRunApart(settings);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
