/*
 * Tests the export from the list of screens to the files written. The fixture makes a demo
 * workspace in a temporary folder, and tests overwrite its record files with small menus whose
 * screens can be worked out by hand. Some tests compare the listed screens by their file names;
 * others export a PDF or PNG files and inspect the result, or render a single screen and probe its
 * pixels. The two export tests also compare the workspace byte for byte before and after.
 */
#include "export/menu_export.h"
#include "export/tests/export_checks.h"

#include "demo/demo_workspace.h"
#include "platform/desktop/fonts.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/record_values.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>

namespace qv::testing {
namespace {

namespace fs = std::filesystem;
using records::Bounds;

std::string Home(std::string_view kind, std::string_view level, std::string_view id, std::string_view back,
                 const Bounds& b, std::string_view file) {
    return records::HomeElementRecord(kind, level, id, back, b, file);
}

// Ends every line with CR LF, the last one included.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

// A demo workspace with record files the test lays out.
class ExportTest : public ::testing::Test {
protected:
    ExportTest() {
        // A static initialiser runs once per process, so the substitutions are installed a single
        // time however many tests construct the fixture.
        static bool fonts = [] {
            InstallFontSubstitutions();
            return true;
        }();
        (void)fonts;
        // The workspace is a subfolder, so exports written beside it in the temporary folder do
        // not show up in Files().
        root = fs::path(dir.path().toStdString()) / "menu";
        demo::WriteDemoWorkspace(root);
    }

