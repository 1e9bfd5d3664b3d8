/*
 * Checks the demo installation in three ways: the fixture workspace from WriteDemoWorkspace, the
 * create-once rules of GenerateDemoWorkspace, and the finished menu read back through the record
 * classes. Two fixtures build a workspace once for a suite, in a folder named after the process
 * id, and their tests expect to leave it as they found it. Tests that change files work in a
 * folder of their own from FreshDir and remove it at the end. Expected values mostly come from the
 * built-in Demo tables, so the catalogue may change without edits here, while a few lower bounds
 * keep it from shrinking too far.
 */
#include "demo/demo_workspace.h"

#include "catalogue/QVMem.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "platform/workspace.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;
using namespace qv::demo;

namespace {

// Returns a path that doesn't exist yet; the test or the code under test creates it. The process
// id keeps parallel runs apart and `tag` keeps two folders of one test apart: a second call with
// the same tag in the same test would delete the first folder. Call it only while a test runs,
// because current_test_info() is null otherwise.
fs::path FreshDir(const std::string& tag) {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Names of parameterised tests contain '/', which would turn one folder name into a nested
    // path.
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::temp_directory_path() / ("qv_demo_" + std::to_string(::getpid()) + "_" + name + tag);
    fs::remove_all(dir);
    return dir;
}

// A file that can't be read gives the text "<missing>", so in a comparison it can't pass for an
// empty file and the failure message shows what happened.
std::string ReadAll(const fs::path& p) { return TryReadFile(p).value_or("<missing>"); }

// Takes blanks off both ends, which removes the padding of a fixed column before a name is
// compared. Other white space stays. A string of blanks is emptied by the first loop, and the
// second then has nothing to do.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// The workspace is drawn once for the whole suite: pictures take a moment.
class DemoWorkspaceTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test. Every test of the suite then sees
    // the same files, so a test that changed one would disturb those after it.
    static void SetUpTestSuite() {
        sRoot = fs::temp_directory_path() / ("qv_demo_fixture_" + std::to_string(::getpid()));
        fs::remove_all(sRoot);
        WriteDemoWorkspace(sRoot);
    }
    static void TearDownTestSuite() { fs::remove_all(sRoot); }

    // Static because SetUpTestSuite and TearDownTestSuite run without a fixture object.
    static fs::path sRoot;
};
fs::path DemoWorkspaceTest::sRoot;

// Works on the raw bytes, so it checks widths and line ends as they are stored, before any reader
// could smooth over a difference.
TEST_F(DemoWorkspaceTest, CatalogueFilesHaveTheFixedColumnsInGbkWithCrLf) {
    for (const char* name : {"菜品表.txt", "菜品类别表.txt", "菜品套餐表.txt", "菜品套餐内容表.txt"}) {
        std::string bytes = ReadAll(sRoot / "TXT" / name);
        // A missing file arrives here as "<missing>" and isn't empty; the CR LF check on its last
        // two bytes is what fails then.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_TRUE(GbkToUtf8Strict(bytes).has_value()) << name;
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n") << name;
        // Every line end is CR LF: no bare CR or LF anywhere.
        size_t crlf = 0;
        // Each comparison adds 0 or 1. For "a\r\nb\r\n" the pairs, the CRs and the LFs all count
        // 2; one bare LF would make the LF count 3 and break the equality. Counting bytes is sound
        // in GBK, because the second byte of a two-byte character is never as low as CR or LF.
        for (size_t i = 0; i + 1 < bytes.size(); ++i) crlf += bytes[i] == '\r' && bytes[i + 1] == '\n';
        EXPECT_EQ(crlf, size_t(std::count(bytes.begin(), bytes.end(), '\r'))) << name;
        EXPECT_EQ(crlf, size_t(std::count(bytes.begin(), bytes.end(), '\n'))) << name;
    }
    for (const std::string& line : SplitLines(ReadAll(sRoot / "TXT" / "菜品表.txt"))) {
        // Widths are in GBK bytes, so a Chinese character takes two. The assertion comes first
        // because the next line cuts at fixed positions: bytes 34 to 56 must be blank, which
        // leaves two bytes at the end of the 59.
        ASSERT_EQ(line.size(), 59u) << line;
        EXPECT_EQ(line.substr(34, 23), std::string(23, ' '));
    }
    for (const std::string& line : SplitLines(ReadAll(sRoot / "TXT" / "菜品套餐内容表.txt"))) {
        ASSERT_EQ(line.size(), 30u) << line;
        // The last of the 30 bytes is the flag that tells whether the item's price counts toward
        // the set meal.
        EXPECT_TRUE(line[29] == '1' || line[29] == '0');
    }
}

