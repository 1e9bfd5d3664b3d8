// The main window as it starts, the about and notice dialogs, the workspace
// files made at start-up.
#include "app/category_strip.h"
#include "app/shape_button.h"
#include "app/tests/app_fixture.h"
#include "commands/Unit10.h"
#include "commands/Unit9.h"
#include "platform/desktop/fonts.h"

#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <functional>

namespace qv::testing {
namespace {

// The Chinese faces for the whole app_tests executable.
class Environment : public ::testing::Environment {
public:
    // Runs once, before the first test of the executable, so the substituted faces are in place
    // when a window measures or draws text.
    void SetUp() override { InstallFontSubstitutions(); }
};
// GoogleTest takes ownership of the object, so nothing here may delete it. Registering it from a
// static initialiser puts it in force before any test runs.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// The expected state of one button. The name is the Qt object name it is looked up by, and the
// geometry is in the coordinates of the button's parent.
struct ControlCase {
    const char* name;
    QRect geometry;
    const char* caption;  // nullptr: not checked
    bool enabled;
};

// Trailing blanks are part of the captions and are compared too. The rectangles may overlap:
// Button16 takes the full 57 rows at x 389 and Button13 covers its upper 28, and Button5 ends at
// 746 + 71 = 817, one column past the left edge of Button1.
const ControlCase kToolbar[] = {
    {"Button9", {0, 0, 70, 57}, "首页  ", true},
    {"Button10", {70, 0, 70, 57}, "点菜  ", true},
    {"Button7", {140, 0, 80, 57}, "广告片   ", true},
    {"btnAddImage", {218, 0, 72, 28}, "添加图片", false},
    {"Button3", {218, 28, 72, 29}, "删除图片", false},
    {"Button11", {290, 0, 99, 28}, "添加菜品列表", false},
    {"Button12", {290, 28, 99, 29}, "删除菜品列表", false},
    {"Button13", {389, 0, 66, 28}, "字体", true},
    {"Button16", {389, 0, 66, 57}, "不显示", false},
    {"Button2", {455, 0, 70, 57}, "设为背景", false},
    {"BtnDelBackImg", {525, 0, 70, 57}, "删除背景", false},
    {"Button8", {595, 0, 80, 57}, "添加管理员", false},
    {"Button6", {675, 0, 71, 57}, "上一页", false},
    {"Button5", {746, -3, 71, 60}, "下一页", false},
    {"Button1", {816, 0, 70, 57}, "保存 ", false},
    {"Button4", {886, 0, 70, 57}, "开启服务", true},
    {"Button14", {0, -2, 22, 22}, "←", true},
    {"Button15", {101, -2, 22, 22}, "→", true},
};

// Only the workspace is shared. Each test builds its own window from it as a local object, so the
// window is gone before the workspace is.
class MainWindowStart : public ::testing::Test {
protected:
    // The workspace is filled before the test body builds the window, because the window is
    // constructed straight from it.
    void SetUp() override { ws.Complete(); }
    AppWorkspace ws;
};

TEST_F(MainWindowStart, CaptionSizeAndColours) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("QV-58电子菜谱界面编辑工具V2.2"));
    // Tall enough for the page control to show the device's 768 screen rows
    // (below its 2-pixel frame) above the status strip.
    EXPECT_EQ(f.size(), QSize(1032, 850));
    // Minimum and maximum equal to the size itself mean that the window cannot be resized, which
    // the fixed coordinates in these tests rely on.
    EXPECT_EQ(f.minimumSize(), QSize(1032, 850));
    EXPECT_EQ(f.maximumSize(), QSize(1032, 850));
    EXPECT_EQ(f.palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 0, 1032, 57));
    EXPECT_EQ(f.Panel2->geometry(), QRect(0, 827, 1032, 22));
    // No exact colour is pinned for the strips. What counts is that both have the same one and
    // that it differs from the white of the window.
    EXPECT_EQ(f.Panel1->palette().color(QPalette::Window), f.Panel2->palette().color(QPalette::Window));
    EXPECT_NE(f.Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    // The page area lies below the toolbar, its tabs at the bottom under the strip.
    EXPECT_EQ(f.PageControl1->geometry().top(), 57);
    EXPECT_EQ(f.PageControl1->tabPosition(), QTabWidget::South);
    // A page is added only once a mode is chosen, so at start there is no tab at all.
    EXPECT_EQ(f.PageControl1->count(), 0);
    EXPECT_TRUE(f.isVisible());
}

