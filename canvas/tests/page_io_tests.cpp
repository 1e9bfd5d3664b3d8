// Page builders and writers on generated workspaces: byte-exact round trips,
// the special readings, the failure rules and the save guard.
#include "canvas/tests/canvas_fixture.h"

#include "canvas/page_io.h"
#include "canvas/document/page_records.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "records/record_store.h"

#include <QCoreApplication>
#include <QTemporaryDir>

namespace qv::testing {
namespace {

using records::RecordStore;

// Writes the dish catalogue before each test. The two accessors below read the record file from
// disk again on every call, so a test that compares before and after a save must keep its own copy
// of the earlier text.
class PageIoTest : public CanvasTest {
protected:
    void SetUp() override {
        // The price texts come back reformatted: "12.50" is shown as 12.5元/份, and "0" still
        // appears as 0元/份 in a table row. Dish 44444 is not in this catalogue although kTwelve
        // names it, which gives the table test its missing dish.
        WriteCatalogue({DishLine("11111", "01", "宫保鸡丁", "12.50", "份"),
                        DishLine("22222", "01", "白菜", "0", "份"),
                        DishLine("33333", "01", "鱼香肉丝", "8", "盘")});
    }
    std::string HomeFile() const { return Read("TXT/process.txt"); }
    std::string OrderingFile() const { return Read("TXT/layout.txt"); }
};

// ---- Home level ---------------------------------------------------------------

const std::string kHomeT = "T0000112345000000   0   100 80  a.png";
// A home record is the kind letter, three five-digit fields, then X, Y, width and height in four
// columns each, blank-padded, and the file name. Here that is screen 00002, element 00009, then
// 00001, then X 1, Y 2 and size 3 x 4. The page top is 61 more than the stored Y, so this one
// stands at 2 + 61 = 63.
const std::string kHomeOther = "T0000200009000011   2   3   4   b.png";
// The width "0" is read as 61, so this record does not come back byte for byte: a save writes "61
// " for the width, while Y returns to 61 - 61 = 0.
const std::string kHomeC = "C0000150000000000   0   0   40  hsy.png";
// Where other kinds hold their place and size, a background holds sixteen digits. The expected
// files contain them unchanged, so a build and save must carry them through.
const std::string kHomeB = "B0000100001000000000111122223333bg.png";
const std::string kHomeEntry = "T0000120000000000   10  110 110 dh_meal.png";

class HomeLevelTest : public PageIoTest {
protected:
    void SetUp() override {
        // GoogleTest runs only the most derived SetUp, so without this call the catalogue would
        // not be written.
        PageIoTest::SetUp();
        for (const char* name : {"TP/a.png", "TP/b.png", "TP/hsy.png", "TP/bg.png", "TP/dh_meal.png"})
            WritePicture(name);
        // The record of screen 00002 stands between those of screen 00001, so a save of either
        // level shows whether the other's lines are left alone.
        Write("TXT/process.txt", Lines({kHomeT, kHomeOther, kHomeC, kHomeB, kHomeEntry}));
    }
};

TEST_F(HomeLevelTest, RootLevelBuildsAllKindsAndRoundTripsByteExact) {
    TMS& page = HomePage();
    BuildHomeLevel(page);
    ASSERT_TRUE(page.Built);
    // The home page starts with PictureLast -1: slots 0, 1, 2 in file order.
    ASSERT_EQ(page.Pictures.Last, 2);
    auto pictures = page.Pictures.Live();
    ASSERT_EQ(pictures.size(), 3u);
    EXPECT_EQ(pictures[0]->Record().kind, "T");
    EXPECT_EQ(pictures[0]->Record().elementId, "12345");
    EXPECT_EQ(pictures[0]->Bounds(), QRect(0, 61, 100, 80));  // Y "0" at home: top 61
    EXPECT_EQ(pictures[1]->Record().kind, "C");
    EXPECT_EQ(pictures[1]->Bounds(), QRect(0, 61, 61, 40));   // W "0" read as 61
    EXPECT_FALSE(pictures[1]->isVisible());                   // "C" hidden on the root level
    EXPECT_TRUE(pictures[0]->isVisible());
    EXPECT_EQ(pictures[2]->Bounds(), QRect(0, 71, 110, 110));
    EXPECT_EQ(pictures[0]->Record().thumb, ThumbState::None);
    EXPECT_FALSE(pictures[0]->HasCaptionGroup());  // a home picture shows no dish
    EXPECT_EQ(page.Frame.background, "bg.png");
    EXPECT_TRUE(host.IsEnabled(CanvasControl::DeleteBackground));
    // This is the third five-digit field of the level's own "T" records. On screen 00002 the
    // expected value is 00001, although the common element built there carries 00000.
    EXPECT_EQ(page.LinkedParent, "00000");
    // A build changes the page alone: nothing is selected.
    EXPECT_EQ(state.SelectedPicture.data(), nullptr);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Nothing);