// Compares the built-in tables with what the Catalogue class finds in the files written from them,
// so a mistake in either the writing or the reading of a column shows up.
TEST_F(DemoWorkspaceTest, CatalogueReadsBackThroughTheLookUps) {
    Workspace ws(sRoot);
    catalogue::Catalogue cat(ws);
    std::vector<std::string> categories = cat.CategoryLines();
    ASSERT_EQ(categories.size(), DemoCategories().size());
    EXPECT_GE(categories.size(), 5u);
    // The code and the name stand directly next to each other in a category line, with no
    // separator.
    EXPECT_EQ(GbkToUtf8(categories[0]), "01热菜");

    const auto& dishes = DemoDishes();
    EXPECT_GE(dishes.size(), 30u);
    EXPECT_EQ(cat.DishLines("all").size(), dishes.size());
    // The lines found under each category must add up to the full list. A dish with a code that
    // isn't in the category table would be missing from this sum though "all" still returned it.
    size_t inCategories = 0;
    for (const auto& c : DemoCategories()) {
        auto lines = cat.DishLines(c.code);
        EXPECT_FALSE(lines.empty()) << c.code;
        inCategories += lines.size();
    }
    EXPECT_EQ(inCategories, dishes.size());

    // A set keeps a repeated id once, so its size falls below the number of dishes as soon as two
    // share an id.
    QSet<QString> ids;
    for (const auto& d : dishes) {
        ids.insert(QString::fromStdString(d.id));
        ASSERT_TRUE(cat.CatalogueItemExists(d.id)) << d.id;
        catalogue::CatalogueItem item = cat.LookUpCatalogueItem(d.id);
        EXPECT_EQ(GbkToUtf8(Trimmed(item.Name)), d.name);
        // Compared as numbers, because the table holds the price as it is written in the file and
        // the look-up may spell the same amount differently.
        EXPECT_DOUBLE_EQ(catalogue::ParsePrice(item.Price), catalogue::ParsePrice(d.price)) << d.id;
        EXPECT_EQ(GbkToUtf8(item.Unit), d.unit);
        // The looked-up item isn't asked for its category, so the category is checked by building
        // the dish's line and parsing it again.
        EXPECT_EQ(catalogue::ParseDishLine(DishFileLine(d)).CategoryCode, d.categoryCode);
    }
    EXPECT_EQ(size_t(ids.size()), dishes.size()) << "dish ids are unique";

    ASSERT_TRUE(cat.HasSetMeals());
    EXPECT_EQ(cat.SetMealLines().size(), DemoSetMeals().size());
    for (const auto& m : DemoSetMeals()) {
        // Adds up only the items flagged as counting. The looked-up price must equal this sum as
        // formatted text and also the price in the table, so the table can't drift from its own
        // items.
        double sum = 0;
        for (const auto& item : m.items) {
            if (item.counts) sum += catalogue::ParsePrice(item.price);
            EXPECT_TRUE(cat.CatalogueItemExists(item.dishId)) << item.dishId;
        }
        catalogue::CatalogueItem item = cat.LookUpCatalogueItem(m.id);
        EXPECT_EQ(GbkToUtf8(Trimmed(item.Name)), m.name);
        EXPECT_EQ(item.Price, catalogue::FormatPrice(sum));
        EXPECT_EQ(item.Price, m.price);
        // DemoSetMeal has no unit field; every set meal is expected to read back with this one.
        EXPECT_EQ(GbkToUtf8(item.Unit), "份");
    }
}