TEST_F(MainWindowStart, EveryToolbarAndStripButtonAtItsPlace) {
    AppUnderTest app(ws);
    for (const auto& c : kToolbar) {
        SCOPED_TRACE(c.name);
        auto* button = app.form->findChild<QPushButton*>(c.name);
        // A missing button ends the test here, because the lines below dereference the pointer.
        // The trace above puts the name of the button into every failure message of this turn.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->geometry(), c.geometry);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(button->isEnabled(), c.enabled);
    }
}

TEST_F(MainWindowStart, StatusStripLabels) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // A null text means that only the parent and the position are checked. The value labels and
    // Label1 have one, as their starting text is not pinned here.
    struct LabelCase {
        QLabel* label;
        QPoint pos;
        const char* text;
    };
    const LabelCase cases[] = {
        {f.Label9, {33, 3}, "菜品类别     "}, {f.Label10, {127, 2}, "图片名称：  "},
        {f.Label1, {351, 3}, nullptr},      {f.Label2, {410, -1}, "0"},
        {f.Label3, {590, -1}, "图片左上角坐标X:        "},
        {f.Labelx, {746, -1}, nullptr},      {f.Label4, {790, -1}, "Y:"},
        {f.Labely, {807, -1}, nullptr},      {f.Label7, {862, -1}, "宽:"},
        {f.Labelw, {881, -1}, nullptr},      {f.Label8, {932, -1}, "高:"},
        {f.LabelH, {951, -1}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label->objectName().toStdString());
        // The positions in the table are relative to the strip, so they mean something only while
        // Panel2 is the direct parent.
        EXPECT_EQ(c.label->parentWidget(), f.Panel2);
        EXPECT_EQ(c.label->pos(), c.pos);
        if (c.text) {
            EXPECT_EQ(c.label->text(), QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(f.tpname->pos(), QPoint(196, 2));
    EXPECT_EQ(f.tpname->width(), 140);
    // A whole line of the file name shows, descenders and underscores included,
    // inside the strip.
    EXPECT_GE(f.tpname->height(), f.tpname->fontMetrics().height());
    // QRect::bottom() is the last row inside the rectangle, so equality still means that the label
    // fits.
    EXPECT_LE(f.tpname->geometry().bottom(), f.Panel2->contentsRect().bottom());
    for (QLabel* value : {f.Labelx, f.Labely, f.Labelw, f.LabelH})
        EXPECT_EQ(value->palette().color(QPalette::WindowText), QColor(Qt::red));
}

TEST_F(MainWindowStart, HiddenLabelsAndAboutButton) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    EXPECT_EQ(f.Label5->pos(), QPoint(816, 32));
    EXPECT_EQ(f.Label6->pos(), QPoint(808, 32));
    EXPECT_EQ(f.Label6->text(), QStringLiteral(" "));
    EXPECT_FALSE(f.Label6->isVisible());
    EXPECT_EQ(f.Label6->font().family(), QStringLiteral("华文细黑"));
    // Qt returns -1 here for a font that was sized in points, so this also demands that the size
    // was set in pixels.
    EXPECT_EQ(f.Label6->font().pixelSize(), 16);
    // The face must resolve to a real CJK font, so that measured widths are real.
    EXPECT_TRUE(QFontInfo(f.Label6->font()).family().contains("CJK")) << QFontInfo(f.Label6->font()).family().toStdString();

    EXPECT_EQ(f.fcShapeBtn1->geometry(), QRect(956, 0, 77, 56));
    EXPECT_EQ(f.fcShapeBtn1->text(), QStringLiteral("QV-58编辑器\r\nV2.2"));
    EXPECT_EQ(f.fcShapeBtn1->CornerBias(), 25);
    EXPECT_TRUE(f.fcShapeBtn1->isEnabled());
    // Rounded: a corner pixel is outside the button's shape, the middle inside.
    EXPECT_FALSE(f.fcShapeBtn1->mask().contains(QPoint(0, 0)));
    // The button is 77 by 56 pixels, so its middle is at 77 / 2 = 38 and 56 / 2 = 28.
    EXPECT_TRUE(f.fcShapeBtn1->mask().contains(QPoint(38, 28)));
}

TEST_F(MainWindowStart, FontButtonStaysReachableOverTheThumbnailSwitch) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    // Both buttons cover the point (400, 10), and childAt returns the topmost child, so Button13
    // must be stacked above Button16. Row 45 lies below the 28 rows of Button13, which leaves only
    // Button16 there.
    EXPECT_EQ(f.Panel1->childAt(400, 10), f.Button13);
    EXPECT_EQ(f.Panel1->childAt(400, 45), f.Button16);
}

