// The two modes, the category strip, the page steps and the preview button.
#include "app/tests/app_fixture.h"
#include "canvas/nudge.h"
#include "canvas/page_io.h"
#include "demo/demo_workspace.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit5.h"
#include "commands/Unit6.h"
#include "platform/desktop/hotkeys.h"
#include "platform/errors.h"
#include "preview/preview_server.h"
#include "records/record_grammar.h"
#include "records/record_store.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

namespace qv::testing {
namespace {

// A caption is the two-digit code followed by the name, so comparing the whole list checks number,
// order and text of the tabs at once.
QStringList TabCaptions(const TForm1& f) {
    QStringList out;
    for (int i = 0; i < f.PageControl1->count(); ++i) out << f.PageControl1->tabText(i);
    return out;
}

// Returns the page widgets themselves. When a mode entry fails, the same pointers before and after
// show that the old pages were kept and not built again with the same captions.
std::vector<QWidget*> Tabs(const TForm1& f) {
    std::vector<QWidget*> out;
    for (int i = 0; i < f.PageControl1->count(); ++i) out.push_back(f.PageControl1->widget(i));
    return out;
}

class Navigation : public ::testing::Test {
protected:
    // Runs before a test creates its AppUnderTest, so a test can still change or remove files of
    // the complete workspace and have the editor open on the result.
    void SetUp() override { ws.Complete(); }
    AppWorkspace ws;
};

TEST_F(Navigation, HomeShowsTheRootLevel) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(TabCaptions(f), QStringList{QStringLiteral("00首页")});
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    EXPECT_EQ(f.Label1->text(), QStringLiteral("当前级数"));
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一级"));
    EXPECT_EQ(f.Button6->text(), QStringLiteral("上一级"));
    // Next waits for a selected picture that leads somewhere, and the root has no level above it,
    // so both steps are off on entry.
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
    // Live counts hidden pictures too: the three are the two common ones of kind C and the entry
    // 20000, which alone shows at the root.
    ASSERT_EQ(page.Pictures.Live().size(), 3u);
    TA* entry = PictureWithId(page, "20000");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isVisible());
    for (TA* a : page.Pictures.Live()) {
        if (a->Record().kind == "C") {
            EXPECT_FALSE(a->isVisible());
        }
    }
}

TEST_F(Navigation, OrderingMakesATabPerCategoryAndTheStrip) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_TRUE(app.notices.empty());
    // The set-meal tab comes first in spite of its code 99; the category file's lines follow in
    // file order.
    EXPECT_EQ(TabCaptions(f), (QStringList{QStringLiteral("99套餐"), QStringLiteral("01凉菜"), QStringLiteral("02热菜类")}));
    EXPECT_EQ(f.PageControl1->currentIndex(), 0);
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "002");
    EXPECT_EQ(f.Label1->text(), QStringLiteral("当前页面"));
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    EXPECT_EQ(f.Button5->text(), QStringLiteral("下一页"));
    // On at 1/1 as well: in ordering mode Next may step past the last page counted so far, unlike
    // at home, where it needs a picture to follow.
    EXPECT_TRUE(f.Button5->isEnabled());
    EXPECT_EQ(f.Button6->text(), QStringLiteral("上一页"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_FALSE(f.Button8->isEnabled());
    EXPECT_TRUE(f.Button11->isEnabled());
    EXPECT_TRUE(f.btnAddImage->isEnabled());
    EXPECT_TRUE(f.Button1->isEnabled());

    // The code is stripped and a line holds four GBK bytes, which is two Chinese characters; the
    // third character of the last category goes to a second line.
    const QString texts[] = {QStringLiteral("套餐"), QStringLiteral("凉菜"), QStringLiteral("热菜\r\n类")};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        QLabel* picture = f.Strip->CategoryButtons[n];
        ClickLabel* label = f.Strip->CategoryLabels[n];
        ASSERT_TRUE(picture && label);
        EXPECT_EQ(picture->parentWidget(), f.PageControl1->widget(0));
        // Buttons are 60 pixels wide and stand side by side; a label is inset by 10 pixels. For n
        // = 2 the button starts at x = 120 and its label at 130.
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
    // Slots past the last category stay null, so code that walks the strip has to test the
    // pointer.
    EXPECT_EQ(f.Strip->CategoryButtons[3], nullptr);
    // The seeded common pictures are on every ordering page.
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 2u);
}

TEST_F(Navigation, OrderingWithoutSetMealsStartsWithTheCategoryFile) {
    ws.Catalogue({"01凉菜"}, false);
    // SetUp has already written this file, and Catalogue with setMeals false leaves it in place,
    // so it has to be removed by hand.
    fs::remove(ws.Path("TXT/菜品套餐表.txt"));
    AppUnderTest app(ws);
    app.form->Run(CommandId::Ordering);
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
    // LabelText works on GBK bytes, so the UTF-8 literals are converted on both sides. In 07A套餐
    // the A and the first character take 1 + 2 = 3 bytes; the next character would end at byte 5,
    // so it moves to the second line whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CategoryStrip::LabelText(Gbk(c.line)), Gbk(c.text));
    }
}

TEST_F(Navigation, CategoryLabelShowsItsTabAndTurnsYellow) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    ASSERT_TRUE(f.Strip->CategoryLabels[1]);
    f.Run(CommandId::NextPage);  // page 2 of the first category
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(f.PageControl1->currentIndex(), 1);
    // A category click sets the total to 0 and leaves it there; the total is counted up again by
    // page steps, as the demo walk shows with 1/0 followed by 2/2.
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/0"));
    EXPECT_FALSE(f.Button6->isEnabled());
    EXPECT_NE(f.BuiltPage(), nullptr);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // The same widgets are moved from page to page: there is one strip, and its parent is the
        // page shown.
        EXPECT_EQ(f.Strip->CategoryButtons[n]->parentWidget(), f.PageControl1->widget(1));
        EXPECT_EQ(f.Strip->CategoryLabels[n]->parentWidget(), f.PageControl1->widget(1));
        EXPECT_EQ(f.Strip->CategoryLabels[n]->fontColor(), n == 1 ? QColor(Qt::yellow) : QColor(Qt::white));
    }
    // The page left was saved at page 2, then cleared and set back to 1.
    auto* left = static_cast<TMS*>(f.PageControl1->widget(0));
    EXPECT_EQ(left->Frame.at.pageNo, 1);
    EXPECT_TRUE(left->Pictures.Live().empty());
    EXPECT_NE(ws.ReadBytes("TXT/layout.txt").find("002C00100000"), std::string::npos);
}

