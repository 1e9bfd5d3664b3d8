// The two modes, the category strip, the page steps and the preview button.
#include "app/tests/app_fixture.h"
#include "canvas/page_io.h"
#include "demo/demo_workspace.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "platform/desktop/hotkeys.h"
#include "platform/errors.h"
#include "preview/preview_server.h"
#include "records/record_grammar.h"

#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace qv::testing {
namespace {

QStringList TabCaptions(const TForm1& f) {
    QStringList out;
    for (int i = 0; i < f.PageControl1->count(); ++i) out << f.PageControl1->tabText(i);
    return out;
}

std::vector<QWidget*> Tabs(const TForm1& f) {
    std::vector<QWidget*> out;
    for (int i = 0; i < f.PageControl1->count(); ++i) out.push_back(f.PageControl1->widget(i));
    return out;
}

TA* PictureWithId(TMS& page, const std::string& id) {
    for (TA* a : page.LivePictures())
        if (a->ElementId == id) return a;
    return nullptr;
}

class Navigation : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }
    AppWorkspace ws;
};

TEST_F(Navigation, HomeShowsTheRootLevel) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(TabCaptions(f), QStringList{QStringLiteral("00首页")});
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("当前级数"));
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一级"));
    EXPECT_EQ(f.Button6->text(), QStringLiteral("上一级"));
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_TRUE(f.Button8->isEnabled());
    EXPECT_TRUE(f.Button1->isEnabled());
    EXPECT_TRUE(f.btnAddImage->isEnabled());
    EXPECT_FALSE(f.Button11->isEnabled());
    EXPECT_EQ(f.State().CurrentRecordFile, "process.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "00001");
    ASSERT_NE(f.BuiltPage(), nullptr);
    // The seeded root level: two common pictures (built, hidden on the root)
    // and the ordering entry.
    TMS& page = *f.BuiltPage();
    ASSERT_EQ(page.LivePictures().size(), 3u);
    TA* entry = PictureWithId(page, "20000");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    for (TA* a : page.LivePictures()) {
        if (a->Kind == "C") {
            EXPECT_FALSE(a->isVisible());
        }
    }
}