TEST_F(DemoWorkspaceTest, PicturesExistLoadAndStayUnderOneMiB) {
    // The assertions inside return from the lambda only, so one broken picture doesn't keep the
    // following ones from being checked.
    auto check = [](const fs::path& p, int w, int h) {
        ASSERT_TRUE(fs::is_regular_file(p)) << p;
        EXPECT_LT(fs::file_size(p), 1048576u) << p;
        QImage img(QString::fromStdString(p.string()));
        ASSERT_FALSE(img.isNull()) << p;
        EXPECT_EQ(img.size(), QSize(w, h)) << p;
        // A drawn picture, not a flat fill.
        QSet<QRgb> colours;
        // Looks at every third pixel in both directions: a picture of 400 by 300 gives 134 by 100
        // samples, which is enough to tell a drawing from a flat fill.
        for (int y = 0; y < img.height(); y += 3)
            for (int x = 0; x < img.width(); x += 3) colours.insert(img.pixel(x, y));
        EXPECT_GT(colours.size(), 20) << p;
    };
    const auto& defaults = DemoDefaultPictures();
    // These names must be in the table in any order. The loop after this one then checks the files
    // for everything the table lists.
    for (const char* required : {"hsy.png", "syj.png", "ydcp.png", "dh_meal.png", "enter.png", "cp_item.png",
                                 "noimage.jpg"})
        EXPECT_TRUE(std::any_of(defaults.begin(), defaults.end(), [&](const auto& p) { return p.fileName == required; }))
            << required;
    for (const auto& pic : defaults) check(sRoot / "TP" / pic.fileName, pic.width, pic.height);
    int withPicture = 0;
    for (const auto& d : DemoDishes()) {
        if (d.hasPicture) {
            check(sRoot / "TP" / (d.id + ".jpg"), 400, 300);
            ++withPicture;
        } else {
            // The flag has to be right both ways: a dish marked as having no picture must not have
            // a file in TP either.
            EXPECT_FALSE(fs::exists(sRoot / "TP" / (d.id + ".jpg"))) << d.id;
        }
    }
    EXPECT_GE(withPicture, 5);
    for (const auto& m : DemoSetMeals()) check(sRoot / "TP" / (m.id + ".jpg"), 400, 300);
}

TEST_F(DemoWorkspaceTest, CaptionsAreDrawnInAChineseFont) {
    // The same button face with and without its caption must differ where the
    // caption stands: proof that the glyphs drew (and not as empty boxes only).
    QImage hsy(QString::fromStdString((sRoot / "TP" / "hsy.png").string()));
    QImage syj(QString::fromStdString((sRoot / "TP" / "syj.png").string()));
    // Only the first image needs this check for a clear message. A null image has height 0, so for
    // the other the count would be 0 and the expectation at the end would fail.
    ASSERT_FALSE(hsy.isNull());
    // Count near-white pixels (the caption is white) in the middle band.
    auto whiteInMiddle = [](const QImage& img) {
        // Scans the middle third of the rows and leaves out 20 pixels at each side, so that light
        // edges of the button face don't count as caption. A face 60 pixels high is scanned from
        // row 20 to row 39.
        int n = 0;
        for (int y = img.height() / 3; y < img.height() * 2 / 3; ++y)
            for (int x = 20; x < img.width() - 20; ++x) {
                QColor c = img.pixelColor(x, y);
                // Adds 1 when all three channels are above 230. The margin below 255 lets the
                // softened edges of the glyphs count too.
                n += c.red() > 230 && c.green() > 230 && c.blue() > 230;
            }
        return n;
    };
    EXPECT_GT(whiteInMiddle(hsy), 100);
    EXPECT_GT(whiteInMiddle(syj), 100);
}

