// A picture a record names that cannot be shown, met through the window:
// the category strip stays on the page while the operator is told, and the
// record survives leaving the category until the file is back.
#include "app/tests/app_fixture.h"
#include "canvas/ta.h"
#include "canvas/tms.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

namespace qv::testing {
namespace {

TA* PictureNamed(TMS& page, const std::string& name) {
    for (TA* a : page.Pictures.Live())
        if (a->Record().fileName == name) return a;
    return nullptr;
}

TEST(UnshownPictureInTheWindow, TheStripStaysAndTheRecordIsKeptUntilThePictureIsBack) {
    AppWorkspace ws;
    ws.Complete({"01凉菜", "02热菜类"}, false);
    const std::string record = "002V00202001" "400 39  320 200 30003.jpg";
    ws.WriteBytes("TXT/layout.txt", record + "\r\n");
    ws.Picture("30003.jpg");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    QCoreApplication::processEvents();
    ASSERT_TRUE(f.Strip->CategoryLabels[1]);
    // The picture goes while the editor is in ordering mode.
    std::filesystem::remove(ws.Path("TP/30003.jpg"));

    int told = 0;
    app.prompt.onMessage = [&](const QString& text) {
        ++told;
        EXPECT_EQ(text, QStringLiteral("30003.jpg图片文件不存在!"));
        // The box is open: the strip must be on the shown page.
        QWidget* shown = f.PageControl1->currentWidget();
        for (int n = 0; n < 2; ++n) {
            SCOPED_TRACE(n);
            EXPECT_EQ(f.Strip->CategoryLabels[n]->parentWidget(), shown);
            EXPECT_TRUE(f.Strip->CategoryLabels[n]->isVisible());
        }
    };
    QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    auto* page = static_cast<TMS*>(f.PageControl1->currentWidget());
    ASSERT_TRUE(PictureNamed(*page, "30003.jpg"));
    EXPECT_TRUE(PictureNamed(*page, "30003.jpg")->ShowsPlaceholder());

    QTest::mouseClick(f.Strip->CategoryLabels[0], Qt::LeftButton);  // saves the page left
    QCoreApplication::processEvents();
    EXPECT_NE(ws.ReadBytes("TXT/layout.txt").find(record), std::string::npos);

    ws.Picture("30003.jpg");
    QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 1);
    page = static_cast<TMS*>(f.PageControl1->currentWidget());
    ASSERT_TRUE(PictureNamed(*page, "30003.jpg"));
    EXPECT_FALSE(PictureNamed(*page, "30003.jpg")->ShowsPlaceholder());
    EXPECT_TRUE(app.failures.empty());
}

} // namespace
} // namespace qv::testing
