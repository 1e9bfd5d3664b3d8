// A chosen picture reaches TP the same way on every road that records it:
// the home-mode file dialog, the picture tab (as a picture or a background)
// and the dish tab.
#include "commands/tests/command_fixture.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/Unit2.h"
#include "platform/desktop/chosen_file.h"
#include "platform/errors.h"
#include "platform/tests/child_process.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImageReader>
#include <QRadioButton>
#include <QTabWidget>

#include <map>

namespace qv::commands::testing {
namespace {
namespace fs = std::filesystem;

enum class Road { Home, PictureTab, BackgroundTab, DishTab };

const char* Name(Road road) {
    switch (road) {
    case Road::Home: return "Home";
    case Road::PictureTab: return "PictureTab";
    case Road::BackgroundTab: return "BackgroundTab";
    case Road::DishTab: return "DishTab";
    }
    return "?";
}

void PrintTo(Road road, std::ostream* os) { *os << Name(road); }
// GoogleTest appends this to the test's name, so each road needs its own name made of letters,
// digits or underscores.
std::string RoadName(const ::testing::TestParamInfo<Road>& info) { return Name(info.param); }

// The size of the pixels as the file stores them: with auto transform off, an EXIF orientation
// does not swap width and height. The file is decoded in full, so one that cannot be read gives
// 0×0 and fails the comparison.
QSize StoredSize(const fs::path& path) {
    QImageReader reader(QString::fromStdString(path.string()));
    reader.setAutoTransform(false);
    return reader.read().size();
}

// A JPEG of `width` × `height` pixels whose EXIF orientation says it is to be
// turned a quarter clockwise (orientation 6), as a phone held upright writes.
std::string RotatedPhoto(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    // Each piece is built with its length because the literals hold zero bytes, at which a plain C
    // string would end. The lengths must follow any change to the bytes: 6 + 8 + 2 + 12 + 4 = 32.
    const std::string exif = std::string("Exif\0\0", 6) + std::string("MM\0\x2a\0\0\0\x08", 8) +
                             std::string("\0\x01", 2) + std::string("\x01\x12\0\x03\0\0\0\x01\0\x06\0\0", 12) +
                             std::string("\0\0\0\0", 4);
    // A JPEG segment's length counts its own two bytes but not the marker, and is written high
    // byte first: 32 bytes of EXIF give 34, so 0x00 0x22.
    const size_t length = exif.size() + 2;
    std::string app1 = "\xff\xe1";
    app1 += static_cast<char>(length >> 8);
    app1 += static_cast<char>(length & 0xff);
    app1 += exif;
    std::string bytes = jpeg.toStdString();
    // The segment goes right after the two-byte start-of-image marker; at offset 0 the file would
    // no longer begin as a JPEG.
    bytes.insert(2, app1);
    return bytes;
}

class ChosenPictureTest : public CommandTest, public ::testing::WithParamInterface<Road> {
protected:
    // The form is built on the state and prompt of the base class, which exist before it and
    // outlive it. One form serves every Choose of a test, so what an earlier choice left in it is
    // still there at the next.
    ChosenPictureTest() : form(state, prompt) {}

    Road road() const { return GetParam(); }
    bool dish() const { return road() == Road::DishTab; }

    TMS* Enter() { return road() == Road::Home ? EnterHome() : EnterOrdering(); }

    // Chooses `file` on the road and confirms; the picture file the page now
    // shows as the new element or background, nullopt when nothing was added.
    std::optional<fs::path> Choose(TMS* page, const QString& file) {
        // Success is read from the page, not from the command: the picture roads compare the last
        // slot index before and after, the background road compares the path. A background chosen
        // again under the path it already has therefore counts as nothing added.
        CommandContext ctx = Ctx(page);
        const int before = page->Pictures.Last;
        const fs::path backgroundBefore = page->BackgroundPath;
        if (road() == Road::Home) {
            prompt.files.push_back(file);
            AddPictureCommand(ctx, form);
        } else {
            // The script is queued first and runs when the command opens the form. It captures
            // locals by reference, so it has to run before Choose returns.
            prompt.dialogs.push_back([&](QDialog& d) {
                if (dish()) {
                    form.PageControl1->setCurrentIndex(0);
                    // The category is found by its GBK text, not by a fixed index. ComboBox1Change
                    // is then called by hand, before the first entry of ComboBox2 is taken as the
                    // dish.
                    for (int i = 0; i < form.ComboBox1->count(); ++i)
                        if (TForm2::ItemGbk(*form.ComboBox1, i).starts_with("01")) form.ComboBox1->setCurrentIndex(i);
                    form.ComboBox1Change();
                    form.ComboBox2->setCurrentIndex(0);  // dish 01001
                    form.RadioButton4->setChecked(true);
                } else {
                    form.PageControl1->setCurrentIndex(1);
                    form.CheckBox1->setChecked(road() == Road::BackgroundTab);
                }
                // The file must be queued before Button1Click asks for it; Button2Click then
                // confirms the form.
                prompt.files.push_back(file);
                form.Button1Click();
                form.Button2Click();
                return d.result();
            });
            AddPictureCommand(ctx, form);
        }
        if (road() == Road::BackgroundTab) {
            if (page->BackgroundPath == backgroundBefore) return std::nullopt;
            return page->BackgroundPath;
        }
        if (page->Pictures.Last == before) return std::nullopt;
        return page->Pictures[page->Pictures.Last]->PicturePath;
    }

