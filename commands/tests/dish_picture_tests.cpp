// The add-picture command: the edit dialog's two tabs, the dish-picture copy
// into TP, AddImage and its slot limit, the home-mode road.
#include "commands/tests/command_fixture.h"
#include "canvas/selection.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit2.h"
#include "platform/errors.h"
#include "platform/gbk.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QImageReader>
#include <QButtonGroup>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>

namespace qv::commands::testing {
namespace {

// Drives the add-picture command with a real TForm2, while Prompt answers the dialogs, questions
// and file choices from queues that a test fills beforehand. The usual path is OwnPicture, which
// makes the choices, then AddDishPicture, which runs the command and confirms, then LastPicture,
// which fetches the element to check. One form serves all the runs of a test, so a later run may
// find it as an earlier one left it.
class DishPictureTest : public CommandTest {
protected:
    // The form takes state and prompt from the CommandTest base, which is constructed first and
    // destroyed last, so both outlive it.
    DishPictureTest() : form(state, prompt) {}

    // Compares GBK bytes, not the displayed text, so a prefix can be an id such as "01001" or a
    // category number. The first match wins; -1 means that no entry matches.
    int FindItem(const QComboBox& box, const std::string& gbkPrefix) {
        for (int i = 0; i < box.count(); ++i)
            if (TForm2::ItemGbk(box, i).starts_with(gbkPrefix)) return i;
        return -1;
    }
    // Sets the category and then calls ComboBox1Change directly, so that ComboBox2 holds that
    // category's dishes by the time SelectDish searches it.
    void SelectCategory(const std::string& gbkPrefix) {
        int i = FindItem(*form.ComboBox1, gbkPrefix);
        // A failed ASSERT leaves just this helper, not the calling test, which goes on with the
        // old selection; the streamed prefix tells which entry was missing.
        ASSERT_GE(i, 0) << gbkPrefix;
        form.ComboBox1->setCurrentIndex(i);
        form.ComboBox1Change();
    }
    // Searches the list as it stands, so SelectCategory has to run first whenever the dish belongs
    // to another category. Set meals are found the same way, by their shorter id under category
    // "99".
    void SelectDish(const std::string& gbkPrefix) {
        int i = FindItem(*form.ComboBox2, gbkPrefix);
        ASSERT_GE(i, 0) << gbkPrefix;
        form.ComboBox2->setCurrentIndex(i);
    }

    struct Outcome {
        // Starts at -1, which is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so an
        // outcome that was not filled in cannot pass for either.
        int result = -1;
        // Tells whether the form refused the confirmation: it is true when the dialog was still
        // visible after "确定".
        bool stillOpen = false;
    };

    // Runs "添加图片" in ordering mode; `fill` operates the dialog, then
    // "确定" is pressed.
    Outcome AddDishPicture(TMS* page, const std::function<void()>& fill) {
        Outcome outcome;
        // The handler is queued first and runs when the command opens the dialog. It holds fill
        // and outcome by reference, so it has to run before this function returns.
        prompt.dialogs.push_back([&](QDialog& d) {
            fill();
            form.Button2Click();
            // Visibility has to be read here, straight after the click and inside the handler,
            // because that is the moment that separates a refused confirmation from an accepted
            // one.
            outcome.stillOpen = d.isVisible();
            return d.result();
        });
        CommandContext ctx = Ctx(page);
        AddPictureCommand(ctx, form);
        outcome.result = form.result();
        return outcome;
    }

    // The dish tab with an own picture chosen through "选择".
    std::function<void()> OwnPicture(const std::string& category, const std::string& dish, const QString& file) {
        // The closure copies its three strings, so it can be kept and called later, after the
        // arguments are gone; form and prompt are reached through this and must still exist.
        return [=, this] {
            form.PageControl1->setCurrentIndex(0);
            SelectCategory(category);
            SelectDish(dish);
            form.RadioButton4->setChecked(true);
            // The file has to be in the queue before Button1Click, which takes its answer to the
            // file dialog from there.
            prompt.files.push_back(file);
            form.Button1Click();
        };
    }

    // Last is the index of the highest slot used and is negative on a page without pictures, which
    // gives null here. Tests that expect a new element check for null before they use it.
    TA* LastPicture(TMS* page) { return page->Pictures.Last >= 0 ? page->Pictures[page->Pictures.Last].data() : nullptr; }