TEST_F(Navigation, OrderingMakesATabPerCategoryAndTheStrip) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    EXPECT_TRUE(app.failures.empty());
    EXPECT_TRUE(app.notices.empty());
    EXPECT_EQ(TabCaptions(f), (QStringList{QStringLiteral("99套餐"), QStringLiteral("01凉菜"), QStringLiteral("02热菜类")}));
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "002");
    EXPECT_EQ(f.Label1->text(), QStringLiteral("当前页面"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一页"));
    EXPECT_TRUE(f.Button5->isEnabled());
    EXPECT_EQ(f.Button6->text(), QStringLiteral("上一页"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_FALSE(f.Button8->isEnabled());
    EXPECT_TRUE(f.Button11->isEnabled());
    EXPECT_TRUE(f.btnAddImage->isEnabled());
    EXPECT_TRUE(f.Button1->isEnabled());

    const QString texts[] = {QStringLiteral("套餐"), QStringLiteral("凉菜"), QStringLiteral("热菜\r\n类")};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        QLabel* picture = f.Strip->CategoryButtons[n];
        ClickLabel* label = f.Strip->CategoryLabels[n];
        ASSERT_TRUE(picture && label);
        EXPECT_EQ(picture->parentWidget(), f.PageControl1->widget(0));
        EXPECT_EQ(picture->geometry(), QRect(60 * n, 0, 60, 60));
        EXPECT_FALSE(picture->pixmap().isNull());
        EXPECT_EQ(label->geometry(), QRect(60 * n + 10, 10, 40, 40));
        EXPECT_EQ(label->text(), texts[n]);
        EXPECT_EQ(label->hint, n);
        EXPECT_EQ(label->fontColor(), n == 0 ? QColor(Qt::yellow) : QColor(Qt::white));
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(0x80, 0, 0));
        EXPECT_EQ(label->label()->font().family(), QStringLiteral("幼圆"));
        EXPECT_EQ(label->label()->font().pointSize(), 12);
        EXPECT_TRUE(label->label()->font().bold());
        EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(f.Strip->CategoryButtons[3], nullptr);
    // The seeded common pictures are on every ordering page.
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.BuiltPage()->LivePictures().size(), 2u);
}

TEST_F(Navigation, OrderingWithoutSetMealsStartsWithTheCategoryFile) {
    ws.Catalogue({"01凉菜"}, false);
    fs::remove(ws.Path("TXT/菜品套餐表.txt"));
    AppUnderTest app(ws);
    app.form->Button10->click();
    EXPECT_EQ(TabCaptions(*app.form), QStringList{QStringLiteral("01凉菜")});
    ASSERT_TRUE(app.form->Strip->CategoryLabels[0]);
    EXPECT_EQ(app.form->Strip->CategoryLabels[0]->fontColor(), QColor(Qt::yellow));
}

TEST(StripLabelText, FourBytesPerLine) {
    struct Case {
        const char* line;
        const char* text;
    } cases[] = {
        {"01凉菜", "凉菜"},
        {"02热菜类", "热菜\r\n类"},
        {"03海鲜河鲜", "海鲜\r\n河鲜"},
        {"  04汤  ", "汤"},
        {"05AB", "AB"},
        {"06ABCDEF", "ABCD\r\nEF"},
        // Never half a character on the first line.
        {"07A套餐", "A套\r\n餐"},
        {"08", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CategoryStrip::LabelText(Gbk(c.line)), Gbk(c.text));
    }
}

TEST_F(Navigation, CategoryLabelShowsItsTabAndTurnsYellow) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    ASSERT_TRUE(f.Strip->CategoryLabels[1]);
    f.Button5->click();  // page 2 of the first category
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/0"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_NE(f.BuiltPage(), nullptr);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f.Strip->CategoryButtons[n]->parentWidget(), f.PageControl1->widget(1));
        EXPECT_EQ(f.Strip->CategoryLabels[n]->parentWidget(), f.PageControl1->widget(1));
        EXPECT_EQ(f.Strip->CategoryLabels[n]->fontColor(), n == 1 ? QColor(Qt::yellow) : QColor(Qt::white));
    }
    // The page left was saved at page 2, then cleared and set back to 1.
    auto* left = static_cast<TMS*>(f.PageControl1->widget(0));
    EXPECT_EQ(left->PageNo, 1);
    EXPECT_TRUE(left->LivePictures().empty());
    EXPECT_NE(ws.ReadBytes("TXT/layout.txt").find("002C00100000"), std::string::npos);
}

TEST_F(Navigation, OrderingPageStepsCountAndSwitchThePreviousButton) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    f.Button5->click();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    EXPECT_TRUE(f.Button6->isEnabled());
    EXPECT_TRUE(f.Button5->isEnabled());
    EXPECT_EQ(f.BuiltPage()->PageNo, 2);
    f.Button5->click();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("3/3"));
    f.Button6->click();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/3"));
    EXPECT_TRUE(f.Button6->isEnabled());
    f.Button6->click();
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/3"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_TRUE(f.Button5->isEnabled());
    EXPECT_FALSE(f.Button8->isEnabled());
    EXPECT_TRUE(f.Label5->text().endsWith(QStringLiteral(" : 002")));
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(Navigation, HomeLevelStepsAndTheAdministratorButton) {
    // The root level has a picture that opens level 00002.
    ws.Picture("sub.png");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    ws.WriteBytes("TXT/process.txt", ws.ReadBytes("TXT/process.txt") +
                                          "T00001000020000010  10  100 100 sub.png\r\n");
    f.Button9->click();
    TA* opener = PictureWithId(*f.BuiltPage(), "00002");
    ASSERT_NE(opener, nullptr);
    QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(f.State().NextScreenId, "00002");
    ASSERT_TRUE(f.Button5->isEnabled());
    f.Button5->click();
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(f.State().CurrentScreenId, "00002");
    EXPECT_EQ(f.State().ParentScreenId, "00001");
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("00001 : 00002"));
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_TRUE(f.Button6->isEnabled());
    EXPECT_FALSE(f.Button8->isEnabled());
    f.Button6->click();
    EXPECT_EQ(f.State().CurrentScreenId, "00001");
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/2"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("00000 : 00001"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_TRUE(f.Button8->isEnabled());
    EXPECT_NE(PictureWithId(*f.BuiltPage(), "00002"), nullptr);
}