    ASSERT_TRUE(SaveHomeLevel(&page));
    // The save removes this level's lines and all "C" lines, then appends the background followed
    // by the pictures in slot order. Only kHomeOther keeps its place, so it moves to the front;
    // the "C" line differs from its source in the width alone.
    EXPECT_EQ(HomeFile(), Lines({kHomeOther, kHomeB, kHomeT, "C0000150000000000   0   61  40  hsy.png",
                                 kHomeEntry}));
}

TEST_F(HomeLevelTest, LowerLevelShowsCommonElementsAndRewritesThemFromThisLevel) {
    state.CurrentRecordFile = "process.txt";
    TMS& page = *CreateHomePage(*pageControl, Context());
    // The screen id decides which records the build takes, so it has to be set first. With 00002
    // the build picks up kHomeOther and also the "C" record, although that one names screen 00001.
    page.Frame.at.screenId = "00002";
    BuildHomeLevel(page);
    auto pictures = page.Pictures.Live();
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0]->Record().elementId, "00009");
    EXPECT_EQ(pictures[1]->Record().kind, "C");
    EXPECT_TRUE(pictures[1]->isVisible());
    EXPECT_EQ(page.LinkedParent, "00001");
    EXPECT_TRUE(page.BackgroundPath.empty());

    // The top 70 is written as 70 - 61 = 9. The "C" record belongs to every level, so this move
    // replaces the single shared line, which then names screen 00002 instead of 00001.
    pictures[1]->SetBounds(5, 70, 40, 41);
    ASSERT_TRUE(SaveHomeLevel(&page));
    // Every "C" record of the file is replaced by this level's ones; no "B".
    EXPECT_EQ(pictures[0]->Bounds(), QRect(1, 63, 30, 30));  // 3 x 4 raised to the minimum
    // The lines of screen 00001 keep their order and its background stays, because the save
    // touches only "T00002" and "C" lines. The appended picture is 30 x 30 rather than 3 x 4: the
    // minimum applied by the build reaches the file.
    EXPECT_EQ(HomeFile(), Lines({kHomeT, kHomeB, kHomeEntry, "T0000200009000011   2   30  30  b.png",
                                 std::string("C") + "00002" + "50000" + "00000" + "5   9   40  41  hsy.png"}));
}

TEST_F(HomeLevelTest, BatchWriteEqualsTheRecordByRecordSequence) {
    TMS& page = HomePage();
    BuildHomeLevel(page);
    // A top above 61 gives a negative Y: 40 - 61 = -21. With X -3 the record holds "-3  -21 120 90
    // ", still four columns to a number, which the last check of this test looks for.
    page.Pictures.Live()[0]->SetBounds(-3, 40, 120, 90);
    page.Pictures.Delete(page.Pictures.Live()[2]);
    page.RemoveBackground();

    // The same save done one store operation at a time on a copy.
    QTemporaryDir copyDir;
    // The copy is taken before anything is written. The changes above exist only on the page, so
    // both ways of saving start from the same file.
    std::filesystem::copy(Path("TXT"), std::filesystem::path(copyDir.path().toStdString()) / "TXT",
                          std::filesystem::copy_options::recursive);
    const Workspace copy(std::filesystem::path(copyDir.path().toStdString()));
    RecordStore store(copy);
    // The background was removed from the page, so its line is deleted here and none is appended.
    // The prefix "C" carries no screen id and clears the common elements of all levels, while
    // "B00001" and "T00001" stay within this one.
    store.DeleteRecordsByPrefix("process.txt", "B00001");
    store.DeleteRecordsByPrefix("process.txt", "T00001");
    store.DeleteRecordsByPrefix("process.txt", "C");
    for (const auto& r : HomeLevelRecords(page)) store.AppendRecord("process.txt", r);

    ASSERT_TRUE(SaveHomeLevel(&page));
    auto expected = TryReadFile(copy.Root() / "TXT" / "process.txt");
    ASSERT_TRUE(expected);
    EXPECT_EQ(HomeFile(), *expected);
    EXPECT_NE(HomeFile().find("T000011234500000-3  -21 120 90  a.png"), std::string::npos);
}

TEST_F(HomeLevelTest, AFailedBuildLeavesThePageUnsaveable) {
    // The X field of the second record reads "0xx ", which is no number. On the home level such a
    // picture record ends the build with an exception, and the "C" record after it is not reached.
    Write("TXT/process.txt", Lines({kHomeT, "T0000100002000000xx  0   10  10  a.png", kHomeC}));
    TMS& page = HomePage();
    EXPECT_THROW(BuildHomeLevel(page), EConvertError);
    EXPECT_EQ(page.Pictures.Live().size(), 1u);  // built before the failure
    // The slot taken for the failed record was given back: counting starts at -1, the first
    // picture took slot 0, and 0 is still the last one. The page stays unbuilt, so the save below
    // is refused; otherwise it would drop the records that were not read.
    EXPECT_EQ(page.Pictures.Last, 0);
    EXPECT_EQ(state.SelectedPicture.data(), nullptr);
    const std::string before = HomeFile();
    EXPECT_FALSE(SaveHomeLevel(&page));
    EXPECT_EQ(HomeFile(), before);
}

