// TForm1: the editing commands of the toolbar, each handed to commands/.
#include "app/Unit1.h"

#include "canvas/nudge.h"
#include "canvas/tms.h"
#include "platform/desktop/prompt.h"
#include "commands/Unit2.h"
#include "commands/Unit5.h"
#include "commands/Unit6.h"
#include "commands/Unit8.h"

#include <QPushButton>

namespace qv {

commands::CommandContext TForm1::Context() {
    return commands::CommandContext{mState, *this, *mPrompt, BuiltPage()};
}

// The failure itself was reported when the page was built. Saving or editing
// such a page would replace its records with the part that was shown.
bool TForm1::RefuseUnbuiltPage() {
    const TMS* page = ShownPage();
    if (!page || page->Built) return false;
    mPrompt->ShowMessage(QStringLiteral("本页未能完整载入，不能修改或保存!"));
    return true;
}

void TForm1::btnAddImageClick() {
    if (RefuseUnbuiltPage()) return;
    if (!mDialogs.form2) return;
    auto ctx = Context();
    Guarded([&] { commands::AddPictureCommand(ctx, *mDialogs.form2); });
}

void TForm1::Button3Click() {
    if (RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::DeletePictureCommand(ctx); });
}

void TForm1::Action1Execute() {
    // The key does what the button does, and nothing while the button is off.
    if (!IsControlEnabled(CanvasControl::DeletePicture) || RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::DeleteKeyCommand(ctx); });
}

void TForm1::Button11Click() {
    if (RefuseUnbuiltPage()) return;
    if (!mDialogs.form5) return;
    auto ctx = Context();
    Guarded([&] { commands::AddTableCommand(ctx, *mDialogs.form5); });
}

void TForm1::Button12Click() {
    if (RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::DeleteTableCommand(ctx); });
}

void TForm1::Button13Click() {
    if (RefuseUnbuiltPage()) return;
    if (!mDialogs.form6) return;
    auto ctx = Context();
    Guarded([&] { commands::FontCommand(ctx, *mDialogs.form6); });
}

void TForm1::Button16Click() {
    if (RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::ThumbnailCommand(ctx); });
}

void TForm1::Button2Click() {
    if (RefuseUnbuiltPage()) return;
    if (!mDialogs.form8) return;
    auto ctx = Context();
    Guarded([&] { commands::SetBackgroundCommand(ctx, *mDialogs.form8); });
}

void TForm1::BtnDelBackImgClick() {
    if (RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::DeleteBackgroundCommand(ctx); });
}

void TForm1::Button8Click() {
    if (RefuseUnbuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::AddAdminCommand(ctx); });
}

void TForm1::Button1Click() {
    // Nothing to write before a page was built (a failed first ordering
    // entry enables this button with no page shown).
    if (RefuseUnbuiltPage() || !BuiltPage()) return;
    auto ctx = Context();
    Guarded([&] { commands::SaveCommand(ctx); });
}

void TForm1::hotykey(int modifier, int virtualKey) {
    Guarded([&] { qv::hotykey(mState, static_cast<unsigned>(modifier), static_cast<unsigned>(virtualKey)); });
}

} // namespace qv