    // The stream is a temporary that closes at the end of the statement, so the bytes are on file
    // before the code under test opens it. Earlier content is replaced, not appended to.
    void Write(const std::string& relative, const std::string& bytes) const {
        std::ofstream(root / relative, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::map<fs::path, std::string> Files() const { return FileBytes(root); }

    // A root level opening 00002 and 00003 (and the ordering and
    // administrator entries, which open no level), 00002 opening 00004 and
    // the root again; category 01 with records on pages 1 and 3.
    void WriteMenu() const {
        Write("TXT/process.txt",
              Lines({records::HomeBackgroundRecord("00001", "bg_home.jpg"),
                     Home("T", "00001", "00002", "00000", Bounds{10, 100, 120, 90}, "10001.jpg"),
                     Home("T", "00001", "20000", "00000", Bounds{200, 100, 120, 90}, "dh_meal.png"),
                     Home("T", "00001", "10000", "00000", Bounds{400, 100, 120, 60}, "enter.png"),
                     Home("T", "00001", "00003", "00000", Bounds{600, 100, 120, 90}, "10002.jpg"),
                     Home("T", "00002", "00004", "00001", Bounds{10, 300, 120, 90}, "gone.png"),
                     Home("T", "00002", "00001", "00001", Bounds{300, 300, 120, 90}, "10003.jpg")}));
        Write("TXT/layout.txt",
              Lines({records::OrderingPictureRecord("V", "01", 1, Bounds{20, 120, 300, 200}, "10001.jpg", false),
                     records::OrderingTableRecord("01", 1, Bounds{400, 120, 300, 300}, "1000210003"),
                     records::OrderingPictureRecord("V", "01", 3, Bounds{20, 120, 300, 200}, "10004.jpg", false),
                     records::OrderingCommonRecord(Bounds{900, 650, 100, 60}, "hsy.png", false)}));
    }

    QTemporaryDir dir;
    fs::path root;
};

// File names stand in for the screens, so that a failed comparison prints something readable. They
// carry the level, or the category and page, but not the category line.
std::vector<std::string> Names(const std::vector<MenuScreen>& screens) {
    std::vector<std::string> names;
    for (const auto& s : screens) names.push_back(PngFileName(s));
    return names;
}

TEST_F(ExportTest, ScreensAreTheLevelsDepthFirstThenEveryPageOfEveryCategory) {
    WriteMenu();
    // From the root the walk takes 00002, then its 00004, ignores the link back to 00001, and only
    // then takes 00003. Category 01 lists page 2 although no record names it; the other categories
    // have no records and get one page each.
    const std::vector<std::string> expected{
        "home-00001.png",     "home-00002.png",     "home-00004.png",     "home-00003.png",
        "order-99-001.png",   "order-01-001.png",   "order-01-002.png",   "order-01-003.png",
        "order-02-001.png",   "order-03-001.png",   "order-04-001.png",   "order-05-001.png",
        "order-06-001.png"};
    EXPECT_EQ(Names(MenuScreens(Workspace(root))), expected);
}

TEST_F(ExportTest, GivenLinesStandForTheFile) {
    WriteMenu();
    // Only the home file is given. The levels WriteMenu wrote must vanish, as given lines are not
    // merged with the file's, while the ordering pages still come from the workspace. 00007 has no
    // records of its own and is listed all the same.
    const RecordLines given{{"process.txt",
                             {Home("T", "00001", "00007", "00000", Bounds{0, 61, 50, 50},
                                                         "10001.jpg")}}};
    const auto screens = MenuScreens(Workspace(root), given);
    ASSERT_GE(screens.size(), 2u);
    EXPECT_EQ(PngFileName(screens[0]), "home-00001.png");
    EXPECT_EQ(PngFileName(screens[1]), "home-00007.png");
    EXPECT_EQ(PngFileName(screens[2]), "order-99-001.png");
}

struct NameCase {
    MenuScreen screen;
    std::string file;
};

class PngNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(PngNameTest, NamesTheScreen) { EXPECT_EQ(PngFileName(GetParam().screen), GetParam().file); }

// The last two cases cover the hexadecimal form: the GBK character is the two bytes C8 C8, and in
// "0/1.." the digits stay while the slash becomes 2f and each dot 2e, giving "02f12e2e".
INSTANTIATE_TEST_SUITE_P(Screens, PngNameTest,
                         ::testing::Values(NameCase{{HomeLevelAt("00001"), {}}, "home-00001.png"},
                                           NameCase{{OrderingPageAt("01", 12), "01x"}, "order-01-012.png"},
                                           NameCase{{OrderingPageAt(Gbk("热"), 1), {}}, "order-c8c8-001.png"},
                                           NameCase{{HomeLevelAt("0/1.."), {}}, "home-02f12e2e.png"}),
                         [](const ::testing::TestParamInfo<NameCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name, so the hyphens and dots of the file name are
                             // replaced. The results must also stay distinct between cases.
                             std::string name = info.param.file;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(ExportTest, ThePdfHasAPagePerScreenAndNoRecordFileChanges) {
    WriteMenu();
    // Taken after WriteMenu, so that only what the export itself does could make a difference.
    const auto before = Files();
    const ScreenRenderer renderer{Workspace(root)};
    const auto screens = MenuScreens(renderer.workspace());
    const fs::path pdf = fs::path(dir.path().toStdString()) / "menu.pdf";
    ExportMenuPdf(pdf, renderer, screens);
    EXPECT_EQ(PdfPages(pdf), int(screens.size()));
    // Every page the screen's 1024 x 768 points and a footer of a sixteenth below.
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    size_t boxes = 0;
    // The footer adds 768 / 16 = 48 points to the screen's height, hence 816. Counting the boxes
    // and comparing with the screens shows that no page has another size.
    for (size_t at = bytes.find("/MediaBox [0 0 1024.000000 816.000000]"); at != std::string::npos;
         at = bytes.find("/MediaBox [0 0 1024.000000 816.000000]", at + 1))
        ++boxes;
    EXPECT_EQ(boxes, screens.size());
    EXPECT_EQ(Files(), before);
}

TEST_F(ExportTest, EveryScreenIsAPngOfTheScreenSize) {
    WriteMenu();
    const auto before = Files();
    const ScreenRenderer renderer{Workspace(root)};
    const auto screens = MenuScreens(renderer.workspace());
    const fs::path out = fs::path(dir.path().toStdString()) / "png";
    const auto written = ExportMenuPng(out, renderer, screens);
    // Fatal on a mismatch, because the loop below indexes both lists with the same counter.
    ASSERT_EQ(written.size(), screens.size());
    for (size_t i = 0; i < written.size(); ++i) {
        EXPECT_EQ(written[i], out / PngFileName(screens[i]));
        // An image that fails to load has an empty size, so this also catches a missing or
        // unreadable PNG.
        EXPECT_EQ(QImage(QString::fromStdString(written[i].string())).size(), QSize(1024, 768)) << written[i];
    }
    EXPECT_EQ(Files(), before);
}

TEST_F(ExportTest, AScreenShowsNoHandles) {
    // A picture on a blue background: its corners and edge middles, where
    // the handles stand on the canvas, show the background.
    QImage blue(1024, 768, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(QString::fromStdString((root / "TP/blue.png").string())));
    Write("TXT/process.txt",
          Lines({records::HomeBackgroundRecord("00001", "blue.png"),
                 Home("T", "00001", "00002", "00000", Bounds{100, 200, 120, 90}, "10001.jpg")}));
    const QImage image = ScreenRenderer(Workspace(root)).Render({HomeLevelAt("00001"), {}});
    // The bounds are left 100, top 200, width 120 and height 90, so the last column inside is 100
    // + 120 - 1 = 219 and the last row 200 + 90 - 1 = 289.
    for (QPoint p : {QPoint(100, 200), QPoint(219, 200), QPoint(100, 289), QPoint(160, 200), QPoint(219, 289),
                     QPoint(100, 245)})
        EXPECT_EQ(image.pixelColor(p), QColor(Qt::blue)) << p.x() << "," << p.y();
    // The centre must differ from the background; otherwise the checks above would also pass on a
    // screen where the picture was not drawn at all.
    EXPECT_NE(image.pixelColor(160, 245), QColor(Qt::blue));
}

TEST_F(ExportTest, ABackgroundFillsTheScreen) {
    Write("TXT/process.txt", Lines({records::HomeBackgroundRecord("00001", "bg_home.jpg")}));
    const QImage image = ScreenRenderer(Workspace(root)).Render({HomeLevelAt("00001"), {}});
    // Converted to the format DrawScreen paints in, so that both images are compared as the same
    // kind of pixels.
    const QImage picture = QImage(QString::fromStdString((root / "TP/bg_home.jpg").string()))
                               .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(1024, 768));
    // Stretched over exactly the screen: a 1024 x 768 picture stands as it is.
    int off = 0;
    // A grid of 21 rows by 25 columns samples the whole area without visiting every pixel. Grey
    // values may differ by up to 8, which leaves room for small rounding differences but not for a
    // shifted or rescaled picture with visible detail.
    for (int y = 0; y < 768; y += 37)
        for (int x = 0; x < 1024; x += 41)
            if (qAbs(qGray(image.pixel(x, y)) - qGray(picture.pixel(x, y))) > 8) ++off;
    EXPECT_EQ(off, 0);
}

} // namespace
} // namespace qv::testing
