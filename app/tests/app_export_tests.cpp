// The whole menu exported from the editor and from the command line: each
// screen as the canvas draws the page, the shown page's unsaved edits
// included, no record file written.
#include "app/tests/app_fixture.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "export/menu_export.h"
#include "export/tests/export_checks.h"
#include "records/record_grammar.h"

#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QTest>

#include <functional>
#include <map>

namespace qv::testing {
namespace {

using records::Bounds;

// A picture whose every pixel differs from its neighbours', so that a
// picture stretched over another rectangle cannot pass for it.
void Gradient(const AppWorkspace& ws, const std::string& name) {
    QImage image(1024, 768, QImage::Format_RGB32);
    // Red follows x and green follows y, so a step to the next pixel changes at least one of them;
    // blue mixes both. Pixel (300, 2) gets red 300 & 255 = 44, green 2 and blue (2100 + 6) & 255 =
    // 58. The pattern repeats after 256 pixels in either direction.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x & 255, y & 255, (x * 7 + y * 3) & 255));
    ASSERT_TRUE(image.save(QString::fromStdString(ws.Path("TP/" + name).string())));
}

// The last line gets its CR LF too, so the result can be appended to a record file that ends in a
// complete line. The bytes go through as they are, without the GBK conversion of
// AppWorkspace::WriteLines.
std::string Lines(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\r\n";
    return out;
}

std::map<fs::path, std::string> Files(const AppWorkspace& ws) { return FileBytes(ws.root); }

// A small menu: the root level on a background with a picture opening
// level 00002, which shows a picture that cannot be decoded (a placeholder);
// category 01 with a dish picture and a dish list on page 1 over a
// background, a plain picture on page 2.
void WriteMenu(const AppWorkspace& ws) {
    ws.Complete();
    Gradient(ws, "bg.png");
    ws.Picture("sub.png", 60, 40);
    ws.Picture("00001.png", 80, 60);
    // The file is not missing but holds text, so it fails in the picture decoder; that is what
    // brings up the placeholder on level 00002.
    ws.WriteBytes("TP/bad.png", "not a picture");
    ws.WriteBytes("TXT/process.txt", "");
    records::RecordStore(Workspace(ws.root)).SeedDefaultRecords(records::kHomeFile);
    // WriteBytes truncates the file, so the seeded lines are read back and written again in front
    // of the new ones; the argument is complete before the file is opened. The opener's own id
    // 00002 is the id of the level it opens, and the two elements of that level carry 00002 as
    // their level and 00001, the level above, after their own id.
    ws.WriteBytes("TXT/process.txt",
                  ws.ReadBytes("TXT/process.txt") +
                      Lines({records::HomeBackgroundRecord("00001", "bg.png"),
                             records::HomeElementRecord("T", "00001", "00002", "00000", Bounds{300, 300, 100, 100},
                                                        "sub.png"),
                             records::HomeElementRecord("T", "00002", "00003", "00001", Bounds{40, 200, 150, 120},
                                                        "bad.png"),
                             records::HomeElementRecord("T", "00002", "00004", "00001", Bounds{400, 200, 90, 90},
                                                        "sub.png")}));
    ws.WriteBytes("TXT/layout.txt", "");
    records::RecordStore(Workspace(ws.root)).SeedDefaultRecords(records::kOrderingFile);
    // Only category 01 gets records of its own here. The set meals (99) and category 02 are left
    // with what the seeding wrote, which gives the cases SetMeals and EmptyCategory pages without
    // a dish picture or list.
    ws.WriteBytes("TXT/layout.txt",
                  ws.ReadBytes("TXT/layout.txt") +
                      Lines({records::OrderingBackgroundRecord("01", 1, "bg.png"),
                             records::OrderingPictureRecord("V", "01", 1, Bounds{20, 120, 300, 200}, "00001.png",
                                                            false),
                             records::OrderingTableRecord("01", 1, Bounds{400, 120, 300, 300}, "00001"),
                             records::OrderingPictureRecord("V", "01", 2, Bounds{500, 400, 120, 100}, "sub.png",
                                                            false)}));
}

// The shown page as the canvas draws the device's screen: no handles, no
// selection, no category strip.
QImage CanvasScreen(TForm1& f) {
    TMS* page = f.BuiltPage();
    EXPECT_NE(page, nullptr);
    if (!page) return {};
    ClearSelection(f.State(), f);
    page->DrawsHandles = false;
    // The strip's pictures and labels are child widgets of the shown page, so grab would draw them
    // over the screen. Slots past the last category hold null. The widgets stay hidden afterwards,
    // so a test that still needs the strip must use it before calling this helper.
    for (auto& label : f.Strip->CategoryLabels)
        if (label) label->hide();
    for (auto& button : f.Strip->CategoryButtons)
        if (button) button->hide();
    return page->grab(TMS::ScreenRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Images of different size give -1, a value that passes neither the test for 0 nor the one for
// more than 0. Two null images have equal sizes and give 0, which is why the comparison of the
// screens asserts 1024 by 768 first.
int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

QImage Png(const fs::path& file) {
    return QImage(QString::fromStdString(file.string())).convertToFormat(QImage::Format_RGB32);
}

struct ScreenCase {
    const char* name;
    MenuScreen screen;
    std::function<void(TForm1&)> show;  // the editor's road to the page
};

void ShowSecondLevel(TForm1& f) {
    f.Run(CommandId::Home);
    PictureWithId(*f.BuiltPage(), "00002")->Select();
    f.Run(CommandId::NextPage);
}

// The tab number counts places in the strip, not category codes: the set meals (99) stand first,
// so 1 is category 01 and 2 is category 02. The label is passed as if it had been clicked.
void ShowCategory(TForm1& f, int tab) {
    f.Run(CommandId::Ordering);
    f.updatePage(f.Strip->CategoryLabels[tab].data());
}

class ExportedScreen : public ::testing::TestWithParam<ScreenCase> {};

// The editor shows the page; the export builds it from the same records on
// a page of its own.
TEST_P(ExportedScreen, EqualsTheCanvasPixelForPixel) {
    AppWorkspace ws, out;
    WriteMenu(ws);
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    GetParam().show(f);
    ASSERT_TRUE(app.failures.empty());
    ASSERT_NE(f.BuiltPage(), nullptr);
    // Makes sure the road led to the screen the case names; otherwise two different pages would be
    // compared.
    EXPECT_EQ(f.State().CurrentScreenId, GetParam().screen.at.screenId);
    EXPECT_EQ(f.BuiltPage()->Frame.at.category, GetParam().screen.at.category);
    // A home level step counts levels in PageNo; the screen is the level's only page.
    if (GetParam().screen.at.mode == EditorMode::Ordering) {
        EXPECT_EQ(f.BuiltPage()->Frame.at.pageNo, GetParam().screen.at.pageNo);
    }
    const QImage canvas = CanvasScreen(f);
    const ScreenRenderer renderer{Workspace(ws.root)};
    // The renderer gets the workspace and not the form, so its pictures come from the record
    // files. The whole menu is written for each case, and PngFileName picks the one file to
    // compare.
    ExportMenuPng(out.root, renderer, MenuScreens(renderer.workspace()));
    const QImage exported = Png(out.root / PngFileName(GetParam().screen));
    ASSERT_EQ(exported.size(), QSize(1024, 768));
    EXPECT_EQ(DifferingPixels(canvas, exported), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Menu, ExportedScreen,
    ::testing::Values(
        ScreenCase{"RootLevelOnABackground", {HomeLevelAt("00001"), {}}, [](TForm1& f) { f.Run(CommandId::Home); }},
        ScreenCase{"LevelWithAPlaceholder", {HomeLevelAt("00002"), {}}, ShowSecondLevel},
        ScreenCase{"SetMeals", {OrderingPageAt("99", 1), {}}, [](TForm1& f) { f.Run(CommandId::Ordering); }},
        ScreenCase{"DishPictureAndDishList", {OrderingPageAt("01", 1), {}}, [](TForm1& f) { ShowCategory(f, 1); }},
        ScreenCase{"SecondPage", {OrderingPageAt("01", 2), {}},
                   [](TForm1& f) {
                       ShowCategory(f, 1);
                       f.Run(CommandId::NextPage);
                   }},
        ScreenCase{"EmptyCategory", {OrderingPageAt("02", 1), {}}, [](TForm1& f) { ShowCategory(f, 2); }}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

// The editor on the small menu, home mode entered.
class MenuExport : public ::testing::Test {
protected:
    // By the time this body runs, the members below are initialised in the order they are
    // declared: the folders, then the editor on the menu that Written has filled in, then the
    // reference to its form. Moving app above ws would open the editor on a workspace that does
    // not exist yet.
    MenuExport() { f.Run(CommandId::Home); }
    static const AppWorkspace& Written(const AppWorkspace& ws) {
        WriteMenu(ws);
        return ws;
    }
    AppWorkspace ws, out;
    AppUnderTest app{Written(ws)};
    TForm1& f = *app.form;
};

TEST_F(MenuExport, TheShownPageGoesOutWithItsEditsAndStaysAsItIs) {
    TMS* page = f.BuiltPage();
    TA* opener = PictureWithId(*page, "00002");
    opener->SetBounds(QRect(600, 500, 140, 110));  // not saved
    const auto before = Files(ws);
    app.prompt.files.push_back(QString::fromStdString(out.root.string()));
    f.Run(CommandId::ExportPng);
    ASSERT_TRUE(app.failures.empty());
    EXPECT_EQ(Files(ws), before);
    EXPECT_EQ(f.BuiltPage(), page);
    EXPECT_EQ(opener->Bounds(), QRect(600, 500, 140, 110));
    EXPECT_TRUE(PageDiffersFromRecords(*page));
    const QImage exported = Png(out.root / "home-00001.png");
    EXPECT_EQ(DifferingPixels(CanvasScreen(f), exported), 0);
    // Not the level as its file holds it.
    EXPECT_GT(DifferingPixels(ScreenRenderer(Workspace(ws.root)).Render({HomeLevelAt("00001"), {}}), exported), 0);
}

TEST_F(MenuExport, PdfAndPrintHaveAPagePerScreen) {
    const auto before = Files(ws);
    const size_t screens = MenuScreens(Workspace(ws.root)).size();
    EXPECT_EQ(screens, 8u);

    app.prompt.files.push_back(QString::fromStdString(out.Path("menu.pdf").string()));
    f.Run(CommandId::ExportPdf);
    EXPECT_EQ(PdfPages(out.Path("menu.pdf")), int(screens));

    const fs::path printed = out.Path("printed.pdf");
    // Runs in place of the modal print dialog. Turning the dialog's printer into a PDF file lets
    // the test count pages without a real printer. The returned code is what the command sees as
    // the operator's answer, and a dialog of another type is rejected so that nothing is printed.
    app.prompt.dialogs.push_back([&](QDialog& dialog) {
        auto* print = qobject_cast<QPrintDialog*>(&dialog);
        EXPECT_NE(print, nullptr);
        if (!print) return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(QString::fromStdString(printed.string()));
        return int(QDialog::Accepted);
    });
    f.Run(CommandId::Print);
    EXPECT_TRUE(app.failures.empty());
    EXPECT_EQ(PdfPages(printed), int(screens));
    EXPECT_EQ(Files(ws), before);
}

TEST_F(MenuExport, CancelledDialogsExportNothing) {
    // One cancelled answer for the PDF file and one for the PNG folder. A cancel is an answer and
    // not a failure: no exception, no file, no message.
    app.prompt.files = {std::nullopt, std::nullopt};
    f.Run(CommandId::ExportPdf);
    f.Run(CommandId::ExportPng);
    f.Run(CommandId::Print);  // the scripted prompt rejects the dialog
    EXPECT_TRUE(app.failures.empty());
    EXPECT_TRUE(fs::is_empty(out.root));
    EXPECT_TRUE(app.prompt.shown.empty());
}

// The command line: QVEdit in the workspace, or another one named.
struct CommandLine {
    // Declared before env, whose initialiser reads runtime.root. The editor and the export started
    // with one CommandLine's environment share this runtime folder, and with it the
    // single-instance socket.
    AppWorkspace runtime;
    QProcessEnvironment env = [this] {
        auto e = EditorProcessEnvironment(runtime.root);
        e.remove("QT_QPA_PLATFORM");  // the export needs no display of its own
        e.remove("DISPLAY");
        return e;
    }();

    int Run(const fs::path& exe, const QStringList& args, QString* err = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QString::fromStdString(exe.string()), args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (err) *err = QString::fromLocal8Bit(p.readAllStandardError());
        // A crash gives -1, so it cannot be taken for the 0 of a finished export or the 2 of a
        // wrong command line.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST(MenuExportCommandLine, ExportsTheWorkspaceWithoutAWindowBesideARunningEditor) {
    AppWorkspace ws, out;
    WriteMenu(ws);
    const fs::path exe = ws.Path("QVEdit");
    // Run without --workspace, the program works on the folder it stands in, so it is copied
    // there. This comes before the snapshot, which therefore holds the copy too.
    fs::copy_file(QVEDIT_PATH, exe);
    CommandLine cl;
    // An editor holds the workspace meanwhile.
    QProcess editor;
    auto editorEnv = cl.env;
    editorEnv.insert("QT_QPA_PLATFORM", "offscreen");
    editor.setProcessEnvironment(editorEnv);
    editor.start(QString::fromStdString(exe.string()), {});
    ASSERT_TRUE(editor.waitForStarted(10000));
    // waitForStarted tells that the process exists, not that its window is ready. The wait gives
    // the editor time to finish its start, so that files it may write then are in the snapshot and
    // not charged to the export.
    QTest::qWait(500);
    const auto before = Files(ws);

    const fs::path pdf = out.Path("menu.pdf"), png = out.Path("png");
    EXPECT_EQ(cl.Run(exe, {"--export-pdf", QString::fromStdString(pdf.string()), "--export-png",
                           QString::fromStdString(png.string())}),
              0);
    EXPECT_EQ(PdfPages(pdf), 8);
    EXPECT_EQ(std::distance(fs::directory_iterator(png), fs::directory_iterator()), 8);
    EXPECT_EQ(Files(ws), before);
    EXPECT_EQ(editor.state(), QProcess::Running);
    editor.terminate();
    editor.waitForFinished(10000);
}

TEST(MenuExportCommandLine, AnotherWorkspaceAndFailures) {
    AppWorkspace ws, out;
    WriteMenu(ws);
    CommandLine cl;
    const QString root = QString::fromStdString(ws.root.string());
    // Into a folder not made yet, as a chain names it.
    const QString pdf = QString::fromStdString(out.Path("nightly/a.pdf").string());
    EXPECT_EQ(cl.Run(QVEDIT_PATH, {"--workspace", root, "--export-pdf", pdf}), 0);
    EXPECT_EQ(PdfPages(out.Path("nightly/a.pdf")), 8);
    QString err;
    EXPECT_NE(cl.Run(QVEDIT_PATH, {"--workspace", QString::fromStdString(out.Path("none").string()), "--export-pdf",
                                   QString::fromStdString(out.Path("b.pdf").string())},
                     &err),
              0);
    EXPECT_FALSE(fs::exists(out.Path("b.pdf")));
    EXPECT_FALSE(err.isEmpty());
    // Code 2 stands for a command line that cannot be carried out: no export asked for, an option
    // without its value, an unknown option beside a good one.
    EXPECT_EQ(cl.Run(QVEDIT_PATH, {"--workspace", root}), 2);
    EXPECT_EQ(cl.Run(QVEDIT_PATH, {"--export-pdf"}), 2);
    EXPECT_EQ(cl.Run(QVEDIT_PATH, {"--export-pdf", "x.pdf", "--bogus"}), 2);
}

} // namespace
} // namespace qv::testing