TEST_F(Navigation, NextOnTheOrderingEntrySavesTheRootAndSwitchesToOrdering) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    TA* entry = PictureWithId(*f.BuiltPage(), "20000");
    ASSERT_NE(entry, nullptr);
    entry->SetBounds(QRect(111, 222, 213, 307));
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(f.Button5->isEnabled());
    f.Button5->click();
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "002");
    EXPECT_EQ(f.PageControl1->count(), 3);
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一页"));
    // The root level was written before the switch: the moved entry.
    EXPECT_NE(ws.ReadBytes("TXT/process.txt").find("T000012000000000111 161 213 307 dh_meal.png"), std::string::npos)
        << ws.ReadBytes("TXT/process.txt");
}

TEST_F(Navigation, FailedOrderingEntryFromTheEntryPictureGoesBackToTheRoot) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    const std::string before = ws.ReadBytes("TXT/process.txt");
    TA* entry = PictureWithId(*f.BuiltPage(), "20000");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    fs::remove(ws.Path("TP/cp_item.png"));
    app.ExpectNotice();
    f.Button5->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_TRUE(app.notices[0].lines.contains(QStringLiteral("TP\\cp_item.png")));
    EXPECT_EQ(f.State().CurrentRecordFile, "process.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "00001");
    EXPECT_EQ(TabCaptions(f), QStringList{QStringLiteral("00首页")});
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.BuiltPage()->LivePictures().size(), 3u);
    // A save now writes the root level again, its common records kept.
    f.Button1->click();
    const std::string after = ws.ReadBytes("TXT/process.txt");
    EXPECT_NE(after.find("hsy.png"), std::string::npos);
    EXPECT_NE(after.find("syj.png"), std::string::npos);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(Navigation, FailedHomeEntryLeavesTheOrderingPages) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    const auto tabs = Tabs(f);
    const std::string layout = ws.ReadBytes("TXT/layout.txt");
    fs::remove(ws.Path("TXT/菜品表.txt"));
    app.ExpectNotice();
    f.Button9->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading, QStringLiteral("以下文件缺失，程序无法运行！"));
    EXPECT_EQ(app.notices[0].lines, QStringList{QStringLiteral("TXT\\菜品表.txt")});
    EXPECT_EQ(Tabs(f), tabs);
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "002");
    EXPECT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一页"));
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), layout);
}

TEST_F(Navigation, FailedHomeEntryInHomeModeKeepsTheHomeFile) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    const auto tabs = Tabs(f);
    fs::remove(ws.Path("TP/syj.png"));
    app.ExpectNotice();
    f.Button9->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].lines, QStringList{QStringLiteral("syj.png")});
    EXPECT_EQ(Tabs(f), tabs);
    EXPECT_EQ(f.State().CurrentRecordFile, "process.txt");
    // A following save still writes home records.
    f.Button1->click();
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), "");
    EXPECT_NE(ws.ReadBytes("TXT/process.txt").find("T00001200000000"), std::string::npos);
}

TEST_F(Navigation, FailedFirstOrderingEntryEnablesSaveWhichThenDoesNothing) {
    fs::remove(ws.Path("TXT/菜品类别表.txt"));
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    app.ExpectNotice();
    f.Button10->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(f.State().CurrentRecordFile, "");
    EXPECT_EQ(f.PageControl1->count(), 0);
    EXPECT_TRUE(f.Button1->isEnabled());
    const auto shownBefore = app.prompt.shown.size();
    f.Button1->click();
    EXPECT_EQ(app.prompt.shown.size(), shownBefore);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), "");
}

TEST_F(Navigation, OversizePicturesAreNoticedAndOrderingOpensAllTheSame) {
    ws.WriteBytes("TP/big.jpg", std::string(1048577, 'x'));
    ws.WriteBytes("TXT/layout.txt", "002V0020100110  10  300 180 big.jpg\r\n");
    AppUnderTest app(ws);
    app.ExpectNotice();
    app.form->Button10->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading,
              QStringLiteral("以下图片分辨率过高，请调整为1024×768分辨率或更小分辨率的图片！"));
    EXPECT_EQ(app.notices[0].lines, QStringList{QStringLiteral("big.jpg")});
    EXPECT_EQ(app.form->State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(app.form->PageControl1->count(), 3);
}