TEST_F(Navigation, OrderingPageStepsCountAndSwitchThePreviousButton) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    f.Run(CommandId::NextPage);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    EXPECT_TRUE(f.Button6->isEnabled());
    EXPECT_TRUE(f.Button5->isEnabled());
    EXPECT_EQ(f.BuiltPage()->Frame.at.pageNo, 2);
    f.Run(CommandId::NextPage);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("3/3"));
    // Going back lowers the first figure and leaves the second, the highest page reached so far:
    // 3/3, then 2/3 and 1/3.
    f.Run(CommandId::PreviousPage);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/3"));
    EXPECT_TRUE(f.Button6->isEnabled());
    f.Run(CommandId::PreviousPage);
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
    ws.WriteBytes("TXT/process.txt", "");
    records::RecordStore(Workspace(ws.root)).SeedDefaultRecords(records::kHomeFile);
    // The line reads kind T, level 00001, element id 00002 and 00000 for the level above, then x,
    // y, width and height in four columns each and the picture's file. The element id is at the
    // same time the level that the picture opens.
    ws.WriteBytes("TXT/process.txt", ws.ReadBytes("TXT/process.txt") +
                                          "T00001000020000010  10  100 100 sub.png\r\n");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    TA* opener = PictureWithId(*f.BuiltPage(), "00002");
    ASSERT_NE(opener, nullptr);
    QTest::mouseClick(opener, Qt::LeftButton, {}, QPoint(50, 50));
    // The click does more than select: the picture's id becomes the next screen, and that turns
    // the Next button on.
    EXPECT_EQ(f.State().NextScreenId, "00002");
    ASSERT_TRUE(f.Button5->isEnabled());
    f.Run(CommandId::NextPage);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(f.State().CurrentScreenId, "00002");
    EXPECT_EQ(f.State().ParentScreenId, "00001");
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("00001 : 00002"));
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_TRUE(f.Button6->isEnabled());
    // The administrator entry is offered at the root and not on the level below, so its button
    // goes off here and comes on again after the step back to 00001.
    EXPECT_FALSE(f.Button8->isEnabled());
    f.Run(CommandId::PreviousPage);
    EXPECT_EQ(f.State().CurrentScreenId, "00001");
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/2"));
    EXPECT_EQ(f.Label5->text(), QStringLiteral("00000 : 00001"));
    EXPECT_FALSE(f.Button6->isEnabled());
    // The root is built anew on the way back and nothing is selected, so Next is off although the
    // opener is there again.
    EXPECT_FALSE(f.Button5->isEnabled());
    EXPECT_TRUE(f.Button8->isEnabled());
    EXPECT_NE(PictureWithId(*f.BuiltPage(), "00002"), nullptr);
}

TEST_F(Navigation, NextOnTheOrderingEntrySavesTheRootAndSwitchesToOrdering) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    TA* entry = PictureWithId(*f.BuiltPage(), "20000");
    ASSERT_NE(entry, nullptr);
    // Page and record differ in y by 61: the page's 222 is written as 161, while x, width and
    // height stay as they are. The entry is moved without a save, so the new figures can reach the
    // file only through the step's own save.
    entry->SetBounds(QRect(111, 222, 213, 307));
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    ASSERT_TRUE(f.Button5->isEnabled());
    f.Run(CommandId::NextPage);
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
    f.Run(CommandId::Home);
    const std::string before = ws.ReadBytes("TXT/process.txt");
    TA* entry = PictureWithId(*f.BuiltPage(), "20000");
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    // Removed after home mode was entered, so the root stands and it is the check made on entering
    // ordering mode that finds the file missing.
    fs::remove(ws.Path("TP/cp_item.png"));
    // Has to be queued before the command, because the notice dialog is answered while the command
    // is still running.
    app.ExpectNotice();
    f.Run(CommandId::NextPage);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_TRUE(app.notices[0].lines.contains(QStringLiteral("TP\\cp_item.png")));
    // The failed switch must put back both the tab and the record file name. If the name stayed on
    // layout.txt, the save further down would be aimed at the ordering file while the root level
    // is shown.
    EXPECT_EQ(f.State().CurrentRecordFile, "process.txt");
    EXPECT_EQ(f.State().CurrentScreenId, "00001");
    EXPECT_EQ(TabCaptions(f), QStringList{QStringLiteral("00首页")});
    EXPECT_EQ(f.Label2->text(), QStringLiteral("1/1"));
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 3u);
    // A save now writes the root level again, its common records kept.
    f.Run(CommandId::Save);
    const std::string after = ws.ReadBytes("TXT/process.txt");
    EXPECT_NE(after.find("hsy.png"), std::string::npos);
    EXPECT_NE(after.find("syj.png"), std::string::npos);
    // Equal length speaks against a record dropped or written twice; together with the two names
    // found above it shows that the common records survived.
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(Navigation, FailedHomeEntryLeavesTheOrderingPages) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    const auto tabs = Tabs(f);
    const std::string layout = ws.ReadBytes("TXT/layout.txt");
    // The home entry checks the catalogue as well, so a missing dish file stops it although no
    // dish list can be placed at home.
    fs::remove(ws.Path("TXT/菜品表.txt"));
    app.ExpectNotice();
    f.Run(CommandId::Home);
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
    f.Run(CommandId::Home);
    const auto tabs = Tabs(f);
    // One of the two common pictures at home. The notice lists it by its bare name, whereas
    // cp_item.png is listed together with its folder.
    fs::remove(ws.Path("TP/syj.png"));
    app.ExpectNotice();
    f.Run(CommandId::Home);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].lines, QStringList{QStringLiteral("syj.png")});
    EXPECT_EQ(Tabs(f), tabs);
    EXPECT_EQ(f.State().CurrentRecordFile, "process.txt");
    // A following save still writes home records.
    f.Run(CommandId::Save);
    // ReadBytes gives an empty string for a missing file as well, so this says that no ordering
    // records were written, whether or not the file was created.
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), "");
    EXPECT_NE(ws.ReadBytes("TXT/process.txt").find("T00001200000000"), std::string::npos);
}

