// The failure screenshot on a real X server: the whole screen, as a JPEG.
#include "report_fixture.h"

#include "platform/desktop/screen_capture.h"
#include "platform/desktop/tests/x11_test_main.h"
#include "platform/errors.h"

#include <QImageReader>
#include <QPalette>
#include <QTest>
#include <QWidget>

namespace {

using X11Screenshot = ReportFixture;

TEST_F(X11Screenshot, JpegOfTheWholeScreenWithTheActiveWindowInIt) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.setWindowTitle(QStringLiteral("QV-58电子菜谱界面编辑工具V2.2"));
    window.setAutoFillBackground(true);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(220, 20, 20));
    window.setPalette(palette);
    window.setGeometry(100, 100, 400, 300);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::qWait(200); // let the server draw it

    mReporter->SetScreenGrabber(&qv::CaptureScreen);
    try {
        throw qv::EInOutError("I/O error 103");
    } catch (const std::exception& e) {
        mReporter->ReportException(&window, e);
    }
    EXPECT_EQ(LogText(), "    1 2026-12-25 18:55:00 QV-58电子菜谱界面编辑工具V2.2 EInOutError I/O error 103\r\n");

    const QString path = QString::fromStdString((mRoot / "log" / "QVEdit1.JPG").string());
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage shot = reader.read();
    ASSERT_EQ(shot.size(), QSize(1280, 1024));
    const QPoint centre = window.geometry().center();
    const QColor inside = shot.pixelColor(centre);
    EXPECT_GT(inside.red(), 160) << inside.name().toStdString();
    EXPECT_LT(inside.green(), 90) << inside.name().toStdString();
    EXPECT_LT(inside.blue(), 90) << inside.name().toStdString();
    EXPECT_FALSE(std::filesystem::exists(mRoot / "log" / "QVEdit.BMP"));
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].text, QStringLiteral("EInOutError:I/O error 103"));
}

} // namespace

QV_X11_TEST_MAIN()