    // The name the picture is to have in TP and in its record.
    std::string TpName(const std::string& chosen) const {
        // A dish picture takes the dish id and keeps the chosen extension: pic.png becomes
        // 01001.png, photo.jpg becomes 01001.jpg. The chosen name must have a dot, or substr would
        // throw.
        return dish() ? "01001" + chosen.substr(chosen.rfind('.')) : chosen;
    }

    QString ReplaceQuestion(const std::string& chosen) const {
        return dish() ? QStringLiteral("对应此菜品的图片已存在，是否替换？")
                      : QString::fromStdString(chosen) + QStringLiteral("图片在TP文件夹中已存在，是否替换？");
    }

    bool Save(TMS* page) { return road() == Road::Home ? SaveHomeLevel(page) : SaveOrderingPage(page); }

    TForm2 form;
};

TEST_P(ChosenPictureTest, APictureFromElsewhereIsCopiedIntoTpAndRecordedThere) {
    TMS* page = Enter();
    MakePicture("elsewhere/pic.png", 50, 40, Qt::green);
    const std::optional<fs::path> shown = Choose(page, QPath("elsewhere/pic.png"));
    const std::string name = TpName("pic.png");
    EXPECT_EQ(shown, Path("TP/" + name));
    EXPECT_EQ(ReadBytes("TP/" + name), ReadBytes("elsewhere/pic.png"));
    EXPECT_TRUE(prompt.shown.empty()) << Texts(prompt).front();

    ASSERT_TRUE(Save(page));
    const std::string file = road() == Road::Home ? "TXT/process.txt" : "TXT/layout.txt";
    const auto lines = ReadLines(file);
    // Exactly one record may carry the picture. The name must end the line: a dish record whose
    // thumbnail is off has an N after it, as in 10001.jpgN, and would not be counted.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(name); }), 1);
}

// The two pictures differ in size and colour, so their bytes differ; equal bytes would be used
// without a question. The No round must leave the page and the TP file as they were, so that the
// Yes round meets the same question.
TEST_P(ChosenPictureTest, AFileOfTheSameNameInTpIsReplacedOnlyAfterTheQuestion) {
    TMS* page = Enter();
    const std::string name = TpName("pic.png");
    MakePicture("TP/" + name, 20, 20, Qt::yellow);
    const std::string theirs = ReadBytes("TP/" + name);
    MakePicture("elsewhere/pic.png", 50, 40, Qt::green);

    prompt.answers = {Prompt::Answer::No};
    EXPECT_EQ(Choose(page, QPath("elsewhere/pic.png")), std::nullopt);
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{ReplaceQuestion("pic.png").toStdString()});
    EXPECT_EQ(ReadBytes("TP/" + name), theirs);
    // The form is closed here after the refusal, before the next round shows it again. The home
    // road uses the file dialog instead.
    if (road() != Road::Home) form.reject();

