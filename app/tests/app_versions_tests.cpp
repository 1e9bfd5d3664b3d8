// 历史版本 in the main window on the demo menu: dishes deleted over several
// pages, the version of ten minutes ago restored from the page's menu, and
// Ctrl+Z taking the restore back.
#include "app/tests/app_fixture.h"
#include "canvas/tms.h"
#include "commands/version_commands.h"
#include "demo/demo_workspace.h"
#include "records/record_values.h"
#include "versions/version_store.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

namespace qv::testing {
namespace {

class WindowVersions : public ::testing::Test {
protected:
    WindowVersions() {
        demo::GenerateDemoWorkspace(ws.root);
        Workspace workspace(ws.root);
        store = std::make_shared<versions::VersionStore>(ws.root, [this] { return now; });
        workspace.SetKeeper(store);
        form = std::make_unique<TForm1>(workspace, &prompt, 0);
        CreateDialogs(*form);
        form->SetFailureHandler([this](std::exception_ptr e) { failures.push_back(e); });
        form->show();
    }

    std::string Menu() const { return ws.ReadBytes("TXT/layout.txt") + ws.ReadBytes("TXT/process.txt"); }
    size_t Dishes() const {
        size_t n = 0;
        for (TA* a : form->BuiltPage()->Pictures.Live()) n += a->Record().kind == records::element_kind::Dish;
        return n;
    }
    // Deletes the first dish picture of the shown page as the operator does.
    void DeleteADish() {
        for (TA* a : form->BuiltPage()->Pictures.Live()) {
            if (a->Record().kind != records::element_kind::Dish) continue;
            a->Select();
            form->Run(CommandId::DeletePicture);
            return;
        }
        ADD_FAILURE() << "no dish on the page";
    }
    void ShowCategory(int n) { QTest::mouseClick(form->Strip->CategoryLabels[n], Qt::LeftButton); }

    AppWorkspace ws;
    std::chrono::system_clock::time_point now{std::chrono::minutes(28'000'000)};
    std::shared_ptr<versions::VersionStore> store;
    ScriptedPrompt prompt;
    std::unique_ptr<TForm1> form;
    std::vector<std::exception_ptr> failures;
};

TEST_F(WindowVersions, TheVersionOfTenMinutesAgoComesBackFromThePageMenuAndCtrlZTakesItBack) {
    const std::string start = Menu();
    form->Run(CommandId::Ordering);
    ShowCategory(1);
    const size_t dishes = Dishes();
    ASSERT_GT(dishes, 0u);
    DeleteADish();
    form->Run(CommandId::NextPage);  // the next page: the first one written
    now += std::chrono::minutes(3);
    DeleteADish();
    form->Run(CommandId::PreviousPage);
    now += std::chrono::minutes(3);
    ShowCategory(2);
    DeleteADish();
    ShowCategory(1);
    form->Run(CommandId::Save);  // 保存: what the restore's undo is to bring back
    const std::string today = Menu();
    ASSERT_EQ(Dishes(), dishes - 1);

    now += std::chrono::minutes(10);
    EXPECT_TRUE(form->PageMenu->actions().contains(form->Action(CommandId::Versions)));
    prompt.dialogs.push_back([](QDialog& d) {
        auto* dialog = qobject_cast<commands::VersionsDialog*>(&d);
        if (!dialog) return int(QDialog::Rejected);
        // The newest first: three versions, the oldest made ten minutes and more ago.
        EXPECT_EQ(dialog->List->count(), 3);
        dialog->List->setCurrentRow(dialog->List->count() - 1);
        dialog->RestoreButton->click();
        return dialog->result();
    });
    form->Run(CommandId::Versions);
    EXPECT_EQ(Menu(), start);
    EXPECT_EQ(Dishes(), dishes);

    QApplication::setActiveWindow(form.get());
    QTest::keyClick(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Menu(), today);
    EXPECT_EQ(Dishes(), dishes - 1);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("数据保存完成！")});  // 保存's own
}

} // namespace
} // namespace qv::testing