    // Declared in the derived fixture, so it is destroyed before the state and prompt it was built
    // from.
    TForm2 form;
};

struct PriceCase {
    const char* name;
    const char* dish;
    const char* price;
    const char* shown;  // the entry after the id, blanks trimmed (UTF-8)
};

// Each case puts a single dish in the catalogue, so entry 0 of the chooser is the one under test.
class WholePrices : public DishPictureTest, public ::testing::WithParamInterface<PriceCase> {};

TEST_P(WholePrices, EveryDishEntryShowsItsWholePriceInTheChooser) {
    const PriceCase& c = GetParam();
    // Written before the form is shown, because the lists are filled from the catalogue at that
    // point.
    WriteLines("TXT/菜品表.txt", {DishLine("03001", "03", c.dish, c.price, "份")});
    EnterOrdering();
    form.show();
    SelectCategory("03");
    ASSERT_EQ(form.ComboBox2->count(), 1);
    const std::string entry = TForm2::ItemGbk(*form.ComboBox2, 0);
    EXPECT_EQ(entry.substr(0, 5), "03001");
    // The name, then the price as the catalogue holds it.
    std::string rest = entry.substr(5);
    // Removes every blank, not just those at the ends, since padding may stand between the name
    // and the price. The ends_with check below uses the untouched entry, so trailing blanks after
    // the price would still fail.
    rest.erase(std::remove(rest.begin(), rest.end(), ' '), rest.end());
    EXPECT_EQ(rest, G(c.shown));
    EXPECT_TRUE(entry.ends_with(c.price)) << entry;
    // The chooser is wide enough for the whole entry.
    QStyleOptionComboBox option;
    // Copies the shown widget's size and state into the option; the style then works out the edit
    // field, which excludes the drop-down arrow. The form has to be visible and laid out before
    // this width means anything.
    option.initFrom(form.ComboBox2);
    const QRect field = form.ComboBox2->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                                QStyle::SC_ComboBoxEditField, form.ComboBox2);
    EXPECT_LE(form.ComboBox2->fontMetrics().horizontalAdvance(form.ComboBox2->itemText(0)), field.width());
    form.hide();
}

// The cases vary the length of name and price. The longest, "FullName", has nine characters of two
// GBK bytes each and a price of seven: 18 + 7 = 25 bytes after the id, so an entry cut at 20 bytes
// would lose part of the price.
INSTANTIATE_TEST_SUITE_P(
    Dishes, WholePrices,
    ::testing::Values(PriceCase{"OneDecimal", "葱油饼", "8.5", "葱油饼8.5"},
                      PriceCase{"TwoDigitsAndADecimal", "红豆沙", "12.5", "红豆沙12.5"},
                      PriceCase{"TwoDecimals", "水煮鱼", "128.50", "水煮鱼128.50"},
                      PriceCase{"FullName", "九个字的菜品名称长", "1288.00", "九个字的菜品名称长1288.00"},
                      PriceCase{"TwoDigits", "凉拌黄瓜", "10", "凉拌黄瓜10"}),
    [](const ::testing::TestParamInfo<PriceCase>& info) { return std::string(info.param.name); });

TEST_F(DishPictureTest, ShowingListsAllCategoriesSetMealsAndDishEntriesOfTwentyNameBytes) {
    EnterOrdering();
    form.show();
    ASSERT_GE(form.ComboBox1->count(), 5);
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox1, 0), G("全部类别"));
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox1, 1), G("99套餐"));
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox1, 2), "01" + G("凉菜"));
    // Two fixed entries, "全部类别" and "99套餐", come before the three categories of the test
    // catalogue.
    EXPECT_EQ(form.ComboBox1->count(), 5);
    // "全部类别": every dish, in file order, id plus bytes 8-27.
    ASSERT_EQ(form.ComboBox2->count(), 14);
    const std::string first = DishLine("01001", "01", "凉拌黄瓜", "10", "份");
    // Offsets 0-4 are the id, 5 and 6 are skipped, and the 20 bytes from offset 7 follow, so the
    // entry is 25 bytes long.
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox2, 0), first.substr(0, 5) + first.substr(7, 20));
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox2, 13).substr(0, 5), "02002");
    SelectCategory("02");
    ASSERT_EQ(form.ComboBox2->count(), 2);
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox2, 0).substr(0, 5), "02001");
    SelectCategory("99");
    ASSERT_EQ(form.ComboBox2->count(), 2);
    // A set meal's entry starts with a two-character id instead of five, and its name keeps the
    // padding blanks from the file.
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox2, 0), "05" + G("双人套餐  "));
    form.hide();

    // Without set meals there is no "99套餐"; showing again does not repeat.
    std::filesystem::remove(Path("TXT/菜品套餐表.txt"));
    // The form reads the files again each time it is shown here: one fixed entry plus three
    // categories gives 4, where appending to the old list would give more.
    form.show();
    EXPECT_EQ(form.ComboBox1->count(), 4);
    EXPECT_EQ(TForm2::ItemGbk(*form.ComboBox1, 1), "01" + G("凉菜"));
    form.hide();
}

