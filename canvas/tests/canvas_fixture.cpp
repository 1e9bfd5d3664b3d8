/*
 * Gives each test its own temporary workspace, a visible tab widget and helpers that write the
 * dish files and pictures the editor reads. The constructor makes the folders before a test writes
 * into them, and HomePage and OrderingPage name the record file in the state before they create a
 * page.
 */
#include "canvas/tests/canvas_fixture.h"

#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "platform/desktop/fonts.h"
#include "platform/gbk.h"

#include <QImage>
#include <QTest>

#include <fstream>

namespace qv::testing {

std::string G(std::string_view utf8) { return Gbk(utf8); }

namespace {
// Pads with blanks or cuts, counted in bytes, so text has to be in GBK already: a Chinese
// character takes two.
std::string Field(std::string s, size_t width) {
    s.resize(width, ' ');
    return s;
}
} // namespace

std::string DishLine(std::string_view id, std::string_view category, std::string_view name,
                     std::string_view price, std::string_view unit) {
    // The fields before the unit add up to 5 + 2 + 18 + 9 + 23 = 57 bytes, which puts the unit at
    // bytes 58 and 59.
    std::string line = Field(std::string(id), 5) + Field(std::string(category), 2) + Field(G(name), 18) +
                       Field(std::string(price), 9) + std::string(23, ' ') + Field(G(unit), 2);
    return line;
}

// `state` is built on the temporary folder's path, so `dir` has to stay declared before it.
CanvasTest::CanvasTest() : state(Workspace(std::filesystem::path(dir.path().toStdString()))) {
    // A static initializer runs once per process, however many fixtures are made.
    static bool fonts = [] {
        InstallFontSubstitutions();
        return true;
    }();
    (void)fonts;
    std::filesystem::create_directories(Path("TXT"));
    std::filesystem::create_directories(Path("TP"));
    pageControl = std::make_unique<QTabWidget>();
    pageControl->resize(1032, 780);
    pageControl->show();
    // EXPECT and not ASSERT, since ASSERT returns from the function and a constructor cannot do
    // that.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(pageControl.get()));
}

CanvasTest::~CanvasTest() {
    // The pages go while both the tab widget and the state they refer to still exist.
    DestroyPages(*pageControl, state);
    pageControl.reset();
}

std::filesystem::path CanvasTest::Path(std::string_view relative) const {
    return std::filesystem::path(dir.path().toStdString()) / std::filesystem::path(std::string(relative));
}

void CanvasTest::Write(std::string_view relative, std::string_view bytes) const {
    // Binary, so that CR LF and GBK bytes reach the file unchanged.
    std::ofstream out(Path(relative), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CanvasTest::Read(std::string_view relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CanvasTest::WritePicture(std::string_view relative, int w, int h, Qt::GlobalColor colour) const {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    // QImage does not create folders: the target folder has to exist, as TP does from the
    // constructor on.
    ASSERT_TRUE(image.save(QString::fromStdString(Path(relative).string())));
}

std::string CanvasTest::Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

void CanvasTest::WriteCatalogue(std::initializer_list<std::string> dishLines) {
    Write("TXT/菜品表.txt", Lines(dishLines));
    Write("TXT/菜品类别表.txt", Lines({G("01热菜"), G("02凉菜")}));
}

TMS& CanvasTest::HomePage() {
    // Set before the page is created: process.txt goes with home mode, layout.txt with ordering
    // mode.
    state.CurrentRecordFile = "process.txt";
    return *CreateHomePage(*pageControl, Context());
}

TMS& CanvasTest::OrderingPage(const std::string& categoryLine) {
    state.CurrentRecordFile = "layout.txt";
    return *CreateOrderingPage(*pageControl, Context(), categoryLine);
}

} // namespace qv::testing