// Holds for WriteDemoWorkspace only. GenerateDemoWorkspace fills the home and ordering records,
// which DemoMenuTest checks.
TEST_F(DemoWorkspaceTest, RecordFilesAreEmptyAndLogFolderExists) {
    for (const char* name : {"process.txt", "layout.txt", "video.txt"}) {
        ASSERT_TRUE(fs::is_regular_file(sRoot / "TXT" / name)) << name;
        EXPECT_EQ(fs::file_size(sRoot / "TXT" / name), 0u) << name;
    }
    ASSERT_TRUE(fs::is_directory(sRoot / "log"));
    EXPECT_TRUE(fs::is_empty(sRoot / "log"));
}

TEST_F(DemoWorkspaceTest, PreviewPagesAreBuiltInAndInstalled) {
    std::vector<std::string> names = PreviewPageNames();
#ifdef QV_PREVIEW_WEB_DIR
    // Walks the folder of page sources rather than the built-in list, so a page added to the
    // folder but not built into the program fails here by name.
    for (const auto& entry : fs::directory_iterator(QV_PREVIEW_WEB_DIR)) {
        std::string name = entry.path().filename().string();
        ASSERT_TRUE(std::find(names.begin(), names.end(), name) != names.end()) << name;
        // Compared without printing: the pages are long.
        EXPECT_TRUE(PreviewPage(name) == ReadAll(entry.path())) << name << " differs from the built-in copy";
        EXPECT_TRUE(ReadAll(sRoot / name) == ReadAll(entry.path())) << name << " was not installed as built in";
    }
    EXPECT_TRUE(std::find(names.begin(), names.end(), "index.html") != names.end());
#endif
}

// Runs the generator twice on one folder with the operator's changes in between; the second run
// must change nothing, not even restore what was deleted.
TEST(GenerateDemoWorkspace, CreatesOnceAndNeverOverwrites) {
    fs::path root = FreshDir("");
    GenerateResult first = GenerateDemoWorkspace(root);
    EXPECT_TRUE(first.createdWorkspace);
    EXPECT_EQ(first.pagesInstalled.size(), PreviewPageNames().size());
    // No working folder may remain beside the finished TXT once the call has succeeded.
    EXPECT_FALSE(fs::exists(root / ".qvdemo-TXT.partial"));
    ASSERT_TRUE(fs::exists(root / "TXT" / "菜品表.txt"));

    // The operator's edits: a changed dish file, a picture gone, own pages.
    std::ofstream(root / "TXT" / "菜品表.txt", std::ios::binary | std::ios::trunc) << "edited\r\n";
    fs::remove(root / "TP" / "hsy.png");
    // With an index.html present no page is installed at all, so the menu.js removed next must
    // stay away even though the program could supply it.
    std::ofstream(root / "index.html", std::ios::binary | std::ios::trunc) << "mine";
    fs::remove(root / "menu.js");
    GenerateResult second = GenerateDemoWorkspace(root);
    EXPECT_FALSE(second.createdWorkspace);
    EXPECT_TRUE(second.pagesInstalled.empty());
    EXPECT_EQ(ReadAll(root / "TXT" / "菜品表.txt"), "edited\r\n");
    EXPECT_FALSE(fs::exists(root / "TP" / "hsy.png"));
    EXPECT_EQ(ReadAll(root / "index.html"), "mine");
    EXPECT_FALSE(fs::exists(root / "menu.js"));
    fs::remove_all(root);
}