TEST_F(HomeLevelTest, ABackgroundMissingFromTpNeitherStopsTheBuildNorLosesItsRecord) {
    // No such picture is written to TP. The page then shows no background but keeps the record,
    // and the save writes the line back with its digits and name.
    const std::string missingB = "B0000100001000000000111122223333elsewhere.png";
    Write("TXT/process.txt", Lines({missingB, kHomeT, kHomeC}));
    TMS& page = HomePage();
    BuildHomeLevel(page);
    ASSERT_TRUE(page.Built);
    EXPECT_EQ(page.Pictures.Live().size(), 2u);
    EXPECT_FALSE(page.Background->HasPicture());
    ASSERT_TRUE(SaveHomeLevel(&page));
    EXPECT_EQ(HomeFile(), Lines({missingB, kHomeT, "C0000150000000000   0   61  40  hsy.png"}));
}

TEST_F(HomeLevelTest, OnlyABuiltPageIsSaved) {
    const std::string before = HomeFile();
    EXPECT_FALSE(SaveHomeLevel(nullptr));
    TMS& page = HomePage();
    EXPECT_FALSE(SaveHomeLevel(&page));  // shown, never built
    BuildHomeLevel(page);
    // Clearing also takes back the built state. If it did not, saving the empty page would delete
    // the level's records and put nothing in their place.
    ClearPage(page);
    EXPECT_FALSE(SaveHomeLevel(&page));  // cleared: holds nothing
    EXPECT_EQ(HomeFile(), before);
}

TEST_F(HomeLevelTest, ClearPageDestroysElementsAndSelection) {
    TMS& page = HomePage();
    BuildHomeLevel(page);
    // A QPointer turns null when its object is destroyed, so it can tell deletion from mere
    // removal out of the slots. A plain pointer could not be tested after ClearPage.
    QPointer<TA> first = page.Pictures.Live()[0];
    first->Select();
    ASSERT_EQ(state.SelectedKind, SelectionKind::Picture);
    ClearPage(page);
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(state.SelectedPicture);
    EXPECT_EQ(state.SelectedKind, SelectionKind::Nothing);
    EXPECT_EQ(page.Pictures.Last, -1);
    EXPECT_EQ(page.Tables.Last, -1);
    EXPECT_TRUE(page.BackgroundPath.empty());
    EXPECT_FALSE(page.Background->HasPicture());
}

// The count follows the highest page reached and does not shrink on the way back: two steps
// forward and two back give page 2 of 2, 3 of 3, 2 of 3 and 1 of 3. Turning back to page 1
// switches off the previous-page command.
TEST_F(HomeLevelTest, PageCounterAndButtons) {
    TMS& page = HomePage();
    NextPageNumber(page);
    EXPECT_EQ(host.pageNo, 2);
    EXPECT_EQ(host.pageCount, 2);
    NextPageNumber(page);
    PreviousPageNumber(page);
    EXPECT_EQ(host.pageNo, 2);
    EXPECT_EQ(host.pageCount, 3);
    EXPECT_TRUE(host.IsEnabled(CanvasControl::PreviousPage));
    EXPECT_TRUE(host.IsEnabled(CanvasControl::NextPage));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::DeletePicture));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::SetBackground));
    PreviousPageNumber(page);
    EXPECT_EQ(host.pageNo, 1);
    EXPECT_EQ(host.pageCount, 3);
    EXPECT_FALSE(host.IsEnabled(CanvasControl::PreviousPage));
}

// ---- Ordering page ----------------------------------------------------------------

const std::string kTwelve = "111112222244444333331111122222111112222233333111112222233333";
// After the kind and 002 come the two-digit category and the three-digit page: 01 and 001 here,
// against 01 and 002 in kOrdPage2 and 02 and 001 in kOrdCat2. The final N is not part of the file
// name; it marks a hidden thumbnail.
const std::string kOrdV = "002V00201001" "10  0   160 100 11111.pngN";
const std::string kOrdPlain = "002V00201001" "400 39  320 200 plain.png";
// The common pictures carry 00000 in place of category and page, so they are built on each
// ordering page. Y -61 puts them at the very top: -61 + 61 = 0.
const std::string kOrdHsy = "002C00100000" "0   -61 40  40  hsy.png";
const std::string kOrdYdcp = "002C00300000" "50  -61 40  40  ydcp.png";
const std::string kOrdOtherC = "002C00200000" "90  -61 40  40  other.png";
// A table holds no file name after its bounds but dish ids of five digits without separators: the
// 60 digits of kTwelve are 12 ids.
const std::string kOrdG = "002G00201001" "100 200 300 400 " + kTwelve;
const std::string kOrdB = "002B00201001" "0000111122223333bg.png";
const std::string kOrdPage2 = "002V00201002" "1   2   300 180 plain.png";
const std::string kOrdCat2 = "002V00202001" "1   2   300 180 plain.png";