// Starting alone must not build a page, choose a record file or screen, or raise a message, even
// when the workspace is complete.
TEST_F(MainWindowStart, NoModeBeforeTheOperatorChoosesOne) {
    AppUnderTest app(ws);
    EXPECT_EQ(app.form->State().CurrentRecordFile, "");
    EXPECT_EQ(app.form->State().CurrentScreenId, "");
    EXPECT_EQ(app.form->BuiltPage(), nullptr);
    EXPECT_TRUE(app.prompt.shown.empty());
    EXPECT_TRUE(app.failures.empty());
}

TEST(WorkspaceFilesAtStart, MissingFilesAreCreatedEmptyAndExistingOnesKept) {
    AppWorkspace ws;
    // This write also brings the TXT folder into being, and the content is not empty so that a
    // file truncated at start-up would show up as a difference.
    ws.WriteBytes("TXT/process.txt", "C0000150000000001004040160 60  hsy.png\r\n");
    { AppUnderTest app(ws); }
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), "C0000150000000001004040160 60  hsy.png\r\n");
    for (const char* file : {"TXT/layout.txt", "TXT/video.txt"}) {
        SCOPED_TRACE(file);
        // The assertion has to come before the size check, since fs::file_size throws when the
        // file does not exist.
        ASSERT_TRUE(fs::is_regular_file(ws.Path(file)));
        EXPECT_EQ(fs::file_size(ws.Path(file)), 0u);
    }
    EXPECT_TRUE(fs::is_directory(ws.Path("log")));
}

// The counterpart of the test above: the empty files are made only inside a TXT folder that is
// already there, while the log folder is made either way.
TEST(WorkspaceFilesAtStart, NoTxtFolderIsMadeAndNothingIsSaid) {
    AppWorkspace ws;
    AppUnderTest app(ws);
    EXPECT_FALSE(fs::exists(ws.Path("TXT")));
    EXPECT_TRUE(fs::is_directory(ws.Path("log")));
    EXPECT_TRUE(app.prompt.shown.empty());
}

TEST(WorkspaceFilesAtStart, TheWorkingFolderIsNeverUsed) {
    AppWorkspace ws, elsewhere;
    // The file is there only for its folder. Without TXT no layout.txt would be made anywhere, and
    // the test could not tell the two folders apart.
    ws.WriteBytes("TXT/keep.txt", "");
    const auto previous = fs::current_path();
    // The current folder belongs to the whole process. The window is built and destroyed while it
    // points elsewhere, and it is put back before the checks so that later tests do not start in a
    // folder that is about to go.
    fs::current_path(elsewhere.root);
    { AppUnderTest app(ws); }
    fs::current_path(previous);
    EXPECT_TRUE(fs::exists(ws.Path("TXT/layout.txt")));
    EXPECT_FALSE(fs::exists(elsewhere.Path("TXT")));
    EXPECT_FALSE(fs::exists(elsewhere.Path("log")));
}

TEST(Dialogs, CreatedHiddenWithTheirCaptions) {
    AppWorkspace ws;
    ws.Complete();
    AppUnderTest app(ws);
    const AppDialogs& d = app.form->Dialogs();
    // The casts bring two unrelated form types to the common QWidget pointer that the loop works
    // with.
    const std::pair<QWidget*, const char*> dialogs[] = {
        {static_cast<QWidget*>(d.form7), "提示"},
        {static_cast<QWidget*>(d.form9), "关于"},
    };
    for (auto [w, caption] : dialogs) {
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(caption));
        EXPECT_FALSE(w->isVisible());
    }
    auto* form10 = app.form->findChild<TForm10*>();
    ASSERT_NE(form10, nullptr);
    EXPECT_EQ(form10->windowTitle(), QStringLiteral("Form10"));
    EXPECT_EQ(form10->size(), QSize(870, 600));
    EXPECT_FALSE(form10->isVisible());
    // Children that are not widgets are allowed. One child widget is enough to make both halves
    // false.
    EXPECT_TRUE(form10->children().isEmpty() || form10->findChildren<QWidget*>().isEmpty());
}