// With no page there is nothing to save: "保存 " stays off.
TEST_F(Navigation, FailedFirstOrderingEntryLeavesSaveOff) {
    // The category file is missing from the start, so there is no earlier mode to fall back to:
    // the record file name stays empty and no tab is made.
    fs::remove(ws.Path("TXT/菜品类别表.txt"));
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    app.ExpectNotice();
    f.Run(CommandId::Ordering);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(f.State().CurrentRecordFile, "");
    EXPECT_EQ(f.PageControl1->count(), 0);
    EXPECT_FALSE(f.Button1->isEnabled());
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), "");
}

TEST_F(Navigation, OversizePicturesAreNoticedAndOrderingOpensAllTheSame) {
    // One byte more than 1 MiB (1048576). The content is no picture at all, so it is the size in
    // bytes that sets off the notice.
    ws.WriteBytes("TP/big.jpg", std::string(1048577, 'x'));
    ws.WriteBytes("TXT/layout.txt", "002V0020100110  10  300 180 big.jpg\r\n");
    AppUnderTest app(ws);
    app.ExpectNotice();
    app.form->Run(CommandId::Ordering);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading,
              QStringLiteral("以下图片分辨率过高，请调整为1024×768分辨率或更小分辨率的图片！"));
    EXPECT_EQ(app.notices[0].lines, QStringList{QStringLiteral("big.jpg")});
    // This notice is a warning and does not stop the entry, unlike the one for missing files.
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
    // Place in the strip, where 0 is the set meals and 1 is category 01. The strip click moves to
    // tab 1; the other roads end on tab 0, since their failing page belongs to code 99.
    int shownTab;
    // After a category click the total reads 0; after the other roads it equals the page shown.
    const char* counter;
};

// GoogleTest finds this by the argument's namespace and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const FailingPageCase& c, std::ostream* os) { *os << c.name; }

class UnshowableDish : public Navigation, public ::testing::WithParamInterface<FailingPageCase> {};

TEST_P(UnshowableDish, LeavesTheStripUsableAndNamesTheDish) {
    const FailingPageCase& c = GetParam();
    // The table below lists the dishes 00001 and 00002 as one run of five-character ids. The first
    // has the price 12 and can be shown; the second has nine blanks in the price column, so the
    // build fails on it and the message has to name 00002.
    ws.WriteLines("TXT/菜品表.txt", {AppWorkspace::DishLine("00001", "01", "拍黄瓜", "12", "份"),
                                     AppWorkspace::DishLine("00002", "01", "空价菜", "", "份")});
    ws.WriteBytes("TXT/layout.txt",
                  records::OrderingTableRecord(c.categoryCode, c.pageNo, {10, 100, 300, 200}, "0000100002") +
                      "\r\n");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // Brings the editor to the point just before the failing page. The strip click and the page
    // step need ordering mode first, which opens because their failing table is on 01 page 1 or 99
    // page 2 and not on the first page shown; the ordering button needs nothing.
    if (c.reach == Reach::EntryPicture) {
        f.Run(CommandId::Home);
        TA* entry = PictureWithId(*f.BuiltPage(), "20000");
        ASSERT_NE(entry, nullptr);
        QTest::mouseClick(entry, Qt::LeftButton, {}, QPoint(100, 100));
    } else if (c.reach != Reach::OrderingButton) {
        f.Run(CommandId::Ordering);
    }
    ASSERT_TRUE(app.failures.empty());
    // Drops messages from the way here, so that the list below holds what the failing step itself
    // said.
    app.prompt.shown.clear();
    switch (c.reach) {
    case Reach::StripClick: QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton); break;
    case Reach::NextPage:
    case Reach::EntryPicture: f.Run(CommandId::NextPage); break;
    case Reach::OrderingButton: f.Run(CommandId::Ordering); break;
    }
    // The error goes two ways: the exception reaches the failure handler, and the operator gets a
    // message with the dish's id and name. The assertion guards the index on the next line.
    ASSERT_EQ(app.failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(app.failures[0]), EConvertError);
    EXPECT_EQ(app.prompt.Texts(), QStringList{QStringLiteral("菜品00002空价菜未能显示！")});
    EXPECT_EQ(f.State().CurrentRecordFile, "layout.txt");
    EXPECT_EQ(f.PageControl1->currentIndex(), c.shownTab);
    // No page counts as built, though the tab is in front and the counter shows its number; code
    // that needs a finished page can tell the two apart by this.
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
    f.Run(CommandId::Ordering);
    // Three presses of 10 pixels give -30 for buttons and labels alike, so the labels stay on
    // their pictures.
    for (int i = 0; i < 3; ++i) f.Run(CommandId::StripLeft);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(f.Strip->CategoryButtons[n]->x(), 60 * n - 30);
        EXPECT_EQ(f.Strip->CategoryLabels[n]->x(), 60 * n + 10 - 30);
    }
    // Thirty more presses bring the first button to -330, beyond the 180 pixels the three buttons
    // take up; 34 presses back end at +10, right of where the strip began.
    for (int i = 0; i < 30; ++i) f.Run(CommandId::StripLeft);
    EXPECT_EQ(f.Strip->CategoryButtons[0]->x(), -330);
    for (int i = 0; i < 34; ++i) f.Run(CommandId::StripRight);
    EXPECT_EQ(f.Strip->CategoryButtons[0]->x(), 10);
    EXPECT_EQ(f.Strip->CategoryLabels[2]->x(), 140);
    EXPECT_TRUE(app.failures.empty());
}