TEST_F(DishPictureTest, FirstPictureOfADishIsCopiedIntoTpUnderItsId) {
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/a.png", 50, 50, Qt::green);
    Outcome out = AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/a.png")));
    EXPECT_EQ(out.result, QDialog::Accepted);
    EXPECT_FALSE(out.stillOpen);
    ASSERT_TRUE(Exists("TP/01001.png"));
    // Equal bytes prove a plain file copy; decoding and saving the picture again could change
    // them.
    EXPECT_EQ(ReadBytes("TP/01001.png"), ReadBytes("elsewhere/a.png"));
    EXPECT_TRUE(Exists("elsewhere/a.png"));
    TA* e = LastPicture(page);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PicturePath, Path("TP/01001.png"));
    EXPECT_EQ(e->DishCode(), "01001");
    EXPECT_EQ(e->Record().kind, "V");
    EXPECT_EQ(e->Record().thumb, ThumbState::Shown);
    EXPECT_TRUE(e->HasCaptionGroup());
    // One pixel below the device's top edge: a record's Y of 0 reads as 61.
    EXPECT_EQ(e->Bounds(), QRect(0, 62, 300, 180));
    EXPECT_EQ(state.SelectedPicture, e);
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::DeletePicture));
    EXPECT_TRUE(host.IsControlEnabled(CanvasControl::SetBackground));
    EXPECT_TRUE(prompt.shown.empty());

    ASSERT_TRUE(SaveOrderingPage(page));
    const auto lines = ReadLines("TXT/layout.txt");
    // The four numbers are x, y, width and height, each padded to four characters. The element
    // stands at y 62 and a stored 0 reads as 61, so 62 - 61 = 1 is written.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "002V00201001" "0   1   300 180 01001.png"), lines.end());
}

