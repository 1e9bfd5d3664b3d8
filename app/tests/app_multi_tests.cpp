// The main window with several elements selected: Ctrl+A, the figures typed
// into the status strip (Enter, Tab, Escape), and align and distribute from
// the page's menu and their shortcuts.
#include "app/tests/app_fixture.h"

#include "canvas/selection.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace qv::testing {
namespace {

// Three root pictures of different sizes (page tops 71, 111, 91).
const std::vector<std::string> kRoot = {
    "T0000130000" "00000" "10  10  100 100 hsy.png",
    "T0000140000" "00000" "300 50  80  60  syj.png",
    "T0000150000" "00000" "600 30  120 90  hsy.png",
};

const char* const kMine[] = {"30000", "40000", "50000"};

class WindowMulti : public ::testing::Test {
protected:
    void SetUp() override {
        ws.Complete();
        ws.WriteLines("TXT/process.txt", kRoot);
        app = std::make_unique<AppUnderTest>(ws);
        f().Run(CommandId::Home);
        ASSERT_NE(f().BuiltPage(), nullptr);
        for (const char* id : kMine) {
            mine.push_back(PictureWithId(*f().BuiltPage(), id));
            ASSERT_NE(mine.back(), nullptr) << id;
        }
        QApplication::setActiveWindow(&f());
    }
    // The three picked with Ctrl+click, as the operator picks them.
    void PickMine() {
        for (TA* e : mine) QTest::mouseClick(e, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 20));
        ASSERT_EQ(SelectedElements(f().State()), std::vector<CanvasElement*>(mine.begin(), mine.end()));
    }
    TForm1& f() { return *app->form; }
    void Keys(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(w, key, modifiers); }
    // Looked up anew: an undo builds the page's elements again.
    std::vector<int> Widths() {
        std::vector<int> out;
        for (const char* id : kMine) out.push_back(PictureWithId(*f().BuiltPage(), id)->Bounds().width());
        return out;
    }
    // Opens the figure's editor as a click does and types `text` into it.
    QLineEdit* Type(FigureField* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(5, 5));
        QLineEdit* editor = field->Editor();
        EXPECT_NE(editor, nullptr);
        if (!editor) return nullptr;
        QTest::keyClicks(editor, text);
        return editor;
    }

    AppWorkspace ws;
    std::unique_ptr<AppUnderTest> app;
    std::vector<TA*> mine;
};

TEST_F(WindowMulti, CtrlASelectsThePageAndTheStripShowsWhatTheElementsShare) {
    Keys(&f(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(SelectedElements(f().State()), PickableElements(*f().BuiltPage()));
    for (TA* e : mine) EXPECT_TRUE(IsSelected(f().State(), *e));
    for (QLabel* figure : {f().Labelx, f().Labely, f().Labelw, f().LabelH}) EXPECT_EQ(figure->text(), QString());
}

TEST_F(WindowMulti, AWidthTypedWithEnterSetsEveryElementAsOneStep) {
    PickMine();
    Type(f().Labelw, QStringLiteral("200"));
    Keys(f().Labelw->Editor(), Qt::Key_Return);
    EXPECT_EQ(Widths(), (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(f().Labelw->text(), QStringLiteral("200"));
    EXPECT_EQ(f().Labelw->Editor(), nullptr);
    // Still selected, all three: Enter was the field's, not the window's.
    EXPECT_EQ(SelectedElements(f().State()).size(), 3u);
    EXPECT_TRUE(app->failures.empty());
    Keys(&f(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Widths(), (std::vector<int>{100, 80, 120}));
    EXPECT_FALSE(f().History().CanUndo());
}

TEST_F(WindowMulti, TabAppliesAndGoesOnEscapeRestores) {
    TA* second = mine.at(1);
    second->Select();
    Type(f().Labelx, QStringLiteral("450"));
    Keys(f().Labelx->Editor(), Qt::Key_Tab);
    EXPECT_EQ(second->Bounds().x(), 450);
    // The next field is open for typing.
    ASSERT_NE(f().Labely->Editor(), nullptr);
    QTest::keyClicks(f().Labely->Editor(), QStringLiteral("5"));
    Keys(f().Labely->Editor(), Qt::Key_Escape);
    EXPECT_EQ(f().Labely->Editor(), nullptr);
    EXPECT_EQ(f().Labely->text(), QStringLiteral("111"));
    EXPECT_EQ(second->Bounds().y(), 111);
    // Escape was the field's: the selection stays.
    EXPECT_EQ(SelectedElement(f().State()), second);
    EXPECT_EQ(f().History().Stack().count(), 1);
}

TEST_F(WindowMulti, AlignAndDistributeAreOnThePageMenuWithTheirShortcuts) {
    QMenu* align = f().PageMenu->findChild<QMenu*>("AlignMenu");
    ASSERT_NE(align, nullptr);
    for (CommandId id : {CommandId::AlignLeft, CommandId::AlignCentre, CommandId::AlignRight, CommandId::AlignTop,
                         CommandId::AlignMiddle, CommandId::AlignBottom, CommandId::DistributeHorizontally,
                         CommandId::DistributeVertically, CommandId::SameWidth, CommandId::SameHeight}) {
        QAction* action = f().Action(id);
        EXPECT_TRUE(align->actions().contains(action)) << action->objectName().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty()) << action->objectName().toStdString();
    }
    EXPECT_TRUE(f().PageMenu->actions().contains(f().Action(CommandId::SelectAll)));
    // Off until enough elements are selected.
    f().UpdateActions();
    EXPECT_FALSE(f().Action(CommandId::AlignTop)->isEnabled());
    PickMine();
    EXPECT_TRUE(f().Action(CommandId::DistributeHorizontally)->isEnabled());
    // Alt+W: tops to the highest.
    Keys(&f(), Qt::Key_W, Qt::AltModifier);
    for (TA* e : mine) EXPECT_EQ(e->Bounds().y(), 71);
    EXPECT_EQ(f().Labely->text(), QStringLiteral("71"));
}

} // namespace
} // namespace qv::testing
