// TForm1: the two modes, the category strip and the page steps, each handed
// to commands/.
#include "app/Unit1.h"

#include "app/command_table.h"

#include "commands/Unit7.h"
#include "commands/Unit9.h"
#include "commands/Unit3.h"
#include "commands/version_commands.h"
#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "platform/desktop/prompt.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>

namespace qv {

TMS* TForm1::ShownPage() const {
    return qv::ShownPage(*PageControl1);
}

// Null covers both no page shown and a shown page that was not fully built, so one pointer test
// protects callers from treating a partial page as the whole.
TMS* TForm1::BuiltPage() const {
    TMS* page = ShownPage();
    return page && page->Built ? page : nullptr;
}

// BuiltPage() is read while the context is made, so the context holds the page of that moment.
// Make a new one for a command rather than keeping one across a step that may change the page.
commands::NavigationContext TForm1::NavigationContext() {
    return commands::NavigationContext{Context(), *this, *PageControl1};
}

// ---- commands::NavigationHost ---------------------------------------------------

void TForm1::ShowNotice() {
    // The form is made at the first notice and reused afterwards. It is handed mState, so
    // NoticeHeading and NoticeList have to be filled before this call, as Button4Click does.
    if (!mDialogs.form7) mDialogs.form7 = new TForm7(mState, this);
    mPrompt->ExecDialog(*mDialogs.form7);
}

void TForm1::ShowModeCaptions(bool homeMode) {
    StartHint->hide();
    Action(CommandId::PreviousPage)->setText(homeMode ? QStringLiteral("上一级") : QStringLiteral("上一页"));
    Action(CommandId::NextPage)->setText(homeMode ? QStringLiteral("下一级") : QStringLiteral("下一页"));
    Label1->setText(homeMode ? QStringLiteral("当前级数") : QStringLiteral("当前页面"));
    // Setting a label's text does not by itself resize a label outside a layout, so the size is
    // fitted again after the wording changes.
    Label1->adjustSize();
}

void TForm1::ShowLevelStep(const QString& text) {
    Label5->setText(text);
    Label5->adjustSize();
}

void TForm1::BuildStrip(TMS* page) {
    Strip->Build(page, mState.workspace, mState.CategoryList);
}

void TForm1::MoveStripToPage(TMS& page, const std::string& selectedText) {
    // An empty selectedText means the caller names no label, and the page's own caption, put into
    // label form, picks it instead.
    Strip->MoveToPage(&page, selectedText.empty() ? CategoryStrip::LabelText(page.Caption) : selectedText);
}

// ---- Handlers ---------------------------------------------------------------------

// Mode entries and page steps are save points: the page is written and
// built anew; the session's history goes on across them.

void TForm1::Button9Click() {
    auto ctx = NavigationContext();
    commands::EnterHomeMode(ctx);
}

void TForm1::Button10Click() {
    auto ctx = NavigationContext();
    commands::EnterOrderingMode(ctx);
}

void TForm1::updatePage(ClickLabel* sender) {
    if (!sender) return;
    // A category label is no command of the table, but a save point all the same.
    Apply(CommandPolicy::SavePoint, [&] {
        // Made inside the lambda, so the page is looked up when the body runs and not when Apply
        // is called.
        auto ctx = NavigationContext();
        commands::ShowCategory(ctx, sender->hint, sender->textGbk());
    });
}

void TForm1::Button5Click() {
    auto ctx = NavigationContext();
    commands::NextPageCommand(ctx);
}

void TForm1::Button6Click() {
    auto ctx = NavigationContext();
    commands::PreviousPageCommand(ctx);
}

void TForm1::Button14Click() { Strip->Shift(-10); }

void TForm1::Button15Click() { Strip->Shift(10); }

void TForm1::Button7Click() {
    if (mDialogs.form3) mPrompt->ExecDialog(*mDialogs.form3);
}

void TForm1::fcShapeBtn1Click() {
    if (mDialogs.form9) mPrompt->ExecDialog(*mDialogs.form9);
}

void TForm1::VersionsClick() {
    // Without a version store for this workspace there is nothing to choose from, and no dialog
    // opens.
    const versions::VersionStore* store = versions::HistoryOf(mState.workspace);
    if (!store) return;
    commands::VersionsDialog dialog(*store, mState.workspace, *mPrompt, this);
    // Accepting is not enough: Chosen() is dereferenced below, so a dialog accepted with no
    // version chosen has to end here too.
    if (mPrompt->ExecDialog(dialog) != QDialog::Accepted || !dialog.Chosen()) return;
    // Taken after the dialog has closed, so it reflects the page as it stands when the restore
    // begins.
    auto ctx = NavigationContext();
    commands::RestoreVersion(ctx, *dialog.Chosen());
}

} // namespace qv