class OrderingPageTest : public PageIoTest {
protected:
    void SetUp() override {
        PageIoTest::SetUp();
        for (const char* name : {"TP/11111.png", "TP/plain.png", "TP/hsy.png", "TP/ydcp.png", "TP/other.png",
                                 "TP/bg.png"})
            WritePicture(name);
        Write("TXT/layout.txt", Lines({kOrdPage2, kOrdV, kOrdHsy, kOrdG, kOrdCat2, kOrdPlain, kOrdYdcp, kOrdB,
                                       kOrdOtherC}));
    }
};

// Y "0" is special on an ordering page: it is read as 61, and the usual 61 is added, giving a top
// of 122. The save writes 122 - 61 = 61, which reads back to the same place, so the bytes change
// once and then stay stable.
TEST_F(OrderingPageTest, BuildsEveryKindAndRoundTripsByteExact) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    ASSERT_TRUE(page.Built);
    auto pictures = page.Pictures.Live();
    ASSERT_EQ(pictures.size(), 5u);
    EXPECT_EQ(page.Pictures.Last, 5);  // an ordering page starts counting at slot 0
    EXPECT_TRUE(page.Pictures[0].isNull());

    TA* dish = pictures[0];
    EXPECT_EQ(dish->Record().kind, "V");
    EXPECT_EQ(dish->DishCode(), "11111");
    EXPECT_EQ(dish->Record().thumb, ThumbState::Hidden);
    EXPECT_EQ(dish->Record().fileName, "11111.png");
    EXPECT_EQ(dish->Bounds(), QRect(10, 122, 300, 180));  // Y "0" is 61; minimum 300 x 180
    EXPECT_TRUE(dish->HasCaptionGroup());
    EXPECT_TRUE(dish->CaptionText().endsWith(QStringLiteral("12.5元/份"))) << dish->CaptionText().toStdString();
    EXPECT_TRUE(dish->CaptionText().startsWith(QStringLiteral("宫保鸡丁 ")));
    EXPECT_EQ(pictures[1]->Record().kind, "C");
    EXPECT_EQ(pictures[1]->Bounds(), QRect(0, 0, 40, 40));
    EXPECT_TRUE(pictures[1]->isVisible());
    TA* plain = pictures[2];
    EXPECT_EQ(plain->Record().thumb, ThumbState::Shown);
    EXPECT_FALSE(plain->HasCaptionGroup());  // "plain" is no catalogue item

    ASSERT_EQ(page.Tables.Live().size(), 1u);
    TB* table = page.Tables.Live()[0];
    EXPECT_EQ(table->Record().dishIds.size(), 12u);
    // Twelve ids are kept in the record but ten rows are shown. The saved line still has to equal
    // kOrdG, so the two ids without a row must survive the save.
    EXPECT_EQ(table->RowCount(), 10);
    EXPECT_EQ(table->Bounds(), QRect(100, 261, 300, 400));
    EXPECT_EQ(table->OwnColour(), page.PageColour());
    EXPECT_EQ(state.SelectedTable.data(), nullptr);  // a build selects nothing
    EXPECT_EQ(state.SelectedPicture.data(), nullptr);
    EXPECT_EQ(page.Frame.background, "bg.png");

    ASSERT_TRUE(SaveOrderingPage(&page));
    // Lines of the other page and category move to the front in their old order. Then come the
    // background, the pictures in slot order and the table last, wherever it stood in the file.
    EXPECT_EQ(OrderingFile(),
              Lines({kOrdPage2, kOrdCat2, kOrdB,
                     "002V00201001" "10  61  300 180 11111.pngN",
                     kOrdHsy, kOrdPlain, kOrdYdcp, kOrdOtherC, kOrdG}));
}

TEST_F(OrderingPageTest, TableRowsShowTheLookUpsWithZeroPricesAndDefaults) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    TB* table = page.Tables.Live()[0];
    // The rows follow the ids in kTwelve, which begins 11111, 22222, 44444, 33333. Rows 0, 1 and 3
    // therefore show catalogue dishes and row 2 the missing one.
    const QStringList rows = table->RowTexts();
    ASSERT_EQ(rows.size(), 10);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("宫保鸡丁")));
    EXPECT_TRUE(rows[0].endsWith(QStringLiteral("12.5元/份")));
    EXPECT_TRUE(rows[1].endsWith(QStringLiteral("0元/份")));   // a zero price is shown in tables
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("44444")));  // missing dish: id, "0", " "
    EXPECT_TRUE(rows[2].endsWith(QStringLiteral("0元/ ")));
    EXPECT_TRUE(rows[3].endsWith(QStringLiteral("8元/盘")));
}