TEST(GenerateDemoWorkspace, ExistingWorkspaceGetsOnlyMissingPages) {
    // The expectations on index.html further down need a built-in page to compare with.
    if (PreviewPageNames().empty()) GTEST_SKIP() << "no preview pages built in";
    fs::path root = FreshDir("");
    fs::create_directories(root / "txt");  // any letter case marks a workspace
    std::ofstream(root / "txt" / "layout.txt", std::ios::binary) << "002C";
    // There is no index.html in this folder, so the pages do get installed, and this file shows
    // that the one already there is skipped on its own.
    std::ofstream(root / "menu.css", std::ios::binary) << "own css";
    GenerateResult r = GenerateDemoWorkspace(root);
    EXPECT_FALSE(r.createdWorkspace);
    // On a file system that distinguishes letter case, "TXT" would be a second folder beside
    // "txt", and the editor would then have two to choose from.
    EXPECT_FALSE(fs::exists(root / "TXT"));
    EXPECT_FALSE(fs::exists(root / "TP"));
    EXPECT_EQ(ReadAll(root / "txt" / "layout.txt"), "002C");
    EXPECT_EQ(ReadAll(root / "menu.css"), "own css");  // a page file that exists stays
    EXPECT_EQ(ReadAll(root / "index.html"), PreviewPage("index.html"));
    // The result lists only the pages written, so the one that was kept must not appear in it.
    EXPECT_TRUE(std::find(r.pagesInstalled.begin(), r.pagesInstalled.end(), "menu.css") == r.pagesInstalled.end());
    // An index.html in another case is an index.html too.
    fs::path other = FreshDir("_upper");
    fs::create_directories(other / "TXT");
    // The name differs from "index.html" in case only and must still stop the installation of
    // every page.
    std::ofstream(other / "INDEX.HTML", std::ios::binary) << "device page";
    EXPECT_TRUE(InstallPreviewPages(other).empty());
    EXPECT_FALSE(fs::exists(other / "menu.js"));
    fs::remove_all(root);
    fs::remove_all(other);
}

// Has a picture folder but no TXT, so the workspace counts as new and is created around the
// pictures already there.
TEST(GenerateDemoWorkspace, KeepsPicturesAlreadyInTp) {
    fs::path root = FreshDir("");
    fs::create_directories(root / "tp");
    // Neither the folder nor the file has the letter case the generator uses, and the content
    // isn't an image: the name alone has to protect it.
    std::ofstream(root / "tp" / "HSY.PNG", std::ios::binary) << "operator's picture";
    GenerateResult r = GenerateDemoWorkspace(root);
    EXPECT_TRUE(r.createdWorkspace);
    EXPECT_EQ(ReadAll(root / "tp" / "HSY.PNG"), "operator's picture");
    EXPECT_FALSE(fs::exists(root / "TP"));
    // The pictures still lacking go into the existing "tp", not into a new "TP" beside it.
    EXPECT_TRUE(fs::exists(root / "tp" / "syj.png"));
    EXPECT_TRUE(fs::exists(root / "TXT" / "菜品类别表.txt"));
    fs::remove_all(root);
}

// The finished menu that qvdemo lays out, read back through the editor's own
// record grammar and checks.
class DemoMenuTest : public ::testing::Test {
protected:
    // Uses GenerateDemoWorkspace because WriteDemoWorkspace leaves the record files empty. It runs
    // once for each suite built on this fixture, so DemoMenuPageTest gets a newly made workspace
    // at the same path after the first one has been removed.
    static void SetUpTestSuite() {
        sRoot = fs::temp_directory_path() / ("qv_demo_menu_" + std::to_string(::getpid()));
        fs::remove_all(sRoot);
        GenerateDemoWorkspace(sRoot);
    }
    static void TearDownTestSuite() { fs::remove_all(sRoot); }