// Old and new picture share the extension here, so the new file is stored byte for byte;
// ReplacedFormatTest covers differing formats.
TEST_F(DishPictureTest, ReplacingWithYesDeletesTheOldPictureAndCopiesTheNewOne) {
    TMS* page = EnterOrdering();
    MakePicture("TP/01001.png", 20, 20, Qt::green);
    MakePicture("elsewhere/b.png", 30, 30, Qt::yellow);
    prompt.answers.push_back(Prompt::Answer::Yes);
    Outcome out = AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/b.png")));
    EXPECT_FALSE(out.stillOpen);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("对应此菜品的图片已存在，是否替换？"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Information);
    EXPECT_EQ(prompt.shown[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_EQ(ReadBytes("TP/01001.png"), ReadBytes("elsewhere/b.png"));
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.png"));
}

// The dish's picture may be named by records on other pages: a new picture in
// another format is stored under that name, in that name's format.
struct ReplacedFormatCase {
    // The file in TP before the replacement; its name must survive it.
    const char* existing;
    // The operator's file, created outside TP.
    const char* chosen;
    // The format name that QImageReader reports for the kept file; Qt says "jpeg" for a .jpg.
    const char* format;
};

class ReplacedFormatTest : public DishPictureTest, public ::testing::WithParamInterface<ReplacedFormatCase> {};

TEST_P(ReplacedFormatTest, TheNewPictureKeepsTheNameOtherRecordsUse) {
    const ReplacedFormatCase& c = GetParam();
    TMS* page = EnterOrdering();
    MakePicture(std::string("TP/") + c.existing, 20, 20, Qt::green);
    MakePicture(std::string("elsewhere/") + c.chosen, 30, 30, Qt::yellow);
    prompt.answers.push_back(Prompt::Answer::Yes);
    AddDishPicture(page, OwnPicture("01", "01001", QPath(std::string("elsewhere/") + c.chosen)));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"对应此菜品的图片已存在，是否替换？"});
    const QString kept = QPath(std::string("TP/") + c.existing);
    QImageReader reader(kept);
    EXPECT_EQ(reader.format(), QByteArray(c.format));
    // The old picture is 20 by 20 and the new one 30 by 30, so the size shows that the content was
    // really exchanged under the kept name.
    EXPECT_EQ(reader.size(), QSize(30, 30));
    // The dish must end up with one picture among these extensions. A second one left under the
    // chosen file's extension would make it unclear which belongs to the dish.
    for (const char* ext : {".jpg", ".bmp", ".png"}) {
        if (std::string("01001") + ext != c.existing) {
            EXPECT_FALSE(Exists(std::string("TP/01001") + ext)) << ext;
        }
    }
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path(std::string("TP/") + c.existing));
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ReplacedFormatTest,
    ::testing::Values(ReplacedFormatCase{"01001.png", "b.jpg", "png"}, ReplacedFormatCase{"01001.jpg", "01001.png", "jpeg"},
                      ReplacedFormatCase{"01001.bmp", "c.png", "bmp"}, ReplacedFormatCase{"01001.jpg", "d.bmp", "jpeg"}),
    [](const ::testing::TestParamInfo<ReplacedFormatCase>& info) {
        std::string name = std::string(info.param.chosen) + "_over_" + info.param.existing;
        // GoogleTest allows letters, digits and underscores in these names, so the dots are
        // replaced: "b.jpg" over "01001.png" becomes "b_jpg_over_01001_png".
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

// The existing picture is a .png and the chosen one a .jpg, so the question is asked for a picture
// of the dish under another extension too, not just for the same file name.
TEST_F(DishPictureTest, ReplacingWithNoChangesNothingAndKeepsTheDialogOpen) {
    TMS* page = EnterOrdering();
    MakePicture("TP/01001.png", 20, 20, Qt::green);
    const std::string before = ReadBytes("TP/01001.png");
    MakePicture("elsewhere/b.jpg");
    const int lastBefore = page->Pictures.Last;
    prompt.answers.push_back(Prompt::Answer::No);
    Outcome out = AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/b.jpg")));
    EXPECT_TRUE(out.stillOpen);
    EXPECT_EQ(ReadBytes("TP/01001.png"), before);
    EXPECT_FALSE(Exists("TP/01001.jpg"));
    EXPECT_EQ(page->Pictures.Last, lastBefore);
}

// Source and target are the same file here. Treating it as a replacement would delete the picture
// before it could be copied.
TEST_F(DishPictureTest, ChoosingTheDishsOwnTpPictureNeitherAsksNorCopies) {
    TMS* page = EnterOrdering();
    MakePicture("TP/01001.png", 20, 20, Qt::green);
    Outcome out = AddDishPicture(page, OwnPicture("01", "01001", QPath("TP/01001.png")));
    EXPECT_FALSE(out.stillOpen);
    EXPECT_TRUE(prompt.shown.empty());
    EXPECT_FALSE(Exists("TP/01001.jpg"));
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.png"));
}

TEST_F(DishPictureTest, AFileNamedLikeTheDishFromElsewhereIsOfferedAsReplacement) {
    // Its record would otherwise name a picture that TP does not hold.
    TMS* page = EnterOrdering();
    MakePicture("TP/01001.jpg", 20, 20, Qt::green);
    MakePicture("elsewhere/01001.jpg");
    prompt.answers.push_back(Prompt::Answer::Yes);
    // The file name alone matches the dish, so the form has to compare the whole path to tell this
    // case from the dish's own TP picture.
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/01001.jpg")));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"对应此菜品的图片已存在，是否替换？"});
    EXPECT_EQ(ReadBytes("TP/01001.jpg"), ReadBytes("elsewhere/01001.jpg"));
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.jpg"));
}

TEST_F(DishPictureTest, ASecondPictureWithTheFirstsUnusualExtensionIsOfferedAsReplacement) {
    // Copied as TP/01001.jpeg the first time; a second ".jpeg" for the dish
    // cannot be copied over it, and its record would name a file outside TP.
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/first.jpeg", 20, 20, Qt::green);
    MakePicture("elsewhere/second.JPEG", 30, 30, Qt::yellow);
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/first.jpeg")));
    ASSERT_EQ(ReadBytes("TP/01001.jpeg"), ReadBytes("elsewhere/first.jpeg"));
    EXPECT_TRUE(prompt.shown.empty());

    prompt.answers.push_back(Prompt::Answer::No);
    Outcome refused = AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/second.JPEG")));
    EXPECT_TRUE(refused.stillOpen);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"对应此菜品的图片已存在，是否替换？"});
    EXPECT_EQ(ReadBytes("TP/01001.jpeg"), ReadBytes("elsewhere/first.jpeg"));
    // The refused confirmation left the dialog open; it is closed by hand so that the next run can
    // start from a closed form.
    form.reject();

    // Emptied so that the next check sees the second question alone.
    prompt.shown.clear();
    prompt.answers.push_back(Prompt::Answer::Yes);
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/second.JPEG")));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"对应此菜品的图片已存在，是否替换？"});
    EXPECT_FALSE(Exists("TP/01001.jpeg"));
    // For this extension the old file is removed and the new one copied under its own spelling,
    // ".JPEG", unlike the .png, .jpg and .bmp names, which are kept. The two checks rely on a file
    // system that distinguishes upper and lower case.
    EXPECT_EQ(ReadBytes("TP/01001.JPEG"), ReadBytes("elsewhere/second.JPEG"));
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.JPEG"));
}

