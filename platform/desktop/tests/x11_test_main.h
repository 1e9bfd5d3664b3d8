/*
 * Runs short commands to their end and supplies main() for test programs that talk to an X server.
 * That main() checks for a display first, then sets the platform, settings folder and locale, and
 * creates the QApplication after them because Qt reads them at start-up. The settings folder lives
 * until the tests have finished.
 */
#pragma once

#include "platform/desktop/tests/test_environment.h"

#include <QApplication>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

// Output and exit code of a short command (xdotool and the like).
inline std::pair<int, QString> RunCommand(const QString& program, const QStringList& args, int ms = 10000) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(ms)) {
        // Also reached when the program could not be started. The second wait lets a killed child
        // end before its QProcess is destroyed.
        p.kill();
        p.waitForFinished();
        return {-1, QString()};
    }
    // A crash gives -1 but keeps the output written so far. Trimming removes the final newline, so
    // results compare directly with titles.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()).trimmed()};
}

// main() of the tests that need a real X server (run_under_xvfb.sh gives
// them one).
#define QV_X11_TEST_MAIN()                                                          \
    QV_TEST_SANITIZER_OPTIONS()                                                     \
    int main(int argc, char** argv) {                                               \
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {                               \
            std::fprintf(stderr, "no X display; run under run_under_xvfb.sh\n");    \
            return 77;                                                              \
        }                                                                           \
        qputenv("QT_QPA_PLATFORM", "xcb");                                          \
        const QTemporaryDir settings;                                               \
        KeepTheRunApart(settings);                                                  \
        QApplication app(argc, argv);                                               \
        ::testing::InitGoogleTest(&argc, argv);                                     \
        return RUN_ALL_TESTS();                                                     \
    }