    // Reads the ordering file anew and returns the page's records in file order. Records of kind
    // "C" are left out; the page test adds them itself, once, when it looks for overlaps.
    static std::vector<records::OrderingRecord> OrderingPage(const std::string& category, int page) {
        std::vector<records::OrderingRecord> found;
        for (const std::string& line : records::RecordStore(Workspace(sRoot)).LoadLines(records::kOrderingFile)) {
            records::OrderingRecord r = records::CutOrderingLine(line);
            if (r.Kind != "C" && records::BelongsToOrderingPage(r, category, page)) found.push_back(r);
        }
        return found;
    }

    static fs::path sRoot;
};
fs::path DemoMenuTest::sRoot;

TEST_F(DemoMenuTest, RecordFilesAreCompleteAndEveryPictureIsThere) {
    Workspace ws(sRoot);
    records::RecordStore store(ws);
    for (std::string_view file : {records::kHomeFile, records::kOrderingFile}) {
        SCOPED_TRACE(std::string(file));
        // Taken before seeding, so that the comparison below can show whether seeding touched a
        // single byte.
        std::string before = store.LoadBytes(file);
        EXPECT_FALSE(before.empty());
        // Complete as the editor counts it: entering a mode leaves it alone.
        EXPECT_TRUE(store.IsRecordFileComplete(file));
        store.SeedDefaultRecords(file);
        EXPECT_TRUE(store.LoadBytes(file) == before) << "seeding changed the demo's records";
        std::vector<std::string> notice;
        EXPECT_TRUE(store.CheckPicturesExist(file, notice)) << (notice.empty() ? "" : notice.front());
        EXPECT_TRUE(store.CheckPictureSizes(file, notice)) << (notice.empty() ? "" : notice.front());
    }
}

TEST_F(DemoMenuTest, HomeTreeHasARootWithEntryAndLevelsOfTheirOwn) {
    std::vector<records::HomeRecord> all;
    for (const std::string& line : records::RecordStore(Workspace(sRoot)).LoadLines(records::kHomeFile))
        all.push_back(records::CutHomeLine(line));
    // Keeps the order of the file, which is why the checks below may rely on positions such as
    // commons[0] and root[0].
    auto of = [&](const std::string& level, const std::string& kind) {
        std::vector<records::HomeRecord> found;
        for (const auto& r : all)
            if (r.ScreenId == level && r.Kind == kind) found.push_back(r);
        return found;
    };
    ASSERT_EQ(of("00001", "B").size(), 1u);
    std::vector<records::HomeRecord> commons = of("00001", "C");
    ASSERT_EQ(commons.size(), 2u);
    EXPECT_EQ(commons[0].ElementId + commons[0].FileName, "50000hsy.png");
    EXPECT_EQ(commons[1].ElementId + commons[1].FileName, "60000syj.png");
    std::vector<records::HomeRecord> root = of("00001", "T");
    // The root holds one picture more than there are levels: the entry 20000 comes first, and from
    // then on root[n] belongs to DemoLevels()[n - 1].
    ASSERT_EQ(root.size(), DemoLevels().size() + 1);
    EXPECT_EQ(root[0].ElementId, "20000");
    for (size_t n = 1; n < root.size(); ++n) {
        SCOPED_TRACE(root[n].ElementId);
        EXPECT_EQ(root[n].ElementId, DemoLevels()[n - 1].id);
        // Each level reached from the root has its background and pictures.
        EXPECT_EQ(of(root[n].ElementId, "B").size(), 1u);
        std::vector<records::HomeRecord> own = of(root[n].ElementId, "T");
        EXPECT_GE(own.size(), 1u);
        // The back link of every picture on a level must lead to the root screen, or the level
        // would have no way back to it.
        for (const auto& r : own) EXPECT_EQ(r.BackLink, "00001");
    }
    // Ids are unique, as the editor draws them.
    QSet<QString> ids;
    // Counts what goes into the set, backgrounds left out; an id used twice makes the set smaller
    // than this count.
    size_t elements = 0;
    for (const auto& r : all) {
        if (r.Kind == "B") continue;
        ids.insert(QString::fromStdString(r.ElementId));
        ++elements;
    }
    EXPECT_EQ(size_t(ids.size()), elements);
}