TEST_F(DishPictureTest, TheDefaultPictureIsCopiedUnderTheDishsId) {
    TMS* page = EnterOrdering();
    Outcome out = AddDishPicture(page, [&] {
        form.PageControl1->setCurrentIndex(0);
        SelectCategory("01");
        SelectDish("01002");
        // The two buttons set separate choices: RadioButton3 takes the default picture and
        // RadioButton2 hides the thumbnail, so checking the second leaves the first in force.
        form.RadioButton3->setChecked(true);
        form.RadioButton2->setChecked(true);  // no thumbnail
    });
    EXPECT_FALSE(out.stillOpen);
    EXPECT_EQ(ReadBytes("TP/01002.jpg"), ReadBytes("TP/noimage.jpg"));
    TA* e = LastPicture(page);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->PicturePath, Path("TP/01002.jpg"));
    EXPECT_EQ(e->Record().thumb, ThumbState::Hidden);
    ASSERT_TRUE(SaveOrderingPage(page));
    const auto lines = ReadLines("TXT/layout.txt");
    // The N after the file name is the stored form of the hidden thumbnail. The start of the
    // record is the same as for a picture of dish 01001; the dish 01002 shows in the file name.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "002V00201001" "0   1   300 180 01002.jpgN"), lines.end());
}

TEST_F(DishPictureTest, ASetMealPictureIsNamedByItsTwoCharacterId) {
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/meal.png");
    AddDishPicture(page, OwnPicture("99", "05", QPath("elsewhere/meal.png")));
    EXPECT_EQ(ReadBytes("TP/05.png"), ReadBytes("elsewhere/meal.png"));
    ASSERT_NE(LastPicture(page), nullptr);
    // DishCode gives back the two characters of the stored name, so the code is not padded to the
    // five of an ordinary dish.
    EXPECT_EQ(LastPicture(page)->DishCode(), "05");
}

struct CaptionRoad {
    const char* name;
    const char* category;
    const char* dish;
    const char* source;   // chosen through "选择"; null: the default picture
    const char* caption;  // the dish's name the caption begins with (UTF-8)
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const CaptionRoad& c, std::ostream* os) { *os << c.name; }

class DishCaption : public DishPictureTest, public ::testing::WithParamInterface<CaptionRoad> {};

// A dish picture chosen from anywhere is read from there and only then
// stored under its dish's id: its caption names the chosen dish from the
// first layout on, and again after a change of size.
TEST_P(DishCaption, NamesTheChosenDish) {
    const CaptionRoad& c = GetParam();
    TMS* page = EnterOrdering();
    if (c.source) MakePicture(c.source);
    AddDishPicture(page, [&] {
        // A case with a source goes entirely through OwnPicture; the lines below serve the default
        // picture, which needs no file choice.
        if (c.source) return OwnPicture(c.category, c.dish, QPath(c.source))();
        form.PageControl1->setCurrentIndex(0);
        SelectCategory(c.category);
        SelectDish(c.dish);
        form.RadioButton3->setChecked(true);
    });
    TA* e = LastPicture(page);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(e->HasCaptionGroup());
    EXPECT_TRUE(e->CaptionText().startsWith(QString::fromUtf8(c.caption))) << e->CaptionText().toStdString();
    // Widening the element from 300 to 340 pixels forces a new layout. By now the picture is
    // stored in TP, so the caption has to come out the same after the move.
    e->SetBounds(e->Bounds().adjusted(0, 0, 40, 0));
    EXPECT_TRUE(e->CaptionText().startsWith(QString::fromUtf8(c.caption))) << e->CaptionText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Roads, DishCaption,
    ::testing::Values(CaptionRoad{"OwnPictureFromElsewhere", "01", "01001", "elsewhere/a.png", "凉拌黄瓜"},
                      CaptionRoad{"OwnPictureFromTp", "02", "02001", "TP/hsy.png", "宫保鸡丁"},
                      CaptionRoad{"DefaultPicture", "01", "01002", nullptr, "拍蒜茄子"},
                      CaptionRoad{"SetMeal", "99", "05", "elsewhere/meal.png", "双人套餐"}),
    [](const ::testing::TestParamInfo<CaptionRoad>& info) { return std::string(info.param.name); });