// A page whose build meets a dish it cannot show (a blank price) is left
// unbuilt, but the category strip stays on the page shown and takes clicks,
// the counter shows the page, and a message names the dish: on a category
// click, a page step and the entry into ordering mode alike.
enum class Reach {
    StripClick,      // its strip label
    NextPage,        // "下一页"
    OrderingButton,  // "点菜", the first page
    EntryPicture,    // "下一级" on the ordering entry picture, the first page
};

struct FailingPageCase {
    const char* name;
    const char* categoryCode;  // of the page holding the failing table
    int pageNo;
    Reach reach;
    int shownTab;
    const char* counter;
};

void PrintTo(const FailingPageCase& c, std::ostream* os) { *os << c.name; }

class UnshowableDish : public Navigation, public ::testing::WithParamInterface<FailingPageCase> {};

TEST_P(UnshowableDish, LeavesTheStripUsableAndNamesTheDish) {
    const FailingPageCase& c = GetParam();
    ws.WriteLines("TXT/菜品表.txt", {AppWorkspace::DishLine("00001", "01", "拍黄瓜", "12", "份"),
                                     AppWorkspace::DishLine("00002", "01", "空价菜", "", "份")});
    ws.WriteBytes("TXT/layout.txt",
                  records::OrderingTableRecord(c.categoryCode, c.pageNo, {10, 100, 300, 200}, "0000100002") +
                      "\r\n");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    if (c.reach == Reach::EntryPicture) {
        f.Button9->click();
        TA* entry = PictureWithId(*f.BuiltPage(), "20000");
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    } else if (c.reach != Reach::OrderingButton) {
        f.Button10->click();
    }
    ASSERT_TRUE(app.failures.empty());
    app.prompt.shown.clear();
    switch (c.reach) {
    case Reach::StripClick: QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton); break;
    case Reach::NextPage:
    case Reach::EntryPicture: f.Button5->click(); break;
    case Reach::OrderingButton: f.Button10->click(); break;
    }
    ASSERT_EQ(app.failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(app.failures[0]), EConvertError);
    EXPECT_EQ(app.prompt.Texts(), QStringList{QStringLiteral("菜品00002空价菜未能显示！")});
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.PageControl1->currentIndex(), c.shownTab);
    EXPECT_EQ(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.Label2->text(), QString::fromLatin1(c.counter));
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(f.Strip->CategoryLabels[n]->parentWidget(), f.PageControl1->widget(c.shownTab));
        EXPECT_TRUE(f.Strip->CategoryLabels[n]->isVisible());
    }
    // Another category is still one click away.
    QTest::mouseClick(f.Strip->CategoryLabels[2], Qt::LeftButton);
    EXPECT_EQ(app.failures.size(), 1u);
    EXPECT_EQ(f.PageControl1->currentIndex(), 2);
    EXPECT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.Strip->CategoryLabels[2]->parentWidget(), f.PageControl1->widget(2));
    EXPECT_EQ(f.Strip->CategoryLabels[2]->fontColor(), QColor(Qt::yellow));
}