TEST_F(OrderingPageTest, OtherCategoryAndPageSelectTheirOwnRecords) {
    TMS& first = OrderingPage(G("01热菜"));
    (void)first;
    TMS& second = *CreateOrderingPage(*pageControl, Context(), G("02凉菜"));
    BuildOrderingPage(second);
    // Category 02 page 1: its own picture plus the three common pictures.
    auto pictures = second.Pictures.Live();
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[1]->Bounds(), QRect(1, 63, 300, 180));  // after "hsy.png", in file order
    EXPECT_EQ(pictures[1]->Record().kind, "V");
    EXPECT_TRUE(second.Tables.Live().empty());
    // The page number is changed before the page is cleared and built, since the build selects
    // records by it. No record names category 02 page 2, which leaves the three common pictures.
    second.Frame.at.pageNo = 2;
    ClearPage(second);
    BuildOrderingPage(second);
    EXPECT_EQ(second.Pictures.Live().size(), 3u);  // page 2 of 02 has only the common ones
}

TEST_F(OrderingPageTest, ClearingThePageSwitchesOffTheCommandsOfItsSelection) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    // As after a click on the dish picture and one on the table.
    host.SetControlEnabled(CanvasControl::ThumbSwitch, true);
    host.SetControlEnabled(CanvasControl::DeleteTable, true);
    // Since a build selects nothing, the commands were switched on by hand above. Clearing has to
    // switch them off, or they would stay available with no element to act on.
    ClearPage(page);
    BuildOrderingPage(page);
    EXPECT_FALSE(state.SelectedPicture);
    EXPECT_FALSE(state.SelectedTable);
    EXPECT_FALSE(host.IsEnabled(CanvasControl::ThumbSwitch));
    EXPECT_FALSE(host.IsEnabled(CanvasControl::DeleteTable));
}

TEST_F(OrderingPageTest, ThumbFlagAndCommonIdsAfterChanges) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    auto pictures = page.Pictures.Live();
    pictures[0]->SetThumb(ThumbState::Shown);
    pictures[2]->SetThumb(ThumbState::Hidden);
    // A common picture's id is chosen by its written name: "ydcp.png" has 003, but "ydcp.pngN" no
    // longer matches and gets 002, the id that "other.png" has too. The save must therefore remove
    // the old 003 line as well as write the new one.
    pictures[3]->SetThumb(ThumbState::Hidden);  // the "ydcp.png" common picture
    page.Tables.Delete(page.Tables.Live()[0]);
    page.RemoveBackground();
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(OrderingFile(),
              Lines({kOrdPage2, kOrdCat2,
                     "002V00201001" "10  61  300 180 11111.png",
                     kOrdHsy,
                     "002V00201001" "400 39  320 200 plain.pngN",
                     // the id follows the name as written, flag included
                     "002C00200000" "50  -61 40  40  ydcp.pngN",
                     kOrdOtherC}));
    // Built again, the flag comes back as a hidden thumbnail.
    ClearPage(page);
    BuildOrderingPage(page);
    EXPECT_EQ(page.Pictures.Live()[2]->Record().thumb, ThumbState::Hidden);
    EXPECT_EQ(page.Pictures.Live()[2]->Record().fileName, "plain.png");
}

TEST_F(OrderingPageTest, BatchWriteEqualsTheRecordByRecordSequence) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    page.Pictures.Live()[1]->SetBounds(7, 8, 50, 60);

    QTemporaryDir copyDir;
    std::filesystem::copy(Path("TXT"), std::filesystem::path(copyDir.path().toStdString()) / "TXT",
                          std::filesystem::copy_options::recursive);
    const Workspace copy(std::filesystem::path(copyDir.path().toStdString()));
    RecordStore store(copy);
    store.DeleteRecordsByPrefix("layout.txt", "002B00201001");
    // The background is replaced ahead of the elements and appended on its own, because
    // OrderingPageRecords yields only the elements. The three common ids are deleted by their full
    // prefixes, unlike the home level's bare "C".
    store.AppendRecord("layout.txt", kOrdB);
    for (const char* prefix : {"002V00201001", "002G00201001", "002C00100000", "002C00200000", "002C00300000"})
        store.DeleteRecordsByPrefix("layout.txt", prefix);
    for (const auto& r : OrderingPageRecords(page)) store.AppendRecord("layout.txt", r);

    ASSERT_TRUE(SaveOrderingPage(&page));
    auto expected = TryReadFile(copy.Root() / "TXT" / "layout.txt");
    ASSERT_TRUE(expected);
    EXPECT_EQ(OrderingFile(), *expected);
}