TEST_F(DishPictureTest, ConfirmationIsRefusedWithoutADishOrWithoutAPicture) {
    TMS* page = EnterOrdering();
    // The catalogue is rewritten with a single dish of category 02, so category 01 still exists
    // but lists nothing. The next run of the form picks this up when it is shown.
    WriteLines("TXT/菜品表.txt", {DishLine("02001", "02", "宫保鸡丁", "28", "份")});
    const int lastBefore = page->Pictures.Last;
    // The fill does not call SelectDish, which would fail on the empty list. No picture question
    // comes up either, as the missing dish is reported first.
    Outcome out = AddDishPicture(page, [&] {
        form.PageControl1->setCurrentIndex(0);
        SelectCategory("01");  // no dish of category 01 any more
        form.RadioButton3->setChecked(true);
    });
    EXPECT_TRUE(out.stillOpen);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("请选择菜品！"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("提示"));

    prompt.shown.clear();
    out = AddDishPicture(page, [&] {
        SelectCategory("02");
        SelectDish("02001");
        form.RadioButton4->setChecked(true);
        // Clears the path box of the dish tab, so that "own picture" is checked without a file
        // behind it.
        form.Edit1->clear();
    });
    EXPECT_TRUE(out.stillOpen);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, QStringLiteral("请选择菜品图片！"));
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompt.shown[0].icon, Prompt::Icon::Information);
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    // A default-constructed directory_iterator is the end marker, so this counts the entries of
    // TP. The test puts none there itself; an eighth would mean that a refused confirmation had
    // copied a file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Path("TP")), {}), 7);
}

TEST_F(DishPictureTest, APlainPictureOnThePictureTabShowsNoDish) {
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/plain.png");
    Outcome out = AddDishPicture(page, [&] {
        form.PageControl1->setCurrentIndex(1);
        prompt.files.push_back(QPath("elsewhere/plain.png"));
        form.Button1Click();
        form.CheckBox1->setChecked(false);
    });
    EXPECT_FALSE(out.stillOpen);
    EXPECT_EQ(form.Edit2->text(), QPath("elsewhere/plain.png"));
    TA* e = LastPicture(page);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Record().thumb, ThumbState::Shown);  // no thumbnail switch of its own
    // Without a dish there is nothing to caption, even though the record's thumbnail state reads
    // Shown.
    EXPECT_FALSE(e->HasCaptionGroup());
    // Copied into TP, where the page's record will look for it.
    EXPECT_EQ(e->PicturePath, Path("TP/plain.png"));
    EXPECT_EQ(ReadBytes("TP/plain.png"), ReadBytes("elsewhere/plain.png"));
}

TEST_F(DishPictureTest, ARefusedPictureChoiceKeepsThePathBox) {
    EnterOrdering();
    form.show();
    form.PageControl1->setCurrentIndex(1);
    form.Edit2->setText("before");
    MakeSized("elsewhere/bad name.png", 10);
    prompt.files.push_back(QPath("elsewhere/bad name.png"));
    form.Button1Click();
    EXPECT_EQ(form.Edit2->text(), "before");
    // An empty optional stands for a file dialog closed without a choice; like the refused file
    // before it, it must leave the box alone.
    prompt.files.push_back(std::nullopt);
    form.Button1Click();
    EXPECT_EQ(form.Edit2->text(), "before");
    // The scope group follows the check box.
    form.CheckBox1->setChecked(true);
    EXPECT_TRUE(form.RadioGroup1->isEnabled());
    form.CheckBox1->setChecked(false);
    EXPECT_FALSE(form.RadioGroup1->isEnabled());
    form.hide();
}

TEST_F(DishPictureTest, APictureThatCannotBeLoadedLeavesNoElement) {
    TMS* page = EnterOrdering();
    WriteBytes("elsewhere/broken.png", "not a picture at all");
    const int lastBefore = page->Pictures.Last;
    const CanvasControl pictureControls[] = {CanvasControl::SetBackground, CanvasControl::DeletePicture,
                                             CanvasControl::ThumbSwitch};
    for (CanvasControl c : pictureControls) host.SetControlEnabled(c, true);  // a picture was selected before
    // The file passes the choice and the confirmation, so the dialog closes; the failure comes
    // when the content is decoded. The new element then has to be withdrawn, with slot, selection
    // and TP as they were.
    Outcome out = AddDishPicture(page, [&] {
        form.PageControl1->setCurrentIndex(1);
        prompt.files.push_back(QPath("elsewhere/broken.png"));
        form.Button1Click();
    });
    EXPECT_FALSE(out.stillOpen);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"broken.png图片格式错误!"});
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    EXPECT_TRUE(page->Pictures.Live().empty());
    EXPECT_EQ(state.SelectedPicture, nullptr);
    EXPECT_FALSE(Exists("TP/broken.png"));
    // The controls were switched on beforehand, so finding them off shows that the failed addition
    // disabled them.
    for (CanvasControl c : pictureControls) EXPECT_FALSE(host.IsControlEnabled(c)) << static_cast<int>(c);

    // No picture chosen at all: the name part is empty.
    prompt.shown.clear();
    // The form still holds the path of the broken file, so the box has to be emptied to reach the
    // case without any name.
    form.Edit2->clear();
    AddDishPicture(page, [&] { form.PageControl1->setCurrentIndex(1); });
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"图片格式错误!"});
    EXPECT_EQ(page->Pictures.Last, lastBefore);
}

