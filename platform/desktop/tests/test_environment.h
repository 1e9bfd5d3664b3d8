#pragma once

// Keeps a test run apart from the one who runs it: the settings the editor
// keeps for its user (language, snapping, grid) and the system language.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdlib>

// Read by the address sanitizer's runtime, when there is one; one per test
// program, beside its main(). Its tracking of dynamic TLS blocks (those of
// libraries loaded at run time, such as the JPEG decoder Qt's plugin brings,
// used on worker threads) can hand the leak check a block that is no longer
// there, and the check itself then crashes at exit. Without the tracking such
// blocks are simply not searched for pointers: a leak is still reported,
// never hidden.
#define QV_TEST_SANITIZER_OPTIONS() \
    extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

// Present on every system the tests run on; neither Chinese nor English, so
// that the editor keeps its own Chinese texts.
inline constexpr char kNeutralLocale[] = "C.UTF-8";

// For a program a test starts: LC_ALL outranks LANG and LC_MESSAGES, and
// LANGUAGE, which Qt reads besides them, goes.
inline void UseNeutralLocale(QProcessEnvironment& env) {
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(kNeutralLocale));
    env.remove(QStringLiteral("LANGUAGE"));
}

// For the test program itself, before its application object exists: the
// run's settings in `settings` (a folder of the run's own, removed after it;
// programs the tests start inherit it) and the neutral locale.
inline void KeepTheRunApart(const QTemporaryDir& settings) {
    if (!settings.isValid()) std::abort();  // never fall back on the runner's own settings
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("LC_ALL", kNeutralLocale);
    qunsetenv("LANGUAGE");
}