TEST_F(Navigation, PageControlDoesNotSwitchByItself) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    f.PageControl1->setFocus();
    // Keys by which tab widgets usually switch. A switch made that way would skip what the form
    // does on a category click: saving the page left, building the new one and moving the strip to
    // it.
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
    f.Run(CommandId::Preview);
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading, QStringLiteral("以下文件缺失，程序无法运行！"));
    EXPECT_TRUE(app.notices[0].lines.contains(QStringLiteral("TP\\cp_item.png")));
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
    // Either state passes: no server object at all, or one that is not running.
    EXPECT_TRUE(f.Server() == nullptr || !f.Server()->IsRunning());
}

TEST_F(Navigation, PreviewButtonStartsAndStops) {
    // The probe's port is free again when FreeTcpPort returns, and 0 means none was found; the
    // editor then binds it as its own preview port.
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    f.Run(CommandId::Preview);
    ASSERT_TRUE(app.failures.empty());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("停止服务"));
    ASSERT_NE(f.Server(), nullptr);
    EXPECT_TRUE(f.Server()->IsRunning());
    EXPECT_EQ(f.Server()->BoundPort(), port);
    // While running, files missing make the button do nothing at all.
    fs::rename(ws.Path("TP/cp_item.png"), ws.Path("TP/cp_item.bak"));
    // The check for missing files comes before the decision to start or stop, so with cp_item.png
    // renamed away the same click that would stop the server shows the notice and leaves it
    // running.
    app.ExpectNotice();
    f.Run(CommandId::Preview);
    EXPECT_EQ(app.notices.size(), 1u);
    EXPECT_TRUE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("停止服务"));
    fs::rename(ws.Path("TP/cp_item.bak"), ws.Path("TP/cp_item.png"));
    f.Run(CommandId::Preview);
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
    // Closing with the server running stops it.
    f.Run(CommandId::Preview);
    ASSERT_TRUE(f.Server()->IsRunning());
    f.close();
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
}

// The button asks the server whether it runs: one that stopped by other
// means is started again by the next click, not "stopped" once more.
TEST_F(Navigation, PreviewButtonStartsAServerThatStoppedBehindItsBack) {
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    f.Run(CommandId::Preview);
    ASSERT_TRUE(f.Server() && f.Server()->IsRunning());
    // Stopped past the button. If the command went by its caption or a flag of its own, the next
    // click would be taken as a stop and the server would stay down.
    f.Server()->Stop();
    f.Run(CommandId::Preview);
    ASSERT_TRUE(app.failures.empty());
    EXPECT_TRUE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("停止服务"));
    f.Run(CommandId::Preview);
    EXPECT_FALSE(f.Server()->IsRunning());
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
}

TEST_F(Navigation, PreviewPortInUseReachesTheReporterAndKeepsTheCaption) {
    QTcpServer taken;
    // Held open until the test ends, so the editor's attempt to bind the same port has to fail.
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    AppUnderTest app(ws, taken.serverPort());
    TForm1& f = *app.form;
    f.Run(CommandId::Preview);
    ASSERT_EQ(app.failures.size(), 1u);
    EXPECT_THROW(std::rethrow_exception(app.failures[0]), ESocketError);
    EXPECT_EQ(f.Button4->text(), QStringLiteral("开启服务"));
}

TEST_F(Navigation, SaveStopsThePreviewServer) {
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    // Save needs a built page, so a mode is entered first; the server is started after it and has
    // to be running for the check to mean anything.
    f.Run(CommandId::Ordering);
    f.Run(CommandId::Preview);
    ASSERT_TRUE(f.Server() && f.Server()->IsRunning());
    f.Run(CommandId::Save);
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
    f.Run(CommandId::Home);
    ASSERT_NE(f.BuiltPage(), nullptr);
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    const int tabs = f.PageControl1->count();
    // A tab for each category, plus one for the set meals if the demo has some.
    EXPECT_EQ(tabs, static_cast<int>(demo::DemoCategories().size()) + (demo::DemoSetMeals().empty() ? 0 : 1));
    // From the last tab to the first: ordering mode opens on tab 0, so with several tabs no click
    // lands on the tab already shown.
    for (int n = tabs - 1; n >= 0; --n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(f.Strip->CategoryLabels[n]);
        QTest::mouseClick(f.Strip->CategoryLabels[n], Qt::LeftButton);
        EXPECT_EQ(f.PageControl1->currentIndex(), n);
        EXPECT_EQ(f.Label2->text(), QStringLiteral("1/0"));
        f.Run(CommandId::NextPage);
        EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
        f.Run(CommandId::PreviousPage);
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
    // Clicks the middle of the first live picture with this file name, which selects it as the
    // operator would. Unlike Leaving::Named it does not ask whether the picture is visible;
    // nullptr means no such picture on the page.
    TA* SelectCommonPicture(TForm1& f, const char* file) {
        for (TA* a : f.BuiltPage()->Pictures.Live())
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
    f.Run(CommandId::Ordering);
    TA* hsy = SelectCommonPicture(f, "hsy.png");
    ASSERT_NE(hsy, nullptr);
    ASSERT_TRUE(f.Button3->isEnabled());
    const QRect start = hsy->geometry();
    // Delivered the way the system-wide keys arrive: modifier and key code.
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl, GlobalHotKeys::kKeyRight);
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModControl, GlobalHotKeys::kKeyDown);
    emit f.HotKeys()->hotKey(GlobalHotKeys::kModShift, GlobalHotKeys::kKeyRight);
    // Ctrl with an arrow moves by one pixel and Shift with an arrow changes the size: right and
    // down shift the origin by (1, 1), Shift+Right adds 1 to the width, and the height stays.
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
    f.Run(CommandId::Ordering);
    // Key shortcuts are matched in the active window, so the form has to be active before a key
    // press sent to it can reach a command.
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_Delete);  // nothing selected yet
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 2u);
    ASSERT_NE(SelectCommonPicture(f, "ydcp.png"), nullptr);
    QTest::keyClick(&f, Qt::Key_Delete);
    ASSERT_EQ(f.BuiltPage()->Pictures.Live().size(), 1u);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live()[0]->FileNamePart(), "hsy.png");
    EXPECT_FALSE(f.Button3->isEnabled());
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 1u);
}