// Every picture the build could not show is told in one message once the
// build is over; the pictures stand as placeholders in their slots, and a
// record that cannot be made into an element at all (a number field that is
// not a number) is kept as it is.
TEST_F(OrderingPageTest, PictureFailuresAreToldOnceAndNoRecordIsLost) {
    // The five records fail in different ways or not at all: an empty file, a file that does not
    // exist, one that is no picture, a good one, and a record whose X field "ab  " is no number
    // although its picture exists.
    Write("TP/empty.png", "");
    Write("TP/bad.png", "not a picture at all");
    WritePicture("TP/good.png");
    const std::string lines = Lines({"002V00201001" "1   1   300 180 empty.pngN",
                                     "002V00201001" "1   1   300 180 missing.png",
                                     "002V00201001" "1   1   300 180 bad.png",
                                     "002V00201001" "5   5   300 180 good.png",
                                     "002V00201001" "ab  1   300 180 plain.png"});
    Write("TXT/layout.txt", lines);
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    // The message is not given during the build but waits for the event loop, so the prompt is
    // still empty until processEvents runs.
    EXPECT_TRUE(prompt.Texts().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("empty.png无效图片!\nmissing.png图片文件不存在!\n"
                                                         "bad.png图片格式错误!\nplain.png图片格式错误!")});
    ASSERT_TRUE(page.Built);
    // The element that could not be made gave its slot back.
    EXPECT_EQ(page.Pictures.Last, 4);
    // Counting starts at 0, so the four pictures stand in slots 1 to 4. The three without a usable
    // element or file differ: the first three records become elements, with placeholders where
    // needed, while the fifth is kept only as its record line.
    ASSERT_EQ(page.Pictures.Live().size(), 4u);
    EXPECT_TRUE(page.Pictures[1]->ShowsPlaceholder());
    EXPECT_EQ(page.Pictures[4]->Record().fileName, "good.png");
    EXPECT_FALSE(page.Pictures[4]->ShowsPlaceholder());
    EXPECT_EQ(state.SelectedPicture.data(), nullptr);  // the last one was discarded
    ASSERT_TRUE(SaveOrderingPage(&page));
    // Nothing may be lost or rewritten: the placeholders save their own records, N flag included,
    // and the unreadable line is written back as it was read, so the file is identical.
    EXPECT_EQ(OrderingFile(), lines);
}

TEST_F(OrderingPageTest, ATableFailureEndsTheBuild) {
    // The X field "zz  " cannot be converted. Unlike a picture record, a table record that fails
    // this way ends the build, so the picture before it exists and the common one after it does
    // not.
    Write("TXT/layout.txt", Lines({kOrdPlain, "002G00201001" "zz  200 300 400 11111", kOrdHsy}));
    TMS& page = OrderingPage(G("01热菜"));
    EXPECT_THROW(BuildOrderingPage(page), EConvertError);
    EXPECT_EQ(page.Pictures.Live().size(), 1u);
    EXPECT_TRUE(page.Tables.Live().empty());
    EXPECT_EQ(page.Tables.Last, -1);
    EXPECT_FALSE(state.SelectedTable);
    EXPECT_FALSE(SaveOrderingPage(&page));
}

TEST_F(OrderingPageTest, RecordsBeyondTheSlotsAreKept) {
    std::initializer_list<std::string> none{};
    (void)none;
    std::string text;
    std::vector<std::string> lines;
    for (int i = 0; i < 23; ++i) lines.push_back("002V00201001" + std::string("1   1   300 180 plain.png"));
    for (const auto& l : lines) text += l + "\r\n";
    Write("TXT/layout.txt", text);
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    // An ordering page leaves slot 0 empty and ends at slot 20, so 20 of the 23 records become
    // elements. The other three wait in the page's surplus and are written back by the save.
    EXPECT_EQ(page.Pictures.Last, 20);
    EXPECT_EQ(page.Pictures.Live().size(), 20u);  // slots 1..20
    EXPECT_EQ(page.Frame.surplus.size(), 3u);
    EXPECT_EQ(page.Pictures.New(), nullptr);
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(OrderingFile(), text);
}

TEST_F(OrderingPageTest, ABackgroundMissingFromTpNeitherStopsTheBuildNorLosesItsRecord) {
    // A background picked from another folder records only its name.
    const std::string missingB = "002B00201001" "0000111122223333elsewhere.png";
    Write("TXT/layout.txt", Lines({missingB, kOrdHsy, kOrdPlain}));
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    ASSERT_TRUE(page.Built);
    EXPECT_EQ(page.Pictures.Live().size(), 2u);
    EXPECT_FALSE(page.Background->HasPicture());
    EXPECT_EQ(page.Frame.background, "elsewhere.png");
    EXPECT_TRUE(host.IsEnabled(CanvasControl::DeleteBackground));
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(OrderingFile(), Lines({missingB, kOrdHsy, kOrdPlain}));
}