INSTANTIATE_TEST_SUITE_P(Navigation, UnshowableDish,
                         ::testing::Values(FailingPageCase{"CategoryClick", "01", 1, Reach::StripClick, 1, "1/0"},
                                           FailingPageCase{"NextPage", "99", 2, Reach::NextPage, 0, "2/2"},
                                           FailingPageCase{"OrderingEntry", "99", 1, Reach::OrderingButton, 0, "1/1"},
                                           FailingPageCase{"EntryPicture", "99", 1, Reach::EntryPicture, 0, "1/1"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Navigation, StripMovesTenPixelsPerPressWithoutLimit) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    for (int i = 0; i < 3; ++i) f.Button14->click();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(f.Strip->CategoryButtons[n]->x(), 60 * n - 30);
        EXPECT_EQ(f.Strip->CategoryLabels[n]->x(), 60 * n + 10 - 30);
    }
    for (int i = 0; i < 30; ++i) f.Button14->click();
    EXPECT_EQ(f.Strip->CategoryButtons[0]->x(), -330);
    for (int i = 0; i < 34; ++i) f.Button15->click();
    EXPECT_EQ(f.Strip->CategoryButtons[0]->x(), 10);
    EXPECT_EQ(f.Strip->CategoryLabels[2]->x(), 140);
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(Navigation, PageControlDoesNotSwitchByItself) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    f.PageControl1->setFocus();
    QTest::keyClick(f.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyClick(f.PageControl1, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_NE(f.BuiltPage(), nullptr);
}

// ---- Preview server button ----------------------------------------------------

TEST_F(Navigation, PreviewButtonWithAMissingFileShowsTheNoticeAndChangesNothing) {
    fs::remove(ws.Path("TP/cp_item.png"));
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    app.ExpectNotice();
    f.Button4->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading, QStringLiteral("以下文件缺失，程序无法运行！"));
    EXPECT_TRUE(app.notices[0].lines.contains(QStringLiteral("TP\\cp_item.png")));
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
    EXPECT_TRUE(f.Server() == nullptr || !f.Server()->IsRunning());
}

TEST_F(Navigation, PreviewButtonStartsAndStops) {
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    f.Button4->click();
    ASSERT_TRUE(app.failures.empty());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("停止服务"));
    ASSERT_NE(f.Server(), nullptr);
    EXPECT_TRUE(f.Server()->IsRunning());
    EXPECT_EQ(f.Server()->BoundPort(), port);
    // While running, files missing make the button do nothing at all.
    fs::rename(ws.Path("TP/cp_item.png"), ws.Path("TP/cp_item.bak"));
    app.ExpectNotice();
    f.Button4->click();
    EXPECT_EQ(app.notices.size(), 1u);
    EXPECT_TRUE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("停止服务"));
    fs::rename(ws.Path("TP/cp_item.bak"), ws.Path("TP/cp_item.png"));
    f.Button4->click();
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
    // Closing with the server running stops it.
    f.Button4->click();
    ASSERT_TRUE(f.Server()->IsRunning());
    f.close();
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
}

TEST_F(Navigation, PreviewPortInUseReachesTheReporterAndKeepsTheCaption) {
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    AppUnderTest app(ws, taken.serverPort());
    TForm1& f = *app.form;
    f.Button4->click();
    ASSERT_EQ(app.failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(app.failures[0]), ESocketError);
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
}

TEST_F(Navigation, SaveStopsThePreviewServer) {
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    f.Button10->click();
    f.Button4->click();
    ASSERT_TRUE(f.Server() && f.Server()->IsRunning());
    f.Button1->click();
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
    EXPECT_TRUE(app.prompt.Texts().contains(QStringLiteral("数据保存完成！")));
}

} // namespace
} // namespace qv::testing

namespace qv::testing {
namespace {

// The demo installation, walked as an operator would: both modes, every
// category, page steps; nothing may fail or be complained about.
TEST(DemoWorkspace, BothModesAndEveryCategoryOpenCleanly) {
    AppWorkspace ws;
    demo::WriteDemoWorkspace(ws.root);
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    ASSERT_NE(f.BuiltPage(), nullptr);
    f.Button10->click();
    ASSERT_NE(f.BuiltPage(), nullptr);
    const int tabs = f.PageControl1->count();
    EXPECT_EQ(tabs, static_cast<int>(demo::DemoCategories().size()) + (demo::DemoSetMeals().empty() ? 0 : 1));
    for (int n = tabs - 1; n >= 0; --n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(f.Strip->CategoryLabels[n]);
        QTest::mouseClick(f.Strip->CategoryLabels[n], Qt::LeftButton);
        EXPECT_EQ(f.PageControl1->currentIndex(), n);
        EXPECT_EQ(f.Label2->text(), QStringLiteral("1/0"));
        f.Button5->click();
        EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
        f.Button6->click();
        EXPECT_EQ(f.Label2->text(), QStringLiteral("1/2"));
        EXPECT_NE(f.BuiltPage(), nullptr);
    }
    EXPECT_TRUE(app.failures.empty());
    EXPECT_TRUE(app.notices.empty());
    EXPECT_TRUE(app.prompt.shown.empty()) << app.prompt.Texts().join('|').toStdString();
}

} // namespace
} // namespace qv::testing

namespace qv::testing {
namespace {

class Editing : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }
    TA* SelectCommonPicture(TForm1& f, const char* file) {
        for (TA* a : f.BuiltPage()->LivePictures())
            if (a->FileNamePart() == file) {
                QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() / 2, a->height() / 2));
                return a;
            }
        return nullptr;
    }
    AppWorkspace ws;
};