TEST_F(Editing, AModeEntryLeavesNoElementCommandEnabled) {
    // The builders leave the last built element as the selection; deleting
    // must still wait for the operator's own click.
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    ASSERT_NE(SelectCommonPicture(f, "dh_meal.png"), nullptr);
    ASSERT_TRUE(f.Button3->isEnabled());
    ASSERT_TRUE(f.Button2->isEnabled());
    const std::string home = ws.ReadBytes("TXT/process.txt");
    f.Run(CommandId::Home);
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button2->isEnabled());
    QApplication::setActiveWindow(&f);
    QTest::keyClick(&f, Qt::Key_Delete);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 3u);
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home);
    f.Run(CommandId::Ordering);
    SelectCommonPicture(f, "hsy.png");
    ASSERT_TRUE(f.Button3->isEnabled());
    f.Run(CommandId::Ordering);
    EXPECT_FALSE(f.Button3->isEnabled());
    EXPECT_FALSE(f.Button16->isEnabled());
}

TEST_F(Editing, APageWhoseBuildFailedTakesNoEditsAndSaysSo) {
    ws.UnbuildableHomeRoot();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    ASSERT_EQ(app.failures.size(), 1u);
    ASSERT_EQ(f.BuiltPage(), nullptr);
    const std::string home = ws.ReadBytes("TXT/process.txt");
    // The bad record must still be in the file: entering the mode has not rewritten it, and the
    // comparison after the loop relies on this copy.
    ASSERT_NE(home.find("5x0 "), std::string::npos);

    const QString refusal = QStringLiteral("本页未能完整载入，不能修改或保存!");
    for (QPushButton* command : {f.btnAddImage, f.Button8, f.Button2, f.Button1}) {
        app.prompt.shown.clear();
        // click() does nothing on a disabled button. Enabling it by force tests the refusal inside
        // the command itself, which has to protect the record file whatever state the button is
        // in.
        command->setEnabled(true);
        command->click();
        EXPECT_EQ(app.prompt.Texts(), QStringList{refusal}) << command->text().toStdString();
    }
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home);
    EXPECT_EQ(app.failures.size(), 1u);
}

} // namespace
} // namespace qv::testing

namespace qv::testing {
namespace {

// ---- Leaving a page, and the selection ------------------------------------------

// The workspace of the tests below: a set-meal tab, "01凉菜", and "0200特价",
// whose strip label reads "00特价"; the root level opens level 00002.
class Leaving : public ::testing::Test {
protected:
    void SetUp() override {
        // The third strip label reads 00特价 because the code 02 is taken off the front of the line.
        // The tabs stand in the order set meals, 01, 02, so index 1 is 01凉菜 and index 2 is this
        // one.
        ws.Complete({"01凉菜", "0200特价"}, true);
        ws.Picture("sub.png");
        ws.WriteBytes("TXT/process.txt", "");
    records::RecordStore(Workspace(ws.root)).SeedDefaultRecords(records::kHomeFile);
        ws.WriteBytes("TXT/process.txt", ws.ReadBytes("TXT/process.txt") +
                                              "T00001000020000010  10  100 100 sub.png\r\n");
    }

    static TA* Named(TForm1& f, const char* file) {
        if (!f.BuiltPage()) return nullptr;
        // The common pictures are live but hidden at the root, so visibility is part of the search
        // and they are not found there.
        for (TA* a : f.BuiltPage()->Pictures.Live())
            if (a->FileNamePart() == file && a->isVisible()) return a;
        return nullptr;
    }
    static TA* Click(TForm1& f, const char* file) {
        TA* a = Named(f, file);
        if (a) QTest::mouseClick(a, Qt::LeftButton, {}, QPoint(a->width() / 2, a->height() / 2));
        return a;
    }
    static void Nudge(TForm1& f, int times, unsigned key = kKeyRight) {
        // One call is one pixel, so Nudge(f, 5) moves the selected element by 5. The form's hot
        // key method is called directly, without a key having to be registered with the system.
        for (int i = 0; i < times; ++i) f.hotykey(kModControl, key);
    }
    // "添加菜品列表" through the dish picker: the first dish of its list.
    static void AddDishList(AppUnderTest& app) {
        // The picker is a dialog of the form that the command runs through the prompt. The
        // scripted answer works its list and buttons and hands back the dialog's own result, so
        // the command goes on as after a real modal run.
        TForm5* picker = app.form->Dialogs().form5;
        app.prompt.dialogs.push_back([picker](QDialog&) {
            picker->ListBox1->setCurrentRow(0);
            picker->Button1Click();
            picker->Button5Click();
            return picker->result();
        });
        app.form->Run(CommandId::AddTable);
    }
    static void ChooseDefaultFont(AppUnderTest& app) {
        TForm6* dialog = app.form->Dialogs().form6;
        app.prompt.dialogs.push_back([dialog](QDialog&) {
            dialog->ComboBox1->setCurrentText(QStringLiteral("默认"));
            dialog->Button1Click();
            return dialog->result();
        });
        app.form->Run(CommandId::Font);
    }
    // The lines the page would write now, in GBK and without CR LF, taken from the page and not
    // from the file. The mode picks the format. A built page is required.
    static std::vector<std::string> PageRecords(TForm1& f) {
        return f.State().Mode() == EditorMode::Ordering ? OrderingPageRecords(*f.BuiltPage())
                                                         : HomeLevelRecords(*f.BuiltPage());
    }

