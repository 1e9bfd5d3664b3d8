#pragma once

#include "diagnostics/uErrorProc.h"
#include "platform/desktop/scripted_prompt.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "platform/desktop/tests/qstring_printer.h"

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// A workspace in a temporary folder with its log folder, a scripted prompt
// and a reporter at a fixed time whose "screen" is a small known picture.
class ReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mRoot = std::filesystem::path(mDir.path().toStdString());
        std::filesystem::create_directory(mRoot / "log");
        qv::ApplyRegionalSettings();
        mReporter = std::make_unique<qv::ExceptionReporter>(mRoot, QStringLiteral("QVEdit"), mPrompt);
        mReporter->SetClock([] { return QDateTime(QDate(2026, 12, 25), QTime(18, 55, 0)); });
        mReporter->SetScreenGrabber([this] { return mScreen; });
        mReporter->SetExecutablePath(QStringLiteral("/opt/菜谱/QVEdit"));
        mScreen = TestScreen();
        // Nothing of the test program is active unless a test says so.
        QApplication::setActiveWindow(nullptr);
    }

    static QImage TestScreen() {
        QImage image(160, 120, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.fillRect(10, 10, 60, 40, QColor(200, 30, 30));
        p.fillRect(80, 60, 70, 50, QColor(30, 30, 200));
        return image;
    }

    // The log's text (decoded from GBK), empty when there is none.
    std::string LogText() const {
        auto bytes = qv::TryReadFile(mRoot / "log" / "QVEdit.txt");
        return bytes ? qv::GbkToUtf8(*bytes) : std::string();
    }

    std::string LogBytes() const { return qv::TryReadFile(mRoot / "log" / "QVEdit.txt").value_or(std::string()); }

    QTemporaryDir mDir;
    std::filesystem::path mRoot;
    qv::ScriptedPrompt mPrompt;
    std::unique_ptr<qv::ExceptionReporter> mReporter;
    QImage mScreen;
};