TEST_F(DishPictureTest, ADishWhoseCaptionCannotBeMadeLeavesNoElementAndCopiesNothing) {
    WriteLines("TXT/菜品表.txt", {DishLine("01001", "01", "坏价格", "", "份")});
    TMS* page = EnterOrdering();
    const int lastBefore = page->Pictures.Last;
    MakePicture("elsewhere/a.png");
    prompt.dialogs.push_back([&](QDialog&) {
        OwnPicture("01", "01001", QPath("elsewhere/a.png"))();
        // The empty price cannot be converted to a number, and the exception leaves Button2Click.
        // It has to be caught inside the handler, which is why AddDishPicture, with its unguarded
        // click, is not used here.
        EXPECT_THROW(form.Button2Click(), EConvertError);
        return QDialog::Rejected;
    });
    CommandContext ctx = Ctx(page);
    AddPictureCommand(ctx, form);
    EXPECT_EQ(page->Pictures.Last, lastBefore);
    EXPECT_EQ(state.SelectedPicture, nullptr);
    // The caption is made before the file is copied. In the other order, a failed caption would
    // leave a picture in TP, and the next attempt would ask whether to replace it.
    EXPECT_FALSE(Exists("TP/01001.png"));

    // Once the price is mended, the same picture is added without a question
    // about a picture the operator never placed.
    WriteLines("TXT/菜品表.txt", {DishLine("01001", "01", "好价格", "18", "份")});
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/a.png")));
    // GoogleTest evaluates the streamed part when the check fails, and then the list has at least
    // one text, so front() is not called on an empty list.
    EXPECT_TRUE(prompt.shown.empty()) << Texts(prompt).front();
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.png"));
}

TEST_F(DishPictureTest, ADishPictureIsRecordedUnderItsCodeSoItsOwnNameIsNotChecked) {
    // Neither GBK nor 20 bytes: refused on the picture tab, where the name is
    // kept, but a dish picture takes the dish's code.
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/😀ő_free_of_any_limit.png");
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/😀ő_free_of_any_limit.png")));
    EXPECT_TRUE(prompt.shown.empty()) << Texts(prompt).front();
    ASSERT_NE(LastPicture(page), nullptr);
    EXPECT_EQ(LastPicture(page)->PicturePath, Path("TP/01001.png"));
    // Its extension is part of the recorded name.
    MakePicture("elsewhere/b.png");
    // The file is created as a .png and then renamed, so it holds a real picture under the long
    // extension and the name is the sole reason for a refusal.
    std::filesystem::rename(Path("elsewhere/b.png"), Path("elsewhere/b.pngpngpngpngpng"));
    const int last = page->Pictures.Last;
    Outcome out = AddDishPicture(page, OwnPicture("01", "01002", QPath("elsewhere/b.pngpngpngpngpng")));
    EXPECT_TRUE(out.stillOpen);
    EXPECT_EQ(Texts(prompt),
              std::vector<std::string>{"01002.pngpngpngpngpng图片名称过长，不能超过20个字节（一个汉字占两个字节）！"});
    EXPECT_EQ(page->Pictures.Last, last);
    form.reject();
}

TEST_F(DishPictureTest, ADishPictureForAFullPageCopiesNothing) {
    std::vector<std::string> records;
    // Twenty-one records fill slots 0 to 20, which leaves Last at its highest value.
    for (int i = 0; i < 21; ++i) records.push_back("002V00201001" "0   0   300 180 cp_item.png");
    WriteLines("TXT/layout.txt", records);
    TMS* page = EnterOrdering();
    ASSERT_EQ(page->Pictures.Last, 20);
    MakePicture("elsewhere/a.png");
    AddDishPicture(page, OwnPicture("01", "01001", QPath("elsewhere/a.png")));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大图片数量!"});
    // The slot limit has to be checked before the copy, or TP would keep a picture that no record
    // names.
    EXPECT_FALSE(Exists("TP/01001.png"));
}

