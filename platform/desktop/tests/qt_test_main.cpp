// main() for GoogleTest executables that need widgets: one QApplication for
// the whole run, offscreen unless a platform was chosen, with settings and a
// locale of the run's own.
#include "platform/desktop/tests/test_environment.h"

#include <QApplication>

#include <gtest/gtest.h>

// Read by the address sanitizer's runtime, when there is one. Its tracking of
// dynamic TLS blocks (those of libraries loaded at run time, such as the JPEG
// decoder Qt's plugin brings, used on the page builders' worker threads)
// can hand the leak check a block that is no longer there, and the check
// itself then crashes at exit. Without the tracking such blocks are simply
// not searched for pointers: a leak is still reported, never hidden.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const QTemporaryDir settings;
    KeepTheRunApart(settings);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