TEST_F(Editing, HotKeysNudgeTheSelectedElementAndShowItsBounds) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    TA* hsy = SelectCommonPicture(f, "hsy.png");
    ASSERT_NE(hsy, nullptr);
    ASSERT_TRUE(f.Button3->isEnabled());
    const QRect start = hsy->geometry();
    // Delivered the way the system-wide keys arrive: modifier and key code.
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl, GlobalHotKeys::kKeyRight);
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl, GlobalHotKeys::kKeyDown);
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModShift, GlobalHotKeys::kKeyRight);
    EXPECT_EQ(hsy->geometry(), QRect(start.x() + 1, start.y() + 1, start.width() + 1, start.height()));
    EXPECT_EQ(f.Labelx->text(), QString::number(start.x() + 1));
    EXPECT_EQ(f.Labely->text(), QString::number(start.y() + 1));
    EXPECT_EQ(f.Labelw->text(), QString::number(start.width() + 1));
    // Ctrl and Shift together is no nudge.
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl | GlobalHotKeys::kModShift, GlobalHotKeys::kKeyLeft);
    EXPECT_EQ(hsy->x(), start.x() + 1);
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(Editing, DeleteKeyDeletesTheSelectedPictureOnlyWhileDeleteIsEnabled) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_Delete);  // nothing selected yet
    EXPECT_EQ(f.BuiltPage()->LivePictures().size(), 2u);
    ASSERT_NE(SelectCommonPicture(f, "ydcp.png"), nullptr);
    QTest::keyClick(&f, Qt::Key_Delete);
    ASSERT_EQ(f.BuiltPage()->LivePictures().size(), 1u);
    EXPECT_EQ(f.BuiltPage()->LivePictures()[0]->FileNamePart(), "hsy.png");
    EXPECT_FALSE(f.Button3->isEnabled());
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(f.BuiltPage()->LivePictures().size(), 1u);
}

TEST_F(Editing, AModeEntryLeavesNoElementCommandEnabled) {
    // The builders leave the last built element as the selection; deleting
    // must still wait for the operator's own click.
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    ASSERT_NE(SelectCommonPicture(f, "dh_meal.png"), nullptr);
    ASSERT_TRUE(f.Button3->isEnabled());
    ASSERT_TRUE(f.Button2->isEnabled());
    const std::string home = ws.ReadBytes("TXT/process.txt");
    f.Button9->click();
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button2->isEnabled());
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(f.BuiltPage()->LivePictures().size(), 3u);
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home);
    f.Button10->click();
    SelectCommonPicture(f, "hsy.png");
    ASSERT_TRUE(f.Button3->isEnabled());
    f.Button10->click();
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button16->isEnabled());
}

TEST_F(Editing, APageWhoseBuildFailedTakesNoEditsAndSaysSo) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button9->click();
    // A root picture whose X is no number: the level cannot be built.
    ws.WriteBytes("TXT/process.txt",
                  ws.ReadBytes("TXT/process.txt") + "T0000130000000005x0 0   110 110 dh_meal.png\r\n");
    f.Button9->click();
    ASSERT_EQ(app.failures.size(), 1u);
    ASSERT_EQ(f.BuiltPage(), nullptr);
    const std::string home = ws.ReadBytes("TXT/process.txt");
    ASSERT_NE(home.find("5x0 "), std::string::npos);

    const QString refusal = QStringLiteral("本页未能完整载入，不能修改或保存!");
    for (QPushButton* command : {f.btnAddImage, f.Button8, f.Button2, f.Button1}) {
        app.prompt.shown.clear();
        command->setEnabled(true);
        command->click();
        EXPECT_EQ(app.prompt.Texts(), QStringList{refusal}) << command->text().toStdString();
    }
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home);
    EXPECT_EQ(app.failures.size(), 1u);
}

TEST_F(Editing, EnteringAModeAgainDropsUnsavedEdits) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Button10->click();
    const std::string layout = ws.ReadBytes("TXT/layout.txt");
    TA* hsy = SelectCommonPicture(f, "hsy.png");
    ASSERT_NE(hsy, nullptr);
    const QRect start = hsy->geometry();
    hsy->SetBounds(start.translated(50, 50));
    f.Button10->click();
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), layout);
    TA* again = SelectCommonPicture(f, "hsy.png");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->geometry(), start);
}

} // namespace
} // namespace qv::testing