TEST_F(CommandTest, HomeModeGoesStraightThroughTheFileDialog) {
    TMS* page = EnterHome();
    MakePicture("elsewhere/link.png");
    prompt.files = {std::nullopt};
    CommandContext ctx = Ctx(page);
    // The command's signature asks for a form, but home mode does not open it: no dialog handler
    // is queued, and the form is checked to be invisible at the end.
    TForm2 unused(state, prompt);
    AddPictureCommand(ctx, unused);
    EXPECT_TRUE(page->Pictures.Live().empty());
    EXPECT_TRUE(prompt.shown.empty());

    prompt.files = {QPath("elsewhere/link.png")};
    AddPictureCommand(ctx, unused);
    ASSERT_EQ(page->Pictures.Live().size(), 1u);
    TA* e = page->Pictures.Live()[0];
    EXPECT_EQ(e->Record().kind, "T");
    EXPECT_FALSE(e->HasCaptionGroup());
    EXPECT_EQ(e->Record().backLink, "00000");
    EXPECT_EQ(e->Record().elementId.size(), 5u);
    // The new id must differ from "00000", the value that backLink holds on this level.
    EXPECT_NE(e->Record().elementId, "00000");
    // A home picture starts as a 110-pixel square at y 61, while a dish picture starts at 300 by
    // 180 and y 62.
    EXPECT_EQ(e->Bounds(), QRect(0, 61, 110, 110));
    EXPECT_FALSE(unused.isVisible());
    EXPECT_GT(host.cursorRestores, 0);
}

TEST_F(CommandTest, DeletedPicturesFreeNoSlot) {
    std::vector<std::string> records;
    for (int i = 0; i < 16; ++i) {
        char line[80];
        // For i = 1 the line is "T000012100100000" followed by "10  0   50  50  hsy.png": the ids
        // run from 21000 to 21015, and the numbers are left-aligned in four characters. At 39
        // characters it fits the buffer.
        std::snprintf(line, sizeof line, "T00001%05d00000%-4d%-4d%-4d%-4dhsy.png", 21000 + i, 10 * i, 0, 50, 50);
        records.push_back(line);
    }
    WriteLines("TXT/process.txt", records);
    TMS* page = EnterHome();
    ASSERT_EQ(page->Pictures.Last, 15);
    CommandContext ctx = Ctx(page);
    for (int i = 0; i < 5; ++i) {
        // DeletePictureCommand works on the selected picture, so each one has to be selected
        // first.
        SetSelection(state, page->Pictures[i]);
        DeletePictureCommand(ctx);
    }
    ASSERT_EQ(page->Pictures.Live().size(), 11u);
    MakePicture("TP/p.png");
    TForm2 unused(state, prompt);
    // Last stays at 15 after the deletions, so five additions take slots 16 to 20 and the sixth is
    // refused. That leaves 11 + 5 = 16 live pictures, although five slots below are empty.
    for (int i = 0; i < 6; ++i) {
        prompt.files.push_back(QPath("TP/p.png"));
        AddPictureCommand(ctx, unused);
    }
    EXPECT_EQ(page->Pictures.Last, 20);
    EXPECT_EQ(page->Pictures.Live().size(), 16u);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{"超过最大图片数量!"});

    // Building the level again counts the slots afresh.
    ASSERT_TRUE(SaveHomeLevel(page));
    ClearPage(*page);
    BuildHomeLevel(*page);
    EXPECT_EQ(page->Pictures.Last, 15);
}

} // namespace
} // namespace qv::commands::testing

namespace qv::commands::testing {
namespace {

// A dish added without its thumbnail leaves nothing behind for the next
// road: a home picture added afterwards through the file dialog is shown.
TEST_F(DishPictureTest, AHiddenDishThumbnailDoesNotCarryOverToAHomePicture) {
    TMS* page = EnterOrdering();
    MakePicture("elsewhere/a.png");
    // Kept in a variable because it is called inside another fill, which adds one more choice
    // after it.
    const auto own = OwnPicture("01", "01001", QPath("elsewhere/a.png"));
    AddDishPicture(page, [&] {
        own();
        // Checked after own(), so the form is confirmed with the thumbnail hidden and keeps that
        // choice afterwards.
        form.RadioButton2->setChecked(true);
    });
    ASSERT_NE(LastPicture(page), nullptr);
    ASSERT_EQ(LastPicture(page)->Record().thumb, ThumbState::Hidden);

    TMS* home = EnterHome();
    MakePicture("elsewhere/link.png");
    prompt.files = {QPath("elsewhere/link.png")};
    CommandContext ctx = Ctx(home);
    // Passes the very form that still has "no thumbnail" checked, not a new one; a state taken
    // from it would make the home picture Hidden.
    AddPictureCommand(ctx, form);
    ASSERT_EQ(home->Pictures.Live().size(), 1u);
    EXPECT_FALSE(home->Pictures.Live()[0]->HasCaptionGroup());
    EXPECT_EQ(home->Pictures.Live()[0]->Record().thumb, ThumbState::Shown);
}

} // namespace
} // namespace qv::commands::testing