    prompt.shown.clear();
    prompt.answers = {Prompt::Answer::Yes};
    EXPECT_EQ(Choose(page, QPath("elsewhere/pic.png")), Path("TP/" + name));
    EXPECT_EQ(Texts(prompt), std::vector<std::string>{ReplaceQuestion("pic.png").toStdString()});
    EXPECT_EQ(ReadBytes("TP/" + name), ReadBytes("elsewhere/pic.png"));
}

TEST_P(ChosenPictureTest, APictureLargerThanTheScreenIsAddedOnlyAsAScaledCopy) {
    TMS* page = Enter();
    MakePicture("elsewhere/big.png", 2048, 1024, Qt::magenta);
    const std::string name = TpName("big.png");
    const QString question =
        QStringLiteral("big.png图片分辨率大于1024×768，是否将其缩小到1024×768以内后存入TP文件夹？");

    prompt.answers = {Prompt::Answer::No};
    EXPECT_EQ(Choose(page, QPath("elsewhere/big.png")), std::nullopt);
    ASSERT_EQ(prompt.shown.size(), 1u);
    EXPECT_EQ(prompt.shown[0].text, question);
    EXPECT_EQ(prompt.shown[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(prompt.shown[0].buttons, Prompt::Buttons::YesNo);
    EXPECT_FALSE(Exists("TP/" + name));
    if (road() != Road::Home) form.reject();

    prompt.shown.clear();
    prompt.answers = {Prompt::Answer::Yes};
    EXPECT_EQ(Choose(page, QPath("elsewhere/big.png")), Path("TP/" + name));
    // The copy keeps its proportions and fits both limits: the factor is the smaller of 1024/2048
    // = 0.5 and 768/1024 = 0.75, so 2048×1024 becomes 1024×512.
    EXPECT_EQ(StoredSize(Path("TP/" + name)), QSize(1024, 512));
    EXPECT_EQ(StoredSize(Path("elsewhere/big.png")), QSize(2048, 1024));
}

TEST_P(ChosenPictureTest, APhotoWithAnExifOrientationIsStoredUpright) {
    TMS* page = Enter();
    WriteBytes("elsewhere/photo.jpg", RotatedPhoto(40, 20));
    // Shows that the inserted segment left the JPEG readable and its pixels lying at 40×20; a
    // photo stored upright from the start would prove nothing below.
    ASSERT_EQ(StoredSize(Path("elsewhere/photo.jpg")), QSize(40, 20));
    const std::string name = TpName("photo.jpg");
    EXPECT_EQ(Choose(page, QPath("elsewhere/photo.jpg")), Path("TP/" + name));
    // A quarter turn swaps the sides. StoredSize ignores the orientation tag, so the pixels
    // themselves must have been turned.
    EXPECT_EQ(StoredSize(Path("TP/" + name)), QSize(20, 40));
    EXPECT_TRUE(prompt.shown.empty());
}

INSTANTIATE_TEST_SUITE_P(Roads, ChosenPictureTest,
                         ::testing::Values(Road::Home, Road::PictureTab, Road::BackgroundTab, Road::DishTab),
                         RoadName);

// A picture chosen from elsewhere that replaces pictures in TP after the
// question is answered Yes.
struct ReplaceCase {
    const char* name;
    std::vector<std::string> replaced;  // in TP before, each gone afterwards
    const char* dishCode;               // null: a plain picture under its own name
    const char* chosen;                 // outside TP
    const char* target;                 // its name in TP afterwards
};

void PrintTo(const ReplaceCase& c, std::ostream* os) { *os << c.name; }

// Works one level below the commands, on a Prepare call that asks the question and a Commit that
// writes the file, so it needs no page.
class ReplacedPictureTest : public CommandTest, public ::testing::WithParamInterface<ReplaceCase> {
protected:
    // Every file in TP with its bytes.
    std::map<std::string, std::string> TpFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(Path("TP")))
            files[entry.path().filename().string()] = ReadBytes("TP/" + entry.path().filename().string());
        return files;
    }

    // TP holds exactly these files, byte for byte; a difference is told by
    // the file's name rather than its bytes.
    void ExpectTpHolds(const std::map<std::string, std::string>& expected) const {
        const auto files = TpFiles();
        std::vector<std::string> names, expectedNames;
        for (const auto& [name, bytes] : files) names.push_back(name);
        for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
        EXPECT_EQ(names, expectedNames);
        // A missing file has already been reported by the name lists; the count check keeps at()
        // from throwing on it.
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(!files.count(name) || files.at(name) == bytes) << name << " holds other bytes";
    }
};

TEST_P(ReplacedPictureTest, TheNewPictureTakesTheOldPlaceOnlyOnceWholeAndAFullDiskLeavesTpAsItWas) {
    const ReplaceCase& c = GetParam();
    int colour = Qt::yellow;
    for (const std::string& old : c.replaced) MakePicture("TP/" + old, 20, 20, static_cast<Qt::GlobalColor>(colour++));
    const std::string source = std::string("elsewhere/") + c.chosen;
    MakePicture(source, 50, 40, Qt::green);
    const std::string chosen = ReadBytes(source);
    const auto before = TpFiles();

    prompt.answers = {Prompt::Answer::Yes};
    std::optional<PictureIntoTp> intake;
    if (c.dishCode) ASSERT_TRUE(PrepareDishPicture(state, prompt, c.dishCode, QPath(source), intake));
    else ASSERT_EQ(PreparePlainPicture(state, prompt, QPath(source), intake), PictureIntoTp::Outcome::Ready);
    ASSERT_TRUE(intake);
    ASSERT_EQ(prompt.shown.size(), 1u);  // the replace question

    // A disk that takes fewer bytes than the picture has: the copy fails
    // with one of the editor's own failure kinds, and TP holds what it held.
    const rlim_t full = 64;
    // A picture of 64 bytes or fewer would fit under the limit, and the failing copy would not be
    // tested.
    ASSERT_GT(chosen.size(), full);
    // The limit and the failed Commit stay in the child process, so the same intake can still be
    // committed below.
    EXPECT_EQ(qv::testing::RunInChild(full, false, [&] { intake->Commit(); }), 2);
    ExpectTpHolds(before);

    EXPECT_EQ(intake->Commit(), Path(std::string("TP/") + c.target));
    // The old names are erased before the target is set, because the target can be one of them.
    // For the dish case 01001.jpg and 01001.png go and 01001.png returns with the new bytes; the
    // other order would drop it from the expected files.
    auto after = before;
    for (const std::string& old : c.replaced) after.erase(old);
    after[c.target] = chosen;
    ExpectTpHolds(after);
}

INSTANTIATE_TEST_SUITE_P(
    Replace, ReplacedPictureTest,
    ::testing::Values(ReplaceCase{"SameName", {"pic.png"}, nullptr, "pic.png", "pic.png"},
                      ReplaceCase{"OtherLetterCase", {"PIC.PNG"}, nullptr, "pic.png", "pic.png"},
                      ReplaceCase{"DishUnderTwoExtensions", {"01001.jpg", "01001.png"}, "01001", "photo.png",
                                  "01001.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommandTest, TheSamePictureAlreadyInTpIsUsedWithoutAQuestion) {
    TMS* page = EnterHome();
    MakePicture("elsewhere/same.png", 30, 30, Qt::cyan);
    WriteBytes("TP/same.png", ReadBytes("elsewhere/same.png"));
    prompt.files = {QPath("elsewhere/same.png")};
    TForm2 unused(state, prompt);
    CommandContext ctx = Ctx(page);
    AddPictureCommand(ctx, unused);
    EXPECT_TRUE(prompt.shown.empty());
    ASSERT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(page->Pictures.Live()[0]->PicturePath, Path("TP/same.png"));
}

TEST_F(CommandTest, ALargePictureChosenInTpItselfIsReplacedByItsScaledCopy) {
    TMS* page = EnterHome();
    MakePicture("TP/wide.png", 3000, 1000, Qt::darkRed);
    prompt.files = {QPath("TP/wide.png")};
    prompt.answers = {Prompt::Answer::Yes};
    TForm2 unused(state, prompt);
    CommandContext ctx = Ctx(page);
    AddPictureCommand(ctx, unused);
    ASSERT_EQ(page->Pictures.Live().size(), 1u);
    EXPECT_EQ(page->Pictures.Live()[0]->PicturePath, Path("TP/wide.png"));
    // The width is the tighter limit: 1024/3000 brings the height of 1000 to 341.3, stored as 341.
    EXPECT_EQ(StoredSize(Path("TP/wide.png")), QSize(1024, 341));
    // The fixture's seven pictures and wide.png: the scaled copy took the old place and left no
    // file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("TP")), {}), 8);
}

TEST_F(CommandTest, ANewFileNeverReplacesAnotherAndLeavesNothingBehindWhenRefused) {
    WriteBytes("TP/taken.png", "theirs");
    EXPECT_THROW(WriteNewFile(Path("TP/taken.png"), "mine"), EFCreateError);
    EXPECT_EQ(ReadBytes("TP/taken.png"), "theirs");
    WriteNewFile(Path("TP/fresh.png"), "mine");
    EXPECT_EQ(ReadBytes("TP/fresh.png"), "mine");
    // The fixture's seven pictures, taken.png and fresh.png; a leftover of the refused write would
    // make it ten.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("TP")), {}), 9);
}

} // namespace
} // namespace qv::commands::testing