    AppWorkspace ws;
};

// Every road away from the shown page writes it first, as a page step does:
// a nudged picture and an added dish list are in the record file afterwards.
enum class Road {
    HomeButton,      // "首页  "
    OrderingButton,  // "点菜  "
    CategoryLabel,   // another category of the strip
    ZeroLabel,       // a category whose label reads "00..."
    NextPage,        // "下一页" / "下一级"
    PreviousPage,    // "上一页" / "上一级"
    FontChange,      // "字体"
    OrderingEntry,   // "下一级" on the ordering entry picture
};

struct RoadCase {
    const char* name;
    bool home;  // else ordering mode
    Road road;
};
void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.name; }

class LeavingRoad : public Leaving, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(LeavingRoad, WritesThePageFirst) {
    const RoadCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // At home a picture that entering home mode leaves alone: the entry's
    // checks put the ordering entry and the common pictures back in their
    // default places.
    const char* moved = c.home ? "sub.png" : "hsy.png";
    // Brings the editor to the page to be left. The step back needs a page behind it, so at home
    // the opener is followed one level down, and in ordering mode the editor goes on to page 2.
    if (c.home) {
        f.Run(CommandId::Home);
        if (c.road == Road::PreviousPage) {
            ASSERT_NE(Click(f, "sub.png"), nullptr);
            f.Run(CommandId::NextPage);
            moved = "hsy.png";  // the common pictures show below the root
        }
    } else {
        f.Run(CommandId::Ordering);
        if (c.road == Road::PreviousPage) f.Run(CommandId::NextPage);
    }
    ASSERT_NE(f.BuiltPage(), nullptr);
    TA* picture = Click(f, moved);
    ASSERT_NE(picture, nullptr);
    const QRect before = picture->geometry();
    Nudge(f, 5);
    ASSERT_EQ(picture->geometry(), before.translated(5, 0));
    if (!c.home) {
        AddDishList(app);
        ASSERT_EQ(f.BuiltPage()->Tables.Live().size(), 1u);
    }
    // File name, bytes and records are taken before the road is walked. Afterwards
    // CurrentRecordFile may name the other mode's file, and the page's elements may be cleared or
    // replaced.
    const std::string file = "TXT/" + f.State().CurrentRecordFile;
    const std::string bytesBefore = ws.ReadBytes(file);
    const std::vector<std::string> shown = PageRecords(f);

    switch (c.road) {
    case Road::HomeButton: f.Run(CommandId::Home); break;
    case Road::OrderingButton: f.Run(CommandId::Ordering); break;
    case Road::CategoryLabel: QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton); break;
    case Road::ZeroLabel:
        // The label starts with 00 just like the home tab's caption 00首页; the click must still be
        // treated as a category's.
        ASSERT_TRUE(f.Strip->CategoryLabels[2]->text().startsWith(QStringLiteral("00")));
        QTest::mouseClick(f.Strip->CategoryLabels[2], Qt::LeftButton);
        break;
    case Road::NextPage:
        // At home Next follows the selected picture, so the opener is clicked again; in ordering
        // mode the step needs no selection.
        if (c.home) {
            ASSERT_NE(Click(f, "sub.png"), nullptr);
        }
        f.Run(CommandId::NextPage);
        break;
    case Road::PreviousPage: f.Run(CommandId::PreviousPage); break;
    case Road::FontChange: ChooseDefaultFont(app); break;
    case Road::OrderingEntry:
        ASSERT_NE(Click(f, "dh_meal.png"), nullptr);
        f.Run(CommandId::NextPage);
        break;
    }
    EXPECT_TRUE(app.failures.empty());
    const std::string after = ws.ReadBytes(file);
    EXPECT_NE(after, bytesBefore);
    // Searched with its CR LF, so a record counts when its line ends there and not as the
    // beginning of a longer one.
    for (const std::string& record : shown)
        EXPECT_NE(after.find(record + "\r\n"), std::string::npos) << GbkToUtf8(record);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, LeavingRoad,
    ::testing::Values(RoadCase{"HomeThenHome", true, Road::HomeButton},
                      RoadCase{"HomeThenOrdering", true, Road::OrderingButton},
                      RoadCase{"HomeNextLevel", true, Road::NextPage},
                      RoadCase{"HomeUpperLevel", true, Road::PreviousPage},
                      RoadCase{"HomeOrderingEntry", true, Road::OrderingEntry},
                      RoadCase{"OrderingThenHome", false, Road::HomeButton},
                      RoadCase{"OrderingThenOrdering", false, Road::OrderingButton},
                      RoadCase{"OrderingCategory", false, Road::CategoryLabel},
                      RoadCase{"OrderingZeroLabel", false, Road::ZeroLabel},
                      RoadCase{"OrderingNextPage", false, Road::NextPage},
                      RoadCase{"OrderingPreviousPage", false, Road::PreviousPage},
                      RoadCase{"OrderingFontChange", false, Road::FontChange}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever clears, rebuilds or changes the shown page leaves nothing
// selected: the status strip names nothing, the element commands are off, and
// the hot keys, Delete and copy change nothing.
enum class Step {
    NextPage, PreviousPage, Category, OrderingButton, HomeButton, NextLevel, FontChange,
    UndoOfAdd, Delete, EmptyPageClick, Escape,
};

struct SelectionCase {
    const char* name;
    bool home;
    Step step;
};
void PrintTo(const SelectionCase& c, std::ostream* os) { *os << c.name; }

class SelectionGone : public Leaving, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionGone, AfterTheStep) {
    const SelectionCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // Undo, Delete and Escape arrive as keys below and need the form to be the active window.
    QApplication::setActiveWindow(&f);
    if (c.home) f.Run(CommandId::Home);
    else f.Run(CommandId::Ordering);
    if (c.step == Step::PreviousPage) f.Run(CommandId::NextPage);
    // At home the ordering entry is the picture used, since hsy.png is a hidden common picture at
    // the root and Click would return nullptr.
    ASSERT_NE(Click(f, c.home ? "dh_meal.png" : "hsy.png"), nullptr);
    // The strip and the delete button must show a selection first; without this the checks for an
    // empty strip could pass after a click that selected nothing.
    ASSERT_FALSE(f.tpname->text().isEmpty());
    ASSERT_TRUE(f.Button3->isEnabled());

