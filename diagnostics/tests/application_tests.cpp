// The application object: failures escaping event handlers reach the reporter
// and the program goes on. Own main(): the tests run inside a QVApplication.
#include "report_fixture.h"

#include "platform/errors.h"

#include <QDialog>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

namespace fs = std::filesystem;

// Its mouse handler throws, so a click sends a failure out through Qt's event delivery as faulty
// editor code would.
class FailingWidget : public QWidget {
protected:
    void mousePressEvent(QMouseEvent*) override { throw qv::EConvertError("'x' is not a valid integer value"); }
};

class Application : public ReportFixture {
protected:
    void SetUp() override {
        ReportFixture::SetUp();
        // The reporter is installed for the whole program as a bare pointer while the fixture
        // keeps ownership, so TearDown has to take it out again before the fixture is destroyed.
        qv::ExceptionReporter::Install(mReporter.get());
    }
    void TearDown() override { qv::ExceptionReporter::Install(nullptr); }
};

TEST_F(Application, FailureInAnEventHandlerIsReportedAndTheProgramGoesOn) {
    FailingWidget widget;
    widget.setWindowTitle(QStringLiteral("QV-58电子菜谱界面编辑工具V2.2"));
    widget.resize(100, 100);
    widget.show();
    QApplication::setActiveWindow(&widget);
    // The log line begins with the active window's title, so the click must wait until this window
    // is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&widget));
    QTest::mouseClick(&widget, Qt::LeftButton);
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].caption, QString::fromUtf8("错误"));
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8("非法的类型转换!"));
    EXPECT_EQ(LogText(),
              "    1 2026-12-25 18:55:00 QV-58电子菜谱界面编辑工具V2.2 EConvertError 'x' is not a valid integer value\r\n");
    // Still handling events: a second failure is the second report.
    QTest::mouseClick(&widget, Qt::LeftButton);
    EXPECT_EQ(mPrompt.shown.size(), 2u);
    EXPECT_TRUE(fs::exists(mRoot / "log" / "QVEdit2.JPG"));
}

TEST_F(Application, FailureInsideAModalDialogReachesTheReporterAndTheDialogGoesOn) {
    struct Watching : qv::ScriptedPrompt {
        QWidget* modalAtBox = nullptr;
        Answer MessageBox(const QString& c, const QString& t, Icon i, Buttons b) override {
            // Notes which dialog is modal at the moment the box appears, then hands on to the base
            // class so that `shown` is still filled.
            modalAtBox = QApplication::activeModalWidget();
            return ScriptedPrompt::MessageBox(c, t, i, b);
        }
    } prompt;
    mReporter->SetPrompt(prompt);

    QDialog dialog;
    auto* button = new QPushButton(QStringLiteral("go"), &dialog);
    QObject::connect(button, &QPushButton::clicked, [] { throw qv::EListError("List index out of bounds (5)"); });
    bool clickedAgainAfterFailure = false;
    QTimer::singleShot(50, &dialog, [&] { QTest::mouseClick(button, Qt::LeftButton); });
    // Comes 50 ms after the failing click. That it runs at all shows the dialog's loop is still
    // alive, and the flag tells whether the failure had been reported by then.
    QTimer::singleShot(100, &dialog, [&] {
        clickedAgainAfterFailure = !prompt.shown.empty();
        dialog.accept();
    });
    // A dialog that never closes would end the test by its timeout.
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(clickedAgainAfterFailure);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QString::fromUtf8("数组的下标越界!"));
    EXPECT_EQ(prompt.modalAtBox, &dialog);
}

class FailingEvent : public QEvent {
public:
    FailingEvent() : QEvent(QEvent::User) {}
};

class EventTarget : public QObject {
public:
    int handled = 0;
    bool event(QEvent* e) override {
        // An int is no std::exception, so this takes the path for failures of unknown type. The
        // event type one higher is merely counted.
        if (e->type() == QEvent::User) throw 42;
        if (e->type() == QEvent::Type(QEvent::User + 1)) {
            ++handled;
            return true;
        }
        return QObject::event(e);
    }
};

TEST_F(Application, UnknownFailureIsReportedAndLaterEventsStillArrive) {
    EventTarget target;
    // The event queue owns posted events and deletes them. The failing one goes first, so the
    // second arrives only if the throw didn't stop delivery.
    QCoreApplication::postEvent(&target, new FailingEvent);
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Type(QEvent::User + 1)));
    QCoreApplication::sendPostedEvents(&target);
    EXPECT_EQ(target.handled, 1);
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].icon, qv::Prompt::Icon::Information);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8("Exception:未知错误 (int)"));
}

TEST_F(Application, DirectReportGoesToTheInstalledReporter) {
    try {
        throw qv::EFOpenError("菜品表.txt");
    } catch (const std::exception& e) {
        qv::ReportException(nullptr, e);
    }
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8("文件不能打开!"));
    // There are two blanks before the kind, because without an active window the title between
    // them is empty.
    EXPECT_EQ(LogText(), "    1 2026-12-25 18:55:00  EFOpenError 菜品表.txt\r\n");
}

} // namespace

int main(int argc, char** argv) {
    // Has to happen before the application object is made, which reads it; a platform already
    // chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qv::QVApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
