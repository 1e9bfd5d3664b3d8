// The main window's command table: commands run by id, the buttons that
// follow their actions, and the one policy around every command.
#include "app/tests/app_fixture.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "commands/menu_check_dialog.h"
#include "records/record_grammar.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace qv::testing {
namespace {

class Commands : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }

    static TA* Named(TMS& page, const std::string& file) {
        for (TA* a : page.Pictures.Live())
            if (a->FileNamePart() == file && !a->isHidden()) return a;
        return nullptr;
    }
    static void Click(QWidget* w) {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2));
    }

    AppWorkspace ws;
};

// Each button of the table is made from its command's row and follows its
// action: caption, enabled state, and a click that runs it.
TEST_F(Commands, EveryButtonFollowsItsAction) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    int buttons = 0;
    for (const CommandRow& row : CommandTable()) {
        auto* button = f.findChild<QAbstractButton*>(row.name);
        if (!button) continue;
        ++buttons;
        QAction* action = f.Action(row.id);
        EXPECT_EQ(button->text(), action->text()) << row.name;
        EXPECT_EQ(button->isEnabled(), action->isEnabled()) << row.name;
        const bool was = action->isEnabled();
        action->setEnabled(!was);
        EXPECT_EQ(button->isEnabled(), !was) << row.name;
        action->setEnabled(was);
        action->setText(QStringLiteral("x"));
        EXPECT_EQ(button->text(), QStringLiteral("x")) << row.name;
        action->setText(row.caption);
    }
    // Button1…Button16, btnAddImage, BtnDelBackImg and the about button.
    EXPECT_EQ(buttons, 19);
    // The thumbnail switch's caption goes through its action to the button.
    f.SetThumbSwitchCaption(QStringLiteral("显示"));
    EXPECT_EQ(f.Button16->text(), QStringLiteral("显示"));
    EXPECT_EQ(f.Action(CommandId::Thumbnail)->text(), QStringLiteral("显示"));
}

TEST_F(Commands, ShortcutsAndMenuEntriesAreTheTablesActions) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    EXPECT_EQ(f.MenuUndo, f.Action(CommandId::Undo));
    EXPECT_EQ(f.Action1, f.Action(CommandId::DeleteKey));
    EXPECT_EQ(f.Action(CommandId::Undo)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(f.Action(CommandId::Redo)->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}));
    EXPECT_EQ(f.Action(CommandId::DeleteKey)->shortcut(), QKeySequence(Qt::Key_Delete));
    EXPECT_EQ(f.Action(CommandId::ZoomIn)->shortcuts().size(), 2);
    for (const CommandRow& row : CommandTable()) {
        EXPECT_EQ(f.Action(row.id)->objectName(), row.name);
        if (!row.shortcuts.isEmpty()) {
            EXPECT_TRUE(f.actions().contains(f.Action(row.id))) << row.name;
        }
    }
}

// A delete by id, its undo and redo by id: the same bytes as the button and
// the keys give.
TEST_F(Commands, ADeleteRunByIdIsUndoneAndRedoneById) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    const std::string before = ws.ReadBytes("TXT/layout.txt");
    EXPECT_FALSE(f.Action(CommandId::Undo)->isEnabled());
    Click(Named(*f.BuiltPage(), "hsy.png"));
    EXPECT_TRUE(f.Action(CommandId::DeletePicture)->isEnabled());
    EXPECT_TRUE(f.Action(CommandId::DeleteKey)->isEnabled());
    EXPECT_TRUE(f.Action(CommandId::Copy)->isEnabled());
    EXPECT_TRUE(f.Action(CommandId::Delete)->isEnabled());
    f.Run(CommandId::DeletePicture);
    EXPECT_EQ(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    EXPECT_FALSE(f.Action(CommandId::DeleteKey)->isEnabled());
    ASSERT_TRUE(f.Action(CommandId::Undo)->isEnabled());
    f.Run(CommandId::Undo);
    EXPECT_NE(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    EXPECT_TRUE(f.Action(CommandId::Redo)->isEnabled());
    f.Run(CommandId::Redo);
    EXPECT_EQ(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    f.Run(CommandId::Save);
    EXPECT_NE(ws.ReadBytes("TXT/layout.txt"), before);
    EXPECT_TRUE(app.prompt.Texts().contains(QStringLiteral("数据保存完成！")));
    // The save goes with the delete: undone, the picture and the file's
    // bytes from before it come back.
    ASSERT_TRUE(f.Action(CommandId::Undo)->isEnabled());
    f.Run(CommandId::Undo);
    EXPECT_NE(Named(*f.BuiltPage(), "hsy.png"), nullptr);
    EXPECT_EQ(ws.ReadBytes("TXT/layout.txt"), before);
    EXPECT_TRUE(app.failures.empty());
}

// A command that follows an enable rule does nothing while it is off, by id
// as by its key: the Delete key with nothing selected.
TEST_F(Commands, ACommandWhoseRuleIsOffDoesNothing) {
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Ordering);
    const size_t pictures = f.BuiltPage()->Pictures.Live().size();
    f.Run(CommandId::DeleteKey);
    f.Run(CommandId::Delete);
    f.Run(CommandId::Paste);
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), pictures);
    EXPECT_TRUE(app.prompt.shown.empty());
}