    switch (c.step) {
    case Step::NextPage: f.Run(CommandId::NextPage); break;
    case Step::PreviousPage: f.Run(CommandId::PreviousPage); break;
    case Step::Category: QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton); break;
    case Step::OrderingButton: f.Run(CommandId::Ordering); break;
    case Step::HomeButton: f.Run(CommandId::Home); break;
    case Step::NextLevel:
        ASSERT_NE(Click(f, "sub.png"), nullptr);
        f.Run(CommandId::NextPage);
        break;
    case Step::FontChange: ChooseDefaultFont(app); break;
    case Step::UndoOfAdd:
        // The administrator entry is added and selected; undone, it goes.
        f.Run(CommandId::AddAdmin);
        ASSERT_EQ(app.prompt.shown.size(), 1u);  // the entry's path
        // Ctrl+Z takes the new entry off the page while it is the selected element; the selection
        // must not be left pointing at it.
        QTest::keyClick(&f, Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Named(f, "enter.png"), nullptr);
        break;
    case Step::Delete: f.Run(CommandId::DeletePicture); break;
    // Sent straight to the background widget, so it counts as a click on the page and not on an
    // element.
    case Step::EmptyPageClick: QTest::mouseClick(f.BuiltPage()->Background, Qt::LeftButton, {}, QPoint(900, 600)); break;
    case Step::Escape: QTest::keyClick(&f, Qt::Key_Escape); break;
    }
    ASSERT_TRUE(app.failures.empty());
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_EQ(f.tpname->text(), QString());
    for (QLabel* figure : {f.Labelx, f.Labely, f.Labelw, f.LabelH}) EXPECT_EQ(figure->text(), QString());
    for (QPushButton* command : {f.Button3, f.Button2, f.Button12, f.Button16})
        EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();

    // No element moves, none goes, nothing is copied; the page as written
    // stays what it was.
    TMS& page = *f.BuiltPage();
    std::vector<QRect> bounds;
    for (TA* a : page.Pictures.Live()) bounds.push_back(a->geometry());
    const std::vector<std::string> records = PageRecords(f);
    Nudge(f, 3);
    f.hotykey(kModShift, kKeyDown);
    QTest::keyClick(&f, Qt::Key_Delete);
    f.EditCopy();
    std::vector<QRect> after;
    for (TA* a : page.Pictures.Live()) after.push_back(a->geometry());
    // The canvas places and the record lines are compared separately; the same number of
    // rectangles also shows that Delete took nothing away.
    EXPECT_EQ(after, bounds);
    EXPECT_EQ(PageRecords(f), records);
    EXPECT_EQ(f.Clipboard().content, commands::ElementClipboard::Content::Nothing);
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, SelectionGone,
    ::testing::Values(SelectionCase{"NextPage", false, Step::NextPage},
                      SelectionCase{"PreviousPage", false, Step::PreviousPage},
                      SelectionCase{"Category", false, Step::Category},
                      SelectionCase{"OrderingAgain", false, Step::OrderingButton},
                      SelectionCase{"OrderingToHome", false, Step::HomeButton},
                      SelectionCase{"FontChange", false, Step::FontChange},
                      SelectionCase{"OrderingDelete", false, Step::Delete},
                      SelectionCase{"OrderingEmptyClick", false, Step::EmptyPageClick},
                      SelectionCase{"OrderingEscape", false, Step::Escape},
                      SelectionCase{"HomeAgain", true, Step::HomeButton},
                      SelectionCase{"HomeToOrdering", true, Step::OrderingButton},
                      SelectionCase{"NextLevel", true, Step::NextLevel},
                      SelectionCase{"UndoOfAnAdd", true, Step::UndoOfAdd},
                      SelectionCase{"HomeDelete", true, Step::Delete},
                      SelectionCase{"HomeEmptyClick", true, Step::EmptyPageClick}),
    [](const auto& info) { return std::string(info.param.name); });

// A command is on only where it can act: no dish lists at home (the picker
// would add nothing), no "删除背景" on a page without a background.
TEST_F(Leaving, CommandsAreOnOnlyWhereTheyCanAct) {
    ws.Picture("bg.png");
    // Written before the editor opens: page 1 of the set meals, the first page ordering mode
    // shows, has a background, and its page 2 has none.
    ws.WriteBytes("TXT/layout.txt", records::OrderingBackgroundRecord("99", 1, "bg.png") + "\r\n");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    EXPECT_FALSE(f.Button11->isEnabled());
    EXPECT_FALSE(f.BtnDelBackImg->isEnabled());
    f.Run(CommandId::Ordering);
    EXPECT_TRUE(f.Button11->isEnabled());
    EXPECT_TRUE(f.BtnDelBackImg->isEnabled());
    f.Run(CommandId::NextPage);  // page 2 has no background
    EXPECT_FALSE(f.BtnDelBackImg->isEnabled());
    f.Run(CommandId::PreviousPage);
    EXPECT_TRUE(f.BtnDelBackImg->isEnabled());
    f.Run(CommandId::DeleteBackground);
    EXPECT_FALSE(f.BtnDelBackImg->isEnabled());
    f.Run(CommandId::Home);
    EXPECT_FALSE(f.Button11->isEnabled());
    EXPECT_FALSE(f.BtnDelBackImg->isEnabled());
    EXPECT_TRUE(app.failures.empty());
}