TEST_F(OrderingPageTest, MissingRecordFileFails) {
    std::filesystem::remove(Path("TXT/layout.txt"));
    TMS& page = OrderingPage(G("01热菜"));
    // A missing file is an error, not an empty page. The page stays unbuilt and therefore cannot
    // be saved over whatever file appears later.
    EXPECT_THROW(BuildOrderingPage(page), EFOpenError);
    EXPECT_FALSE(page.Built);
}

TEST_F(OrderingPageTest, PageCreationValues) {
    TMS& page = OrderingPage(G("01热菜"));
    // The category is the two leading digits of the tab's caption. Pictures start counting at 0
    // and tables at -1, so the first picture takes slot 1 and the first table slot 0.
    EXPECT_EQ(page.Frame.at.category, "01");
    EXPECT_EQ(page.Pictures.Last, 0);
    EXPECT_EQ(page.Tables.Last, -1);
    EXPECT_EQ(page.Frame.at.pageNo, 1);
    EXPECT_EQ(page.PageCount, 0);
    EXPECT_EQ(pageControl->tabText(0), QStringLiteral("01热菜"));
    EXPECT_EQ(pageControl->tabPosition(), QTabWidget::South);
    EXPECT_EQ(ShownPage(*pageControl), &page);
    DestroyPages(*pageControl, state);
    EXPECT_EQ(pageControl->count(), 0);
    EXPECT_EQ(ShownPage(*pageControl), nullptr);
}


// Records the page's prefixes do not reach (an unusual kind, a common
// element under another id) are built like the others; every save replaces
// them, so saving again never adds a copy beside the old line.
struct UnreachedRecordCase {
    const char* name;
    bool home;
    std::string record;
};

void PrintTo(const UnreachedRecordCase& c, std::ostream* os) { *os << c.name; }

// Runs each record through the builder and writer of its own page kind. The prefixes a save
// normally clears do not match these records: kind "X" is none of the usual letters, and common id
// 004 lies outside 001 to 003.
class UnreachedRecords : public PageIoTest, public ::testing::WithParamInterface<UnreachedRecordCase> {};

TEST_P(UnreachedRecords, SavingAgainAddsNoCopy) {
    const UnreachedRecordCase& c = GetParam();
    for (const char* name : {"TP/a.png", "TP/plain.png", "TP/other.png"}) WritePicture(name);
    TMS* page = nullptr;
    if (c.home) {
        Write("TXT/process.txt", Lines({kHomeT, c.record}));
        page = &HomePage();
    } else {
        Write("TXT/layout.txt", Lines({kOrdPlain, c.record}));
        page = &OrderingPage(G("01热菜"));
    }
    const auto file = [&] { return c.home ? HomeFile() : OrderingFile(); };
    const auto build = [&] { c.home ? BuildHomeLevel(*page) : BuildOrderingPage(*page); };
    const auto save = [&] { return c.home ? SaveHomeLevel(page) : SaveOrderingPage(page); };
    build();
    ASSERT_TRUE(page->Built);
    ASSERT_EQ(page->Pictures.Live().size(), 2u);
    ASSERT_TRUE(save());
    const std::string once = file();
    // One ordinary record and the unusual one must still be two lines. If the save appended the
    // element without removing its source line, there would be three.
    EXPECT_EQ(SplitLines(once).size(), 2u) << once;
    // Two paths are checked: saving again from the same page, and saving after a fresh build from
    // the saved file. Both have to give the bytes of the first save.
    ASSERT_TRUE(save());
    ClearPage(*page);
    build();
    ASSERT_TRUE(save());
    EXPECT_EQ(file(), once);
}