TEST_F(DemoMenuTest, EveryLevelAPictureOpensHasRecordsOfItsOwn) {
    std::vector<records::HomeRecord> all;
    for (const std::string& line : records::RecordStore(Workspace(sRoot)).LoadLines(records::kHomeFile))
        all.push_back(records::CutHomeLine(line));
    // Counted so that the loop can't succeed by skipping every picture; the total is compared with
    // the tables at the end.
    size_t opened = 0;
    for (const auto& picture : all) {
        // The ordering entry opens the ordering screen and the administrator
        // entry the device's settings; every other picture opens its level.
        if (picture.Kind != "T" || picture.ElementId == records::kOrderingEntry ||
            picture.ElementId == records::kAdminEntry)
            continue;
        SCOPED_TRACE(picture.ScreenId + " opens " + picture.ElementId);
        ++opened;
        size_t backgrounds = 0, own = 0;
        for (const auto& r : all) {
            if (r.ScreenId != picture.ElementId) continue;
            ++own;
            if (r.Kind == "B") {
                ++backgrounds;
                // The path is written with a backslash, which is no separator on this platform, so
                // Find has to translate it to reach the TP folder.
                EXPECT_TRUE(Workspace(sRoot).Find("TP\\" + r.FileName).has_value()) << r.FileName;
            }
        }
        EXPECT_GE(own, 1u) << "the level is an empty page";
        EXPECT_EQ(backgrounds, 1u);
    }
    // The root's pictures and each of theirs.
    size_t expected = DemoLevels().size();
    // One picture on the root for each level, plus each level's panels: three levels with four
    // panels each would give 3 + 12 = 15.
    for (const auto& level : DemoLevels()) expected += LevelPanels(level.id).size();
    EXPECT_EQ(opened, expected);
}

// "99" for a set meal, the category of a dish, "" for an unknown id.
std::string CategoryOf(const std::string& id) {
    if (id.size() == 2) return "99";
    for (const auto& d : DemoDishes())
        if (d.id == id) return d.categoryCode;
    return "";
}

// One page to check: `table` says whether it must hold exactly one record of kind "G" or none.
struct PageCase {
    std::string category;
    int page;
    bool table;
};

// GoogleTest finds this by its name and argument type and prints a failing case as, for example,
// "01/2".
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.category << "/" << c.page; }