TEST(Dialogs, AboutShowsTitleWithTwelveBlanksAndTheSevenLines) {
    AppWorkspace ws;
    ws.Complete();
    AppUnderTest app(ws);
    QString title, text;
    QSize client;
    // The handler must be queued before the click, because the dialog opens and closes inside
    // click(). It copies the texts out so that they can be checked afterwards, and the cast to a
    // reference throws if some other dialog is shown.
    app.prompt.dialogs.push_back([&](QDialog& dialog) {
        auto& about = dynamic_cast<TForm9&>(dialog);
        title = about.Label1->text();
        text = about.fcLabel1->text();
        client = about.size();
        return int(QDialog::Accepted);
    });
    app.form->fcShapeBtn1->click();
    EXPECT_EQ(title, QStringLiteral("QV-58电子菜谱界面编辑工具V2.2            "));
    // Ending in 12 blanks but not in 13 means exactly 12.
    EXPECT_TRUE(title.endsWith(QString(12, ' ')) && !title.endsWith(QString(13, ' ')));
    EXPECT_EQ(client, QSize(402, 273));
    const QStringList lines = text.split('\n');
    // The count is asserted first because the lines below index up to lines[6]. The colons are
    // part of the expected text: the first and last headings end in the narrow one, the middle
    // heading in the wide one.
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], QStringLiteral("编辑器V2.0适用版本:"));
    EXPECT_EQ(lines[1], QStringLiteral("    3.0；4.0；4.1；4.3；4.4；4.6；5.0；5.4；5.5；"));
    EXPECT_EQ(lines[2], QStringLiteral("    6.0x；6.1x；6.3x；6.4x；6.8x；"));
    EXPECT_EQ(lines[3], QStringLiteral("编辑器V2.1适用版本："));
    EXPECT_EQ(lines[4], QStringLiteral("    5.1；5.2；5.3；6.6；6.7；"));
    EXPECT_EQ(lines[5], QStringLiteral("编辑器V2.2适用版本:"));
    EXPECT_EQ(lines[6], QStringLiteral("    4.2；4.7；6.2；6.5；"));
    // An empty queue shows that the click really took the handler. Otherwise the texts above would
    // just have stayed empty.
    EXPECT_TRUE(app.prompt.dialogs.empty());
}

TEST(Dialogs, NoticeListsBothMissingCatalogueFilesUnderTheMissingHeading) {
    AppWorkspace ws;
    // An empty process.txt gives the workspace its TXT folder but neither of the two catalogue
    // files, so exactly those two are reported.
    ws.WriteBytes("TXT/process.txt", "");
    AppUnderTest app(ws);
    // The expected notice has to be announced before the click that raises it.
    app.ExpectNotice();
    app.form->Button9->click();
    ASSERT_EQ(app.notices.size(), 1u);
    EXPECT_EQ(app.notices[0].heading, QStringLiteral("以下文件缺失，程序无法运行！"));
    EXPECT_EQ(app.notices[0].lines, (QStringList{QStringLiteral("TXT\\菜品类别表.txt"), QStringLiteral("TXT\\菜品表.txt")}));
}

TEST(Dialogs, NoticeShowsOnlyTheLastCheck) {
    // The catalogue check fails first; once the catalogue is there the picture
    // check fails, and its notice lists only the missing picture.
    AppWorkspace ws;
    ws.WriteBytes("TXT/process.txt", "");
    AppUnderTest app(ws);
    app.ExpectNotice();
    app.form->Button9->click();
    ws.Complete();
    // Taken out after Complete() has filled the workspace, so this picture is the only thing still
    // missing at the second click.
    fs::remove(ws.Path("TP/syj.png"));
    app.ExpectNotice();
    app.form->Button9->click();
    // Guards the index below. The second list holds one name, so the two catalogue files of the
    // first notice were not carried over.
    ASSERT_EQ(app.notices.size(), 2u);
    EXPECT_EQ(app.notices[1].heading, QStringLiteral("以下文件缺失，程序无法运行！"));
    EXPECT_EQ(app.notices[1].lines, QStringList{QStringLiteral("syj.png")});
}