INSTANTIATE_TEST_SUITE_P(
    Page, UnreachedRecords,
    ::testing::Values(
        UnreachedRecordCase{"ordering_unknown_kind", false, "002X00201001" "5   5   100 100 other.png"},
        UnreachedRecordCase{"ordering_common_of_another_id", false, "002C00400000" "5   5   100 100 other.png"},
        UnreachedRecordCase{"home_unknown_kind", true, "X000017777700000" "5   5   100 100 other.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- A page built from its value ----------------------------------------------------

// What the operator sees of a page's elements: each one's kind, place,
// picture file and caption.
std::vector<std::string> Shown(const TMS& page) {
    std::vector<std::string> out;
    // Live elements come in slot order, so the order of the list is compared along with its
    // contents. For kOrdV the text begins "V 10,122 300x180 11111.png", followed by the caption.
    // isHidden reports the element's own state, whether or not the window around it is shown.
    for (const TA* e : page.Pictures.Live()) {
        const QRect b = e->Bounds();
        out.push_back(e->Record().kind + " " + std::to_string(b.x()) + "," + std::to_string(b.y()) + " " +
                      std::to_string(b.width()) + "x" + std::to_string(b.height()) + " " +
                      e->PicturePath.filename().string() + " " + e->CaptionText().toStdString() +
                      (e->isHidden() ? " hidden" : ""));
    }
    for (const TB* e : page.Tables.Live())
        out.push_back("table " + std::to_string(e->Bounds().x()) + " " + std::to_string(e->RowCount()));
    return out;
}

// A page built from records, then built again from the value it holds (as an
// undo builds it): the same elements, background and kept records, and the
// same bytes when saved.
TEST_F(OrderingPageTest, ABuildFromThePageValueShowsWhatTheRecordsShow) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    // The value is taken before the save and the old file text is put back afterwards. Both saves
    // thus start from the same bytes, and a difference can only come from the page.
    const Page value = PageOf(page);
    const std::vector<std::string> shown = Shown(page);
    ASSERT_FALSE(shown.empty());
    const std::string file = OrderingFile();
    ASSERT_TRUE(SaveOrderingPage(&page));
    const std::string saved = OrderingFile();
    Write("TXT/layout.txt", file);

    // ClearPage is not called first, so this build has to replace the elements already on the
    // page. Leftovers would show up as extra entries in the comparison of Shown.
    BuildPageFrom(page, value);
    EXPECT_TRUE(page.Built);
    EXPECT_EQ(PageOf(page), value);
    EXPECT_EQ(Shown(page), shown);
    EXPECT_EQ(page.Frame.background, "bg.png");
    EXPECT_TRUE(page.Background->HasPicture());
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(OrderingFile(), saved);
}

// A file can hold a page's records in another order than a save writes
// them (a common picture's record where another page's save put it): the
// page shown as built still holds nothing to save; a move does.
TEST_F(OrderingPageTest, APageWhoseRecordsStandInAnotherOrderHoldsNothingToSave) {
    // This record is already in the form a save writes: Y 1 is not the special 0, and 300 x 180
    // meets the minimum. The line order alone makes the file differ, as a save would put kOrdPage2
    // ahead of the common picture.
    const std::string dish = "002V00201001" "10  1   300 180 11111.png";
    Write("TXT/layout.txt", Lines({kOrdHsy, kOrdPage2, dish}));
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    ASSERT_NE(RecordBytesWithPage(page), OrderingFile());
    // The comparison cannot be made on the file's bytes, or a page nobody touched would count as
    // changed. Moving the picture from X 10 to 11 makes a real difference, and the save then
    // settles it.
    EXPECT_FALSE(PageDiffersFromRecords(page));

    TA* moved = page.Pictures.Live().back();
    moved->SetBounds(moved->Bounds().translated(1, 0));
    EXPECT_TRUE(PageDiffersFromRecords(page));
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_FALSE(PageDiffersFromRecords(page));
}

// A page value an undo builds again can hold a picture added after its
// records were read. When its part of the catalogue (here the set meals)
// cannot be read meanwhile, that picture cannot be shown, but its record
// stays on the page and is saved.
TEST_F(OrderingPageTest, APictureAddedSinceTheReadIsKeptWhenTheCatalogueCannotBeRead) {
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    Page value = PageOf(page);
    Element added = value.Pictures().front();
    added.fileName = "91.png";  // a set meal's picture
    added.bounds = {500, 300, 300, 180};
    ASSERT_TRUE(AddElement(value, SlotKind::Picture, added));
    // A page holding just the added element, at the same category and page, yields the exact line
    // the save should write for it. The expected text thus comes from the record writer and not
    // from a literal.
    Page single;
    single.at = value.at;
    single.Row(SlotKind::Picture).push_back(added);
    const std::string addedLine = ElementRecords(single).front();
    // A directory under the table's name makes reading it as a file fail, which stands for a
    // catalogue part that cannot be read at that moment.
    std::filesystem::create_directory(Path("TXT/菜品套餐表.txt"));

    BuildPageFrom(page, value);
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_NE(OrderingFile().find(addedLine), std::string::npos) << OrderingFile();
}

TEST_F(HomeLevelTest, ABuildFromThePageValueShowsWhatTheRecordsShow) {
    TMS& page = HomePage();
    BuildHomeLevel(page);
    const Page value = PageOf(page);
    const std::vector<std::string> shown = Shown(page);
    const std::string file = HomeFile();
    ASSERT_TRUE(SaveHomeLevel(&page));
    const std::string saved = HomeFile();
    // The first save rewrote the common element's width "0" as 61, so the original text is
    // restored before the second save. The common element is hidden on this root level, and Shown
    // notes that, so the rebuild must hide it again.
    Write("TXT/process.txt", file);

    BuildPageFrom(page, value);
    EXPECT_TRUE(page.Built);
    EXPECT_EQ(PageOf(page), value);
    EXPECT_EQ(Shown(page), shown);
    ASSERT_TRUE(SaveHomeLevel(&page));
    EXPECT_EQ(HomeFile(), saved);
}

} // namespace
} // namespace qv::testing