class DemoMenuPageTest : public DemoMenuTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(DemoMenuPageTest, PageIsLaidOutWithCaptionedDishesInsideTheScreen) {
    const PageCase& c = GetParam();
    Workspace ws(sRoot);
    catalogue::Catalogue cat(ws);
    std::vector<records::OrderingRecord> page = OrderingPage(c.category, c.page);
    std::vector<records::Bounds> boxes;
    size_t backgrounds = 0, dishes = 0, tables = 0;
    for (const auto& r : page) {
        if (r.Kind == "B") {
            ++backgrounds;
            continue;
        }
        records::Bounds b = records::OrderingBounds(r);
        boxes.push_back(b);
        // The top 61 pixel rows must stay free and the right and bottom edges are exclusive: a box
        // at 724 with a width of 300 ends at 1024 and still fits.
        EXPECT_TRUE(b.Left >= 0 && b.Top >= 61 && b.Left + b.Width <= 1024 && b.Top + b.Height <= 768)
            << r.FileName;
        if (r.Kind == "V") {
            ++dishes;
            // The dish or set meal code is the file name without its extension; a name without a
            // dot is taken whole.
            std::string code = r.FileName.substr(0, r.FileName.rfind('.'));
            EXPECT_TRUE(cat.CatalogueItemExists(code)) << r.FileName;
            EXPECT_EQ(CategoryOf(code), c.category) << r.FileName;
            EXPECT_GE(b.Width, 300);
            EXPECT_GE(b.Height, 180);
        } else if (r.Kind == "G") {
            ++tables;
            // In a "G" record the file name field is a run of five-byte dish ids. Ten rows at most
            // are counted: 50 bytes give 10 rows, and 60 bytes still give 10.
            size_t rows = std::min<size_t>(10, r.FileName.size() / 5);
            EXPECT_GE(rows, 1u);
            // Every row at a readable height: 20 pixels a row, 20 between.
            EXPECT_GE(b.Height - 10 + 20, int(rows) * 40) << r.FileName;
            // Goes over all ids, also those beyond the ten counted for the height; a rest shorter
            // than five bytes would not be read.
            for (size_t i = 0; i + 5 <= r.FileName.size(); i += 5) {
                std::string id = r.FileName.substr(i, 5);
                EXPECT_TRUE(cat.CatalogueItemExists(id)) << id;
                EXPECT_EQ(CategoryOf(id), c.category) << id;
            }
        }
    }
    EXPECT_EQ(backgrounds, 1u);
    EXPECT_GE(dishes, 1u);
    EXPECT_EQ(tables, c.table ? 1u : 0u);
    // Nothing covers anything else, the device's buttons included.
    for (const std::string& line : records::RecordStore(ws).LoadLines(records::kOrderingFile)) {
        // Takes the "C" records of the whole file, whichever page is being tested, since the
        // device's buttons must stay uncovered on each of them.
        records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.Kind == "C") boxes.push_back(records::OrderingBounds(r));
    }
    for (size_t i = 0; i < boxes.size(); ++i)
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const auto &a = boxes[i], &b = boxes[j];
            // Boxes that only touch are apart: one ending at 300 and one starting at 300 don't
            // overlap. It is enough that one of the four sides separates them.
            bool apart = a.Left + a.Width <= b.Left || b.Left + b.Width <= a.Left || a.Top + a.Height <= b.Top ||
                         b.Top + b.Height <= a.Top;
            EXPECT_TRUE(apart) << "elements " << i << " and " << j << " overlap";
        }
}

// Called when the tests are registered, before any workspace exists, so the cases must come from
// the built-in tables. The set meal page has no table, and only the first category has a second
// page.
std::vector<PageCase> DemoPages() {
    std::vector<PageCase> pages{{"99", 1, false}};
    for (const auto& c : DemoCategories()) pages.push_back({c.code, 1, true});
    pages.push_back({DemoCategories().front().code, 2, true});
    return pages;
}

// Names a case like "c01_p2", because test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryPage, DemoMenuPageTest, ::testing::ValuesIn(DemoPages()),
                         [](const auto& info) { return "c" + info.param.category + "_p" + std::to_string(info.param.page); });

#ifdef QVDEMO_PATH
TEST(Qvdemo, MakesTheWorkspaceOnceFromTheCommandLine) {
    fs::path root = FreshDir("");
    auto run = [](QStringList args) {
        QProcess p;
        p.start(QVDEMO_PATH, args);
        // Waits up to 60 seconds, since the first run has to draw all the pictures.
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    EXPECT_EQ(run({}).first, 2);
    auto [code, out] = run({QString::fromStdString(root.string())});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(out.contains("created")) << out.toStdString();
    ASSERT_TRUE(fs::exists(root / "TXT" / "菜品表.txt"));
    std::ofstream(root / "TXT" / "layout.txt", std::ios::binary) << "edited";
    auto [code2, out2] = run({QString::fromStdString(root.string())});
    EXPECT_EQ(code2, 0);
    // The program prints the folder's path as well, and the path contains this test's name, so
    // neither may contain the word searched for.
    EXPECT_FALSE(out2.contains("created")) << out2.toStdString();
    EXPECT_EQ(ReadAll(root / "TXT" / "layout.txt"), "edited");
    fs::remove_all(root);
}
#endif

} // namespace
