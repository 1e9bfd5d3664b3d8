/*
 * Builds a small editor workspace in a temporary directory and puts the editor state into ordering
 * or home mode on it. The constructor writes the catalogue, empty record files and default
 * pictures before a test body runs. Entering a mode destroys the earlier pages, sets the record
 * file and screen ids, creates the new pages and builds just the shown one from its record file.
 * Records must therefore be written before the mode is entered, and page pointers from an earlier
 * entry must not be used afterwards.
 */
#include "commands/tests/command_fixture.h"

#include "commands/navigation_commands.h"

#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "platform/gbk.h"
#include "platform/textfile.h"

#include <QImage>

#include <fstream>

namespace qv::commands::testing {
namespace fs = std::filesystem;

std::string G(std::string_view utf8) { return Gbk(utf8); }

namespace {

// Counts bytes, not characters, so text must be in GBK before it is padded: a name of four Chinese
// characters takes 8 bytes and gets 10 spaces to reach 18. A longer string is not cut and would
// shift the fields after it.
std::string Pad(std::string s, size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

} // namespace

std::string DishLine(std::string_view id, std::string_view category, std::string_view nameUtf8,
                     std::string_view price, std::string_view unitUtf8) {
    // With a five-digit id and a two-digit category the unit starts at byte 5 + 2 + 18 + 9 + 23 =
    // 57.
    return std::string(id) + std::string(category) + Pad(G(nameUtf8), 18) + Pad(std::string(price), 9) +
           std::string(23, ' ') + G(unitUtf8);
}

std::vector<std::string> Texts(const ScriptedPrompt& prompt) {
    std::vector<std::string> out;
    for (const auto& s : prompt.shown) out.push_back(s.text.toStdString());
    return out;
}

CommandTest::CommandTest()
    : root(dir.path().toStdString()), state(Workspace(root)), pageControl(std::make_unique<QTabWidget>()) {
    fs::create_directories(root / "TXT");
    fs::create_directories(root / "TP");
    fs::create_directories(root / "log");
    WriteLines("TXT/process.txt", {});
    WriteLines("TXT/layout.txt", {});
    WriteLines("TXT/菜品类别表.txt", {"01" + G("凉菜"), "02" + G("热菜"), "03" + G("主食")});
    std::vector<std::string> dishes;
    const char* names[] = {"凉拌黄瓜", "拍蒜茄子", "夫妻肺片", "口水鸡", "皮蛋豆腐", "酸辣蕨根",
                           "老醋花生", "白切鸡",   "蒜泥白肉", "凉拌木耳", "手撕包菜", "卤牛肉"};
    // Gives dishes 01001 to 01012 at prices 10 to 21, all in category 01. Category 02 gets two
    // dishes below and 03 stays empty.
    for (int i = 0; i < 12; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "010%02d", i + 1);
        dishes.push_back(DishLine(id, "01", names[i], std::to_string(10 + i), "份"));
    }
    dishes.push_back(DishLine("02001", "02", "宫保鸡丁", "28", "份"));
    dishes.push_back(DishLine("02002", "02", "水煮鱼", "12.50", "盘"));
    WriteLines("TXT/菜品表.txt", dishes);
    WriteLines("TXT/菜品套餐表.txt", {"05" + G("双人套餐  "), "06" + G("家庭套餐  ")});
    WriteLines("TXT/菜品套餐内容表.txt", {"05" + std::string(14, ' ') + "30       " + "    1"});
    for (const char* name : {"hsy.png", "syj.png", "ydcp.png", "dh_meal.png", "enter.png", "cp_item.png",
                             "noimage.jpg"})
        MakePicture(std::string("TP/") + name, 60, 40, Qt::blue);
    pageControl->resize(1032, 800);
}

// The pages were created on state, host and prompt, so the page control is destroyed while these
// still exist.
CommandTest::~CommandTest() {
    pages.clear();
    pageControl.reset();
}

fs::path CommandTest::Path(std::string_view relative) const { return root / fs::path(std::string(relative)); }
QString CommandTest::QPath(std::string_view relative) const { return QString::fromStdString(Path(relative).string()); }

void CommandTest::WriteBytes(std::string_view relative, std::string_view bytes) const {
    fs::path p = Path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void CommandTest::WriteLines(std::string_view relative, const std::vector<std::string>& lines) const {
    WriteBytes(relative, JoinLinesCrlf(lines));
}

// A file that cannot be read gives an empty string, so two missing files compare equal; use Exists
// where that matters.
std::string CommandTest::ReadBytes(std::string_view relative) const {
    return TryReadFile(Path(relative)).value_or(std::string());
}

std::vector<std::string> CommandTest::ReadLines(std::string_view relative) const {
    return SplitLines(ReadBytes(relative));
}

bool CommandTest::Exists(std::string_view relative) const { return fs::exists(Path(relative)); }

// A failed save ends just this helper with a failure; the calling test goes on without the
// picture.
void CommandTest::MakePicture(std::string_view relative, int width, int height, Qt::GlobalColor colour) const {
    fs::create_directories(Path(relative).parent_path());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(QPath(relative))) << relative;
}

void CommandTest::MakeSized(std::string_view relative, qint64 size) const {
    WriteBytes(relative, std::string(static_cast<size_t>(size), 'x'));
}

// The category is an index from 0 in catalogue order, so 0 shows category 01. The other pages
// exist but are not built.
TMS* CommandTest::EnterOrdering(int category) {
    DestroyPages(*pageControl, state);
    pages.clear();
    state.CurrentRecordFile = "layout.txt";
    state.CurrentScreenId = "002";
    const CanvasContext context{state, host, prompt};
    for (const std::string& line : catalogue::Catalogue(state.workspace).CategoryLines())
        pages.push_back(CreateOrderingPage(*pageControl, context, line));
    pageControl->setCurrentIndex(category);
    TMS* page = pages.at(category);
    BuildOrderingPage(*page);
    return page;
}

// The parent is set to 00000 whatever the level, so a test on a deeper level has to set it
// afterwards.
TMS* CommandTest::EnterHome(const std::string& level) {
    DestroyPages(*pageControl, state);
    pages.clear();
    state.CurrentRecordFile = "process.txt";
    state.CurrentScreenId = level;
    state.ParentScreenId = "00000";
    TMS* page = CreateHomePage(*pageControl, CanvasContext{state, host, prompt});
    pages.push_back(page);
    BuildShownLevel(state, *page);
    return page;
}

} // namespace qv::commands::testing