// Closing the window: when the shown page differs from what its record
// file holds, the operator is asked; the records decide, not the edits made.
enum class Edit { None, MovedAndBack, Moved };

struct CloseCase {
    const char* name;
    Edit edit;
    std::optional<Prompt::Answer> answer;  // nullopt: no question expected
    // Whether the window is gone after close(): so for Save, for Discard and for an unchanged
    // page, not for Cancel.
    bool closes;
    // Whether the record file holds the moved picture afterwards; of the three answers, Save alone
    // writes it.
    bool written;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class ClosingWindow : public Leaving, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingWindow, AsksOnlyWhenThePageDiffers) {
    const CloseCase& c = GetParam();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    TA* hsy = Click(f, "hsy.png");
    ASSERT_NE(hsy, nullptr);
    // Read after the mode entry, so what the entry itself wrote is not counted as a save on
    // closing.
    const std::string before = ws.ReadBytes("TXT/layout.txt");
    if (c.edit != Edit::None) Nudge(f, 4);
    // Four steps right and four left give the records the file already holds, so no question may
    // come although the picture was moved eight times.
    if (c.edit == Edit::MovedAndBack) Nudge(f, 4, kKeyLeft);
    const std::vector<std::string> shown = PageRecords(f);
    app.prompt.shown.clear();
    if (c.answer) app.prompt.answers.push_back(*c.answer);

    f.close();
    EXPECT_TRUE(app.failures.empty());
    if (c.answer) {
        ASSERT_EQ(app.prompt.shown.size(), 1u);
        EXPECT_EQ(app.prompt.shown[0].caption, QStringLiteral("提示"));
        EXPECT_EQ(app.prompt.shown[0].buttons, Prompt::Buttons::SaveDiscardCancel);
    } else {
        EXPECT_TRUE(app.prompt.shown.empty()) << app.prompt.Texts().join('|').toStdString();
    }
    EXPECT_EQ(f.isVisible(), !c.closes);
    const std::string after = ws.ReadBytes("TXT/layout.txt");
    if (c.written) {
        for (const std::string& record : shown)
            EXPECT_NE(after.find(record + "\r\n"), std::string::npos) << GbkToUtf8(record);
        EXPECT_NE(after, before);
    } else {
        EXPECT_EQ(after, before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Leaving, ClosingWindow,
    ::testing::Values(CloseCase{"Unchanged", Edit::None, std::nullopt, true, false},
                      CloseCase{"MovedAndMovedBack", Edit::MovedAndBack, std::nullopt, true, false},
                      CloseCase{"Save", Edit::Moved, Prompt::Answer::Save, true, true},
                      CloseCase{"DoNotSave", Edit::Moved, Prompt::Answer::Discard, true, false},
                      CloseCase{"Cancel", Edit::Moved, Prompt::Answer::Cancel, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A save on closing that fails keeps the window open, with the edits.
TEST_F(Leaving, ASaveThatFailsOnClosingKeepsTheWindow) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    ASSERT_NE(Click(f, "hsy.png"), nullptr);
    Nudge(f, 1);
    // The save does not make the record file anew, so removing it makes the Save answer fail.
    fs::remove(ws.Path("TXT/layout.txt"));
    app.prompt.answers.push_back(Prompt::Answer::Save);
    f.close();
    EXPECT_EQ(app.prompt.shown.size(), 1u);
    // One question and one reported failure; the window stays with its page, so the edit is not
    // lost and the operator can try again.
    EXPECT_EQ(app.failures.size(), 1u);
    EXPECT_TRUE(f.isVisible());
    EXPECT_NE(f.BuiltPage(), nullptr);
}

// The end of the session writes the page without a question, unless the
// operator chose not to save when closing.
TEST_F(Leaving, TheSessionsEndWritesThePageWithoutAsking) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    ASSERT_NE(Click(f, "dh_meal.png"), nullptr);
    Nudge(f, 2);
    const std::vector<std::string> shown = PageRecords(f);
    app.prompt.shown.clear();
    f.SaveBeforeEnd();
    EXPECT_TRUE(app.prompt.shown.empty());
    const std::string after = ws.ReadBytes("TXT/process.txt");
    for (const std::string& record : shown)
        EXPECT_NE(after.find(record + "\r\n"), std::string::npos) << GbkToUtf8(record);
    // Nothing differs now: closing asks nothing.
    f.close();
    EXPECT_TRUE(app.prompt.shown.empty());
    EXPECT_FALSE(f.isVisible());
}

TEST_F(Leaving, NotSavingOnCloseIsNotUndoneByTheEnd) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    ASSERT_NE(Click(f, "dh_meal.png"), nullptr);
    Nudge(f, 2);
    const std::string before = ws.ReadBytes("TXT/process.txt");
    app.prompt.answers.push_back(Prompt::Answer::Discard);
    f.close();
    ASSERT_FALSE(f.isVisible());
    // The answer Discard has to outlast the close. The page still differs from the file here, and
    // a SaveBeforeEnd that looked at that alone would write what the operator has just turned
    // down.
    f.SaveBeforeEnd();
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), before);
}

// The demo's records are exactly what its pages write: opening and closing
// asks nothing.
TEST(DemoWorkspace, ClosingUnchangedPagesAsksNothing) {
    AppWorkspace ws;
    demo::WriteDemoWorkspace(ws.root);
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    // Compares what the page would write with what the file holds. A failure here would mean that
    // the demo's writer and the page format a record differently, and closing would then ask about
    // a page nobody touched.
    EXPECT_FALSE(PageDiffersFromRecords(*f.BuiltPage()));
    f.Run(CommandId::Home);
    ASSERT_NE(f.BuiltPage(), nullptr);
    EXPECT_FALSE(PageDiffersFromRecords(*f.BuiltPage()));
    app.prompt.shown.clear();
    f.close();
    EXPECT_TRUE(app.prompt.shown.empty());
    EXPECT_FALSE(f.isVisible());
}

} // namespace
} // namespace qv::testing
