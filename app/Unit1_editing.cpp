// TForm1: the editing commands of the toolbar, each handed to commands/.
#include "app/Unit1.h"

#include "canvas/captions.h"
#include "canvas/page_zoom.h"

#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "canvas/snapping.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "platform/desktop/prompt.h"
#include "commands/Unit2.h"
#include "commands/Unit5.h"
#include "commands/Unit6.h"
#include "commands/Unit8.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QUrl>

#include <algorithm>

namespace qv {

commands::CommandContext TForm1::Context() {
    return commands::CommandContext{mState, *this, *mPrompt, BuiltPage(), &mHistory};
}

// The failure itself was reported when the page was built. Saving or editing
// such a page would replace its records with the part that was shown.
bool TForm1::RefuseUnbuiltPage() {
    const TMS* page = ShownPage();
    if (!page || page->Built) return false;
    mPrompt->ShowMessage(tr("本页未能完整载入，不能修改或保存!"));
    return true;
}

// The handlers below run through Run (app/Unit1_commands.cpp), which
// refuses and guards as the command table says.

void TForm1::btnAddImageClick() {
    if (!mDialogs.form2) return;
    auto ctx = Context();
    commands::AddPictureCommand(ctx, *mDialogs.form2);
}

void TForm1::Button3Click() {
    auto ctx = Context();
    commands::DeletePictureCommand(ctx);
}

void TForm1::Action1Execute() {
    auto ctx = Context();
    if (HasMultiSelection(mState)) commands::DeleteSelectionCommand(ctx);
    else commands::DeleteKeyCommand(ctx);
}

void TForm1::Button11Click() {
    if (!mDialogs.form5) return;
    auto ctx = Context();
    commands::AddTableCommand(ctx, *mDialogs.form5);
}

void TForm1::Button12Click() {
    auto ctx = Context();
    commands::DeleteTableCommand(ctx);
}

void TForm1::Button13Click() {
    if (!mDialogs.form6) return;
    auto ctx = Context();
    commands::FontCommand(ctx, *mDialogs.form6);
}

void TForm1::Button16Click() {
    auto ctx = Context();
    commands::ThumbnailCommand(ctx);
}

void TForm1::Button2Click() {
    if (!mDialogs.form8) return;
    auto ctx = Context();
    commands::SetBackgroundCommand(ctx, *mDialogs.form8);
}

void TForm1::BtnDelBackImgClick() {
    auto ctx = Context();
    commands::DeleteBackgroundCommand(ctx);
}

void TForm1::Button8Click() {
    auto ctx = Context();
    commands::AddAdminCommand(ctx);
}

void TForm1::Button1Click() {
    // Nothing to write before a page was built (a failed first ordering
    // entry enables this button with no page shown).
    if (!BuiltPage()) return;
    auto ctx = Context();
    commands::SaveCommand(ctx);
}

void TForm1::hotykey(int modifier, int virtualKey) {
    auto ctx = Context();
    Apply(CommandPolicy::Plain, [&] {
        commands::NudgeCommand(ctx, static_cast<unsigned>(modifier), static_cast<unsigned>(virtualKey));
    });
}

// ---- Undo history, copy and paste, the page's context menu -------------------

void TForm1::EditUndo() { mHistory.Undo(); }

void TForm1::EditRedo() { mHistory.Redo(); }

void TForm1::EditCopy() {
    auto ctx = Context();
    commands::CopyCommand(ctx, mClipboard);
}

void TForm1::EditPaste() {
    auto ctx = Context();
    commands::PasteCommand(ctx, mClipboard);
}

void TForm1::EditDelete() {
    if (HasMultiSelection(mState)) {
        auto ctx = Context();
        commands::DeleteSelectionCommand(ctx);
    } else if (SelectedTableElement(mState)) {
        if (IsControlEnabled(CanvasControl::DeleteTable)) Button12Click();
    } else if (IsControlEnabled(CanvasControl::DeletePicture)) {
        Button3Click();
    }
}

void TForm1::EditDeselect() {
    ClearSelection(mState, *this);
}

void TForm1::ClearElementStatus() {
    tpname->clear();
    for (QLabel* figure : {Labelx, Labely, Labelw, LabelH}) figure->clear();
}

void TForm1::ElementDragFinished(CanvasElement& element, const QRect& before, const QRect& after) {
    // Only the built page's elements are the operator's to drag.
    if (&element.Page() == BuiltPage()) mHistory.PushBoundsChange(element, before, after, false);
    UpdateActions();
}

void TForm1::ElementsDragFinished(const std::vector<ElementMove>& moves) {
    const bool onBuiltPage = std::all_of(moves.begin(), moves.end(),
                                         [&](const ElementMove& m) { return &m.element->Page() == BuiltPage(); });
    if (onBuiltPage) {
        auto ctx = Context();
        commands::RecordGroupDrag(ctx, moves);
    }
    UpdateActions();
}

void TForm1::PageMenuRequested(const QPoint& globalPos) { ShowPageMenu(globalPos); }

void TForm1::ShowPageMenu(const QPoint& globalPos) {
    if (!BuiltPage()) return;
    UpdateActions();
    PageMenu->popup(globalPos);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    // A right click opens the menu when the button comes up without a drag
    // (the page reports it); here only the context-menu key is answered.
    event->accept();
    if (event->reason() != QContextMenuEvent::Keyboard) return;
    TMS* page = BuiltPage();
    if (!page) return;
    CanvasElement* selected = SelectedElement(mState);
    const QPoint at = selected ? selected->mapToGlobal(selected->rect().center())
                                                        : page->mapToGlobal(page->rect().center());
    ShowPageMenu(at);
}

// ---- Dropped files -----------------------------------------------------------------

QPoint TForm1::PagePoint(const TMS& page, const QPoint& pos) const {
    // Through the page area's view scale.
    return page.mapFrom(PageControl1, Zoom->MapToContent(pos));
}

TMS* TForm1::DropTarget(const QPoint& pos) const {
    TMS* page = BuiltPage();
    if (!page || !page->rect().contains(PagePoint(*page, pos))) return nullptr;
    return page;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && DropTarget(event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && DropTarget(event->position().toPoint())) event->acceptProposedAction();
    else event->ignore();
}

void TForm1::dropEvent(QDropEvent* event) {
    TMS* page = DropTarget(event->position().toPoint());
    if (!page || !event->mimeData()->hasUrls()) return event->ignore();
    event->acceptProposedAction();
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    const QPoint at = PagePoint(*page, event->position().toPoint());
    auto ctx = Context();
    Apply(CommandPolicy::Plain, [&] { commands::DropPictureFiles(ctx, paths, at); });
}

void TForm1::MenuCheckClick() {
    if (!mMenuCheck) {
        auto runner = [this](const commands::MenuCheckDialog::Body& body) {
            Apply(CommandPolicy::Plain, [&] {
                auto ctx = NavigationContext();
                body(ctx);
            });
        };
        // The captions are measured in the font the pages draw them with.
        auto probe = [this] { return std::make_shared<commands::QtMenuCheckProbe>(MeasuringFont(mState)); };
        mMenuCheck = new commands::MenuCheckDialog(mState.workspace, runner, probe, this);
        mMenuCheck->setWindowFlag(Qt::Window);
    }
    mMenuCheck->show();
    mMenuCheck->raise();
    mMenuCheck->StartCheck();
}

} // namespace qv