TEST(Dialogs, NoticeDialogLayout) {
    // The dialog is built on a bare state, without the main window. It reads only the heading and
    // the list, so the workspace folder need not exist.
    EditorState state{Workspace("/nonexistent")};
    state.NoticeHeading = QStringLiteral("以下图片分辨率过高，请调整为1024×768分辨率或更小分辨率的图片！");
    // The first name goes in through Gbk() and is expected back as Unicode text, so the dialog has
    // to decode the names it shows.
    state.NoticeList = {Gbk("大图.jpg"), "b.png"};
    TForm7 notice(state);
    notice.show();
    EXPECT_EQ(notice.windowTitle(), QStringLiteral("提示"));
    EXPECT_EQ(notice.size(), QSize(462, 287));
    EXPECT_EQ(notice.GroupBox1->title(), state.NoticeHeading);
    ASSERT_EQ(notice.ListBox1->count(), 2);
    EXPECT_EQ(notice.ListBox1->item(0)->text(), QStringLiteral("大图.jpg"));
    EXPECT_EQ(notice.Button1->text(), QStringLiteral("确定"));
    EXPECT_EQ(notice.ListBox1->parentWidget(), notice.GroupBox1);
    // Shown again after a new check: the list is refilled, not appended to.
    notice.hide();
    // The state is changed while the dialog is hidden. The next show must give 1 row; appending
    // would give 3.
    state.NoticeList = {"c.png"};
    notice.show();
    EXPECT_EQ(notice.ListBox1->count(), 1);
    notice.Button1->click();
    EXPECT_FALSE(notice.isVisible());
}

// Names from the workspace and the catalogue are shown as the characters
// they are: a picture named like an image tag shows that text, it never
// loads a picture into the window.
struct PlainTextCase {
    // Also used as the name of the test case, so it may hold only letters, digits and underscores.
    const char* place;
    const char* text;
    // Brings the text on screen in its place and returns the label that shows it, or null when
    // there is none.
    std::function<QLabel*(AppUnderTest&, const QString&)> show;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const PlainTextCase& c, std::ostream* os) { *os << c.place; }

class NamesShownAsPlainText : public ::testing::TestWithParam<PlainTextCase> {};

TEST_P(NamesShownAsPlainText, LabelShowsTheMarkupAsText) {
    AppWorkspace ws;
    // The markup becomes the name of category 01, which the CategoryStrip case needs. The other
    // two cases hand the text to the window themselves.
    ws.Complete({std::string("01") + GetParam().text}, false);
    AppUnderTest app(ws);
    const QString text = QString::fromUtf8(GetParam().text);
    // Checks the test data. A label left on automatic format would show a text that Qt does not
    // take for markup correctly, and the case would prove nothing.
    ASSERT_TRUE(Qt::mightBeRichText(text));
    QLabel* label = GetParam().show(app, text);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text(), text);
    // Drawn as text, every character takes its room.
    EXPECT_GE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text));
}

INSTANTIATE_TEST_SUITE_P(
    Places, NamesShownAsPlainText,
    ::testing::Values(PlainTextCase{"StatusStripPictureName", "<img src=g.png>.png",
                                    [](AppUnderTest& app, const QString& name) {
                                        app.form->ShowPictureName(name);
                                        return app.form->tpname;
                                    }},
                      PlainTextCase{"LevelStep", "<b>30000</b>",
                                    [](AppUnderTest& app, const QString& text) {
                                        app.form->ShowLevelStep(text);
                                        return app.form->Label5;
                                    }},
                      PlainTextCase{"CategoryStrip", "<b>",
                                    [](AppUnderTest& app, const QString&) -> QLabel* {
                                        // The strip is filled when the ordering page opens. An
                                        // empty first slot is passed on as null, so the test fails
                                        // at its assertion instead of crashing.
                                        app.form->Button10->click();
                                        auto& labels = app.form->Strip->CategoryLabels;
                                        return labels[0] ? labels[0]->label() : nullptr;
                                    }}),
    [](const ::testing::TestParamInfo<PlainTextCase>& info) { return std::string(info.param.place); });

} // namespace
} // namespace qv::testing