// Every editing command, however reached, is refused on a page whose build
// failed, with the same message, and leaves the records as they are.
class RefusedOnAnUnbuiltPage : public Commands, public ::testing::WithParamInterface<CommandId> {};

TEST_P(RefusedOnAnUnbuiltPage, WithTheMessageAndNoWrite) {
    ws.UnbuildableHomeRoot();
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    f.Run(CommandId::Home);
    ASSERT_EQ(f.BuiltPage(), nullptr);
    ASSERT_EQ(app.failures.size(), 1u);
    const std::string home = ws.ReadBytes("TXT/process.txt");
    app.prompt.shown.clear();
    f.Run(GetParam());
    EXPECT_EQ(app.prompt.Texts(), QStringList{QStringLiteral("本页未能完整载入，不能修改或保存!")});
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home);
    EXPECT_EQ(app.failures.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    EditCommands, RefusedOnAnUnbuiltPage,
    ::testing::Values(CommandId::AddPicture, CommandId::DeletePicture, CommandId::AddTable, CommandId::DeleteTable,
                      CommandId::Thumbnail, CommandId::Font, CommandId::SetBackground, CommandId::DeleteBackground,
                      CommandId::AddAdmin, CommandId::Save),
    [](const ::testing::TestParamInfo<CommandId>& info) { return std::string(CommandRowOf(info.param).name); });

// 检查菜单 is the page menu's last entry; its window lists what the check
// found, a line opens its page with the element selected, and a repair is
// undone by the window's own undo.
TEST_F(Commands, TheMenuCheckOpensItsPageAndItsRepairIsUndone) {
    ws.Picture("00001.png");
    const std::string record = records::OrderingPictureRecord("V", "01", 1, {900, 100, 300, 200}, "00001.png", false);
    ws.WriteBytes("TXT/layout.txt", record + "\r\n");
    AppUnderTest app(ws);
    TForm1& f = *app.form;
    EXPECT_EQ(f.PageMenu->actions().last(), f.Action(CommandId::MenuCheck));
    f.Run(CommandId::MenuCheck);
    commands::MenuCheckDialog* check = f.MenuCheckWindow();
    ASSERT_NE(check, nullptr);
    EXPECT_TRUE(check->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !check->Checking(); }, 10000));
    int line = -1;
    for (size_t i = 0; i < check->Findings().size(); ++i)
        if (check->Findings()[i].problem == menucheck::Problem::OffScreen) line = static_cast<int>(i);
    ASSERT_GE(line, 0);

    check->OpenLine(line);
    TMS* page = f.BuiltPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Frame.at.category, "01");
    CanvasElement* e = SelectedElement(f.State());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Bounds(), QRect(900, 100, 300, 200));

    check->RepairLine(line);
    EXPECT_EQ(e->Bounds(), QRect(724, 100, 300, 200));
    ASSERT_TRUE(f.Action(CommandId::Undo)->isEnabled());
    f.Run(CommandId::Undo);
    // The undo may build the page anew: the element is looked up again.
    ASSERT_NE(f.BuiltPage(), nullptr);
    TA* back = Named(*f.BuiltPage(), "00001.png");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Bounds(), QRect(900, 100, 300, 200));
    EXPECT_TRUE(app.failures.empty());
}

} // namespace
} // namespace qv::testing
