// TForm1: the command table, its actions and Run, the one place that
// refuses and guards around a command.
#include "app/Unit1.h"

#include "app/command_table.h"
#include "app/key_list.h"
#include "app/language.h"
#include "canvas/canvas_element.h"
#include "canvas/locks.h"
#include "canvas/page_zoom.h"
#include "canvas/selection.h"
#include "canvas/snapping.h"
#include "canvas/tms.h"
#include "commands/editing_commands.h"
#include "platform/desktop/prompt.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>

#include <array>
#include <cassert>

namespace qv {

namespace {

using Id = CommandId;
using Policy = CommandPolicy;
using Control = CanvasControl;

// Each call gives a sequence of one chord. A row that lists two calls therefore offers two
// alternative shortcuts, not one shortcut pressed in two steps: Redo answers to Ctrl+Y and equally
// to Ctrl+Shift+Z.
QKeySequence Keys(QKeyCombination keys) { return QKeySequence(keys); }

// Rows must stand in the numeric order of CommandId, because CommandRowOf and Action use the id as
// an index. QT_TRANSLATE_NOOP only marks a caption for translation; BuildActions looks it up later
// by its exact text, so trailing spaces such as those in "首页  " are part of the lookup key. A row
// with a null enable rule keeps its initial enabled state until something sets it by another
// route, since UpdateActions passes it over.
const std::array kCommands = {
    CommandRow{Id::Home, "Button9", QT_TRANSLATE_NOOP("qv::TForm1", "首页  "),
               {}, Policy::SavePoint, {}, true, nullptr, &TForm1::Button9Click},
    CommandRow{Id::Ordering, "Button10", QT_TRANSLATE_NOOP("qv::TForm1", "点菜  "),
               {}, Policy::SavePoint, {}, true, nullptr, &TForm1::Button10Click},
    CommandRow{Id::AdFilm, "Button7", QT_TRANSLATE_NOOP("qv::TForm1", "广告片   "),
               {}, Policy::Plain, {}, true, nullptr, &TForm1::Button7Click},
    CommandRow{Id::AddPicture, "btnAddImage", QT_TRANSLATE_NOOP("qv::TForm1", "添加图片"),
               {}, Policy::Edit, Control::AddPicture, false, nullptr, &TForm1::btnAddImageClick},
    CommandRow{Id::DeletePicture, "Button3", QT_TRANSLATE_NOOP("qv::TForm1", "删除图片"),
               {}, Policy::Edit, Control::DeletePicture, false, nullptr, &TForm1::Button3Click},
    CommandRow{Id::AddTable, "Button11", QT_TRANSLATE_NOOP("qv::TForm1", "添加菜品列表"),
               {}, Policy::Edit, Control::AddTable, false, nullptr, &TForm1::Button11Click},
    CommandRow{Id::DeleteTable, "Button12", QT_TRANSLATE_NOOP("qv::TForm1", "删除菜品列表"),
               {}, Policy::Edit, Control::DeleteTable, false, nullptr, &TForm1::Button12Click},
    CommandRow{Id::Thumbnail, "Button16", QT_TRANSLATE_NOOP("qv::TForm1", "不显示"),
               {}, Policy::Edit, Control::ThumbSwitch, false, nullptr, &TForm1::Button16Click},
    CommandRow{Id::Font, "Button13", QT_TRANSLATE_NOOP("qv::TForm1", "字体"),
               {}, Policy::Edit, {}, true, nullptr, &TForm1::Button13Click},
    CommandRow{Id::SetBackground, "Button2", QT_TRANSLATE_NOOP("qv::TForm1", "设为背景"),
               {}, Policy::Edit, Control::SetBackground, false, nullptr, &TForm1::Button2Click},
    CommandRow{Id::DeleteBackground, "BtnDelBackImg", QT_TRANSLATE_NOOP("qv::TForm1", "删除背景"),
               {}, Policy::Edit, Control::DeleteBackground, false, nullptr, &TForm1::BtnDelBackImgClick},
    CommandRow{Id::AddAdmin, "Button8", QT_TRANSLATE_NOOP("qv::TForm1", "添加管理员"),
               {}, Policy::Edit, Control::AddAdmin, false, nullptr, &TForm1::Button8Click},
    CommandRow{Id::PreviousPage, "Button6", QT_TRANSLATE_NOOP("qv::TForm1", "上一页"),
               {}, Policy::SavePoint, Control::PreviousPage, false, nullptr, &TForm1::Button6Click},
    CommandRow{Id::NextPage, "Button5", QT_TRANSLATE_NOOP("qv::TForm1", "下一页"),
               {}, Policy::SavePoint, Control::NextPage, false, nullptr, &TForm1::Button5Click},
    CommandRow{Id::Save, "Button1", QT_TRANSLATE_NOOP("qv::TForm1", "保存 "),
               {}, Policy::Edit, Control::Save, false, nullptr, &TForm1::Button1Click},
    CommandRow{Id::Preview, "Button4", QT_TRANSLATE_NOOP("qv::TForm1", "开启服务"),
               {}, Policy::Plain, {}, true, nullptr, &TForm1::Button4Click},
    // Its caption is set at start-up (AboutButtonCaption).
    CommandRow{Id::About, "fcShapeBtn1", QStringLiteral("fcShapeBtn1"), {}, Policy::Plain, {}, true, nullptr,
               &TForm1::fcShapeBtn1Click},
    CommandRow{Id::StripLeft, "Button14", QStringLiteral("←"), {}, Policy::Plain, {}, true, nullptr,
               &TForm1::Button14Click},
    CommandRow{Id::StripRight, "Button15", QStringLiteral("→"), {}, Policy::Plain, {}, true, nullptr,
               &TForm1::Button15Click},
    // The key does what "删除图片" does, and nothing while that is off.
    CommandRow{Id::DeleteKey, "Action1", {}, {Keys(Qt::Key_Delete)}, Policy::Edit, {}, true,
               &TForm1::DeleteKeyEnabled, &TForm1::Action1Execute},
    CommandRow{Id::Undo, "MenuUndo", QT_TRANSLATE_NOOP("qv::TForm1", "撤销"), {Keys(Qt::CTRL | Qt::Key_Z)}, Policy::Plain, {}, true,
               &TForm1::UndoEnabled, &TForm1::EditUndo},
    CommandRow{Id::Redo, "MenuRedo", QT_TRANSLATE_NOOP("qv::TForm1", "重做"),
               {Keys(Qt::CTRL | Qt::Key_Y), Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}, Policy::Plain, {}, true,
               &TForm1::RedoEnabled, &TForm1::EditRedo},
    CommandRow{Id::Copy, "MenuCopy", QT_TRANSLATE_NOOP("qv::TForm1", "复制"), {Keys(Qt::CTRL | Qt::Key_C)}, Policy::Plain, {}, true,
               &TForm1::CopyEnabled, &TForm1::EditCopy},
    CommandRow{Id::Paste, "MenuPaste", QT_TRANSLATE_NOOP("qv::TForm1", "粘贴"), {Keys(Qt::CTRL | Qt::Key_V)}, Policy::Edit, {}, true,
               &TForm1::PasteEnabled, &TForm1::EditPaste},
    // The Delete key alone is the Delete key's own (it deletes pictures only).
    CommandRow{Id::Delete, "MenuDelete", QT_TRANSLATE_NOOP("qv::TForm1", "删除"), {Keys(Qt::SHIFT | Qt::Key_Delete)}, Policy::Edit,
               {}, true, &TForm1::DeleteEnabled, &TForm1::EditDelete},
    CommandRow{Id::Snap, "MenuSnap", QT_TRANSLATE_NOOP("qv::TForm1", "对齐吸附"), {Keys(Qt::CTRL | Qt::Key_Semicolon)}, Policy::Plain,
               {}, true, nullptr, &TForm1::SnapSwitch, true},
    CommandRow{Id::Deselect, "EscapeAction", {}, {Keys(Qt::Key_Escape)}, Policy::Plain, {},
               true, nullptr, &TForm1::EditDeselect},
    CommandRow{Id::ZoomIn, "ZoomInAction", {},
               {Keys(Qt::CTRL | Qt::Key_Equal), Keys(Qt::CTRL | Qt::Key_Plus)}, Policy::Plain, {}, true, nullptr,
               &TForm1::ZoomIn},
    CommandRow{Id::ZoomOut, "ZoomOutAction", {}, {Keys(Qt::CTRL | Qt::Key_Minus)}, Policy::Plain,
               {}, true, nullptr, &TForm1::ZoomOut},
    CommandRow{Id::ZoomReset, "ZoomResetAction", {}, {Keys(Qt::CTRL | Qt::Key_0)},
               Policy::Plain, {}, true, nullptr, &TForm1::ZoomReset},
    CommandRow{Id::SelectAll, "MenuSelectAll", QT_TRANSLATE_NOOP("qv::TForm1", "全选"), {Keys(Qt::CTRL | Qt::Key_A)},
               Policy::Plain, {}, true, &TForm1::SelectAllEnabled, &TForm1::EditSelectAll},
    CommandRow{Id::AlignLeft, "MenuAlignLeft", QT_TRANSLATE_NOOP("qv::TForm1", "左对齐"), {Keys(Qt::ALT | Qt::Key_A)},
               Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignLeft},
    CommandRow{Id::AlignCentre, "MenuAlignCentre", QT_TRANSLATE_NOOP("qv::TForm1", "水平居中"),
               {Keys(Qt::ALT | Qt::Key_H)}, Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignCentre},
    CommandRow{Id::AlignRight, "MenuAlignRight", QT_TRANSLATE_NOOP("qv::TForm1", "右对齐"),
               {Keys(Qt::ALT | Qt::Key_D)}, Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignRight},
    CommandRow{Id::AlignTop, "MenuAlignTop", QT_TRANSLATE_NOOP("qv::TForm1", "顶端对齐"), {Keys(Qt::ALT | Qt::Key_W)},
               Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignTop},
    CommandRow{Id::AlignMiddle, "MenuAlignMiddle", QT_TRANSLATE_NOOP("qv::TForm1", "垂直居中"),
               {Keys(Qt::ALT | Qt::Key_V)}, Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignMiddle},
    CommandRow{Id::AlignBottom, "MenuAlignBottom", QT_TRANSLATE_NOOP("qv::TForm1", "底端对齐"),
               {Keys(Qt::ALT | Qt::Key_S)}, Policy::Edit, {}, true, &TForm1::AlignEnabled, &TForm1::AlignBottom},
    CommandRow{Id::DistributeHorizontally, "MenuDistributeHorizontally",
               QT_TRANSLATE_NOOP("qv::TForm1", "水平等距分布"), {Keys(Qt::ALT | Qt::SHIFT | Qt::Key_H)}, Policy::Edit,
               {}, true, &TForm1::DistributeEnabled, &TForm1::DistributeHorizontally},
    CommandRow{Id::DistributeVertically, "MenuDistributeVertically", QT_TRANSLATE_NOOP("qv::TForm1", "垂直等距分布"),
               {Keys(Qt::ALT | Qt::SHIFT | Qt::Key_V)}, Policy::Edit, {}, true, &TForm1::DistributeEnabled,
               &TForm1::DistributeVertically},
    CommandRow{Id::SameWidth, "MenuSameWidth", QT_TRANSLATE_NOOP("qv::TForm1", "相同宽度"),
               {Keys(Qt::ALT | Qt::SHIFT | Qt::Key_W)}, Policy::Edit, {}, true, &TForm1::MatchSizeEnabled,
               &TForm1::SameWidth},
    CommandRow{Id::SameHeight, "MenuSameHeight", QT_TRANSLATE_NOOP("qv::TForm1", "相同高度"),
               {Keys(Qt::ALT | Qt::SHIFT | Qt::Key_T)}, Policy::Edit, {}, true, &TForm1::MatchSizeEnabled,
               &TForm1::SameHeight},
    CommandRow{Id::Versions, "MenuVersions", QT_TRANSLATE_NOOP("qv::TForm1", "历史版本"), {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_H)},
               Policy::Plain, {}, true, nullptr, &TForm1::VersionsClick},
    CommandRow{Id::ExportPdf, "ExportPdfAction", QT_TRANSLATE_NOOP("qv::TForm1", "导出PDF"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E)}, Policy::Plain, {}, true, nullptr, &TForm1::ExportPdfClick},
    CommandRow{Id::ExportPng, "ExportPngAction", QT_TRANSLATE_NOOP("qv::TForm1", "导出图片"),
               {Keys(Qt::CTRL | Qt::ALT | Qt::Key_E)}, Policy::Plain, {}, true, nullptr, &TForm1::ExportPngClick},
    CommandRow{Id::Print, "PrintAction", QT_TRANSLATE_NOOP("qv::TForm1", "打印"), {Keys(Qt::CTRL | Qt::Key_P)},
               Policy::Plain, {}, true, nullptr, &TForm1::PrintClick},
    CommandRow{Id::StackToFront, "MenuToFront", QT_TRANSLATE_NOOP("qv::TForm1", "置于顶层"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight)}, Policy::Edit, {}, true,
               &TForm1::StackToFrontEnabled, &TForm1::StackToFront},
    CommandRow{Id::StackForward, "MenuForward", QT_TRANSLATE_NOOP("qv::TForm1", "上移一层"), {Keys(Qt::CTRL | Qt::Key_BracketRight)},
               Policy::Edit, {}, true, &TForm1::StackForwardEnabled, &TForm1::StackForward},
    CommandRow{Id::StackBackward, "MenuBackward", QT_TRANSLATE_NOOP("qv::TForm1", "下移一层"), {Keys(Qt::CTRL | Qt::Key_BracketLeft)},
               Policy::Edit, {}, true, &TForm1::StackBackwardEnabled, &TForm1::StackBackward},
    CommandRow{Id::StackToBack, "MenuToBack", QT_TRANSLATE_NOOP("qv::TForm1", "置于底层"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft)}, Policy::Edit, {}, true,
               &TForm1::StackToBackEnabled, &TForm1::StackToBack},
    CommandRow{Id::Duplicate, "MenuDuplicate", QT_TRANSLATE_NOOP("qv::TForm1", "复制一份"), {Keys(Qt::CTRL | Qt::Key_D)}, Policy::Edit,
               {}, true, &TForm1::DuplicateEnabled, &TForm1::EditDuplicate},
    CommandRow{Id::Lock, "MenuLock", QT_TRANSLATE_NOOP("qv::TForm1", "锁定"), {Keys(Qt::CTRL | Qt::Key_L)}, Policy::Plain, {}, true,
               &TForm1::LockEnabled, &TForm1::LockSwitch, true},
    CommandRow{Id::NudgeLeft, "NudgeLeftAction", QT_TRANSLATE_NOOP("qv::TForm1", "左移 1 像素"), {Keys(Qt::Key_Left)}, Policy::Plain,
               {}, true, &TForm1::PageKeysEnabled, &TForm1::NudgeLeft},
    CommandRow{Id::NudgeRight, "NudgeRightAction", QT_TRANSLATE_NOOP("qv::TForm1", "右移 1 像素"), {Keys(Qt::Key_Right)},
               Policy::Plain, {}, true, &TForm1::PageKeysEnabled, &TForm1::NudgeRight},
    CommandRow{Id::NudgeUp, "NudgeUpAction", QT_TRANSLATE_NOOP("qv::TForm1", "上移 1 像素"), {Keys(Qt::Key_Up)}, Policy::Plain, {},
               true, &TForm1::PageKeysEnabled, &TForm1::NudgeUp},
    CommandRow{Id::NudgeDown, "NudgeDownAction", QT_TRANSLATE_NOOP("qv::TForm1", "下移 1 像素"), {Keys(Qt::Key_Down)}, Policy::Plain,
               {}, true, &TForm1::PageKeysEnabled, &TForm1::NudgeDown},
    CommandRow{Id::NudgeLeftFar, "NudgeLeftFarAction", QT_TRANSLATE_NOOP("qv::TForm1", "左移 10 像素"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, Policy::Plain, {}, true, &TForm1::PageKeysEnabled,
               &TForm1::NudgeLeftFar},
    CommandRow{Id::NudgeRightFar, "NudgeRightFarAction", QT_TRANSLATE_NOOP("qv::TForm1", "右移 10 像素"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, Policy::Plain, {}, true, &TForm1::PageKeysEnabled,
               &TForm1::NudgeRightFar},
    CommandRow{Id::NudgeUpFar, "NudgeUpFarAction", QT_TRANSLATE_NOOP("qv::TForm1", "上移 10 像素"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Up)}, Policy::Plain, {}, true, &TForm1::PageKeysEnabled,
               &TForm1::NudgeUpFar},
    CommandRow{Id::NudgeDownFar, "NudgeDownFarAction", QT_TRANSLATE_NOOP("qv::TForm1", "下移 10 像素"),
               {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Down)}, Policy::Plain, {}, true, &TForm1::PageKeysEnabled,
               &TForm1::NudgeDownFar},
    CommandRow{Id::NextElement, "NextElementAction", QT_TRANSLATE_NOOP("qv::TForm1", "下一个元素"), {Keys(Qt::Key_Tab)},
               Policy::Plain, {}, true, &TForm1::PageKeysEnabled, &TForm1::NextElement},
    CommandRow{Id::PreviousElement, "PreviousElementAction", QT_TRANSLATE_NOOP("qv::TForm1", "上一个元素"),
               {Keys(Qt::SHIFT | Qt::Key_Backtab), Keys(Qt::SHIFT | Qt::Key_Tab)}, Policy::Plain, {}, true,
               &TForm1::PageKeysEnabled, &TForm1::PreviousElement},
    CommandRow{Id::GridShow, "MenuGridShow", QT_TRANSLATE_NOOP("qv::TForm1", "显示网格"), {Keys(Qt::CTRL | Qt::Key_G)},
               Policy::Plain, {}, true, nullptr, &TForm1::GridShowSwitch, true},
    CommandRow{Id::GridSnap, "MenuGridSnap", QT_TRANSLATE_NOOP("qv::TForm1", "吸附到网格"), {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
               Policy::Plain, {}, true, nullptr, &TForm1::GridSnapSwitch, true},
    CommandRow{Id::GridCoarse, "MenuGridCoarse", QT_TRANSLATE_NOOP("qv::TForm1", "网格间距 10 像素（否则 8 像素）"),
               {Keys(Qt::CTRL | Qt::ALT | Qt::Key_G)}, Policy::Plain, {}, true, nullptr, &TForm1::GridSpacingSwitch,
               true},
    CommandRow{Id::KeyList, "MenuKeyList", QT_TRANSLATE_NOOP("qv::TForm1", "快捷键列表"), {Keys(Qt::Key_F1)}, Policy::Plain, {},
               true, nullptr, &TForm1::ShowKeyList},
    // A language's name reads the same in every language.
    CommandRow{Id::English, "MenuEnglish", QStringLiteral("English"), {Keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L)}, Policy::Plain, {}, true, nullptr,
               &TForm1::EnglishSwitch, true},
    CommandRow{Id::MenuCheck, "MenuCheck", QT_TRANSLATE_NOOP("qv::TForm1", "检查菜单"), {Keys(Qt::Key_F7)}, Policy::Plain,
               {}, true, nullptr, &TForm1::MenuCheckClick},
};

constexpr bool InIdOrder() {
    for (size_t i = 0; i < kCommands.size(); ++i)
        if (static_cast<size_t>(kCommands[i].id) != i) return false;
    return true;
}

// Pairs each restacking command with its direction so that UpdateActions can give all four a
// tooltip in one loop. Whether they are enabled comes separately, from the rules named in their
// table rows.
const std::array<std::pair<CommandId, StackMove>, 4> kStackCommands = {{
    {Id::StackToFront, StackMove::ToFront},
    {Id::StackForward, StackMove::Forward},
    {Id::StackBackward, StackMove::Backward},
    {Id::StackToBack, StackMove::ToBack},
}};

} // namespace

std::span<const CommandRow> CommandTable() { return kCommands; }

// The number of the id is the index of the row, so the lookup needs no search.
const CommandRow& CommandRowOf(CommandId id) {
    const auto i = static_cast<size_t>(id);
    // The assert catches a row out of place, but it vanishes when NDEBUG is defined. An id added
    // in the middle of the enum needs its row added at the same position in the table, or every
    // later id finds the wrong row.
    assert(i < kCommands.size() && kCommands[i].id == id);
    return kCommands[i];
}

// Makes one action per row, in table order, so that position in mActions equals the id's number.
// It has to run once, before Action or BindButton is used: a second run would append duplicates,
// and the size of mActions would no longer match the table, which UpdateActions and FollowFocus
// take as the sign that the actions are complete.
void TForm1::BuildActions() {
    for (const CommandRow& row : kCommands) {
        // The table holds the program's own texts; the action shows them in
        // the operator's language.
        auto* action = new QAction(tr(row.caption.toUtf8().constData()), this);
        // The window is the action's parent, so the action can be found by this name with
        // findChild, and it is destroyed along with the window.
        action->setObjectName(row.name);
        action->setShortcutVisibleInContextMenu(true);
        // When a row has several shortcuts, the first is the primary one, which a menu shows
        // beside the caption. The order inside a row therefore matters.
        action->setShortcuts(row.shortcuts);
        action->setShortcutContext(Qt::WindowShortcut);
        // This is only a starting value for rows with an enable rule, since UpdateActions works
        // theirs out again from the current state.
        action->setEnabled(row.initiallyEnabled);
        // A checkable QAction flips its own mark before it emits triggered. Handlers that read
        // isChecked, such as SnapSwitch and EnglishSwitch, depend on this and see the new value.
        action->setCheckable(row.checkable);
        // Shortcuts work while the window is active, menu or not.
        if (!row.shortcuts.isEmpty()) addAction(action);
        // The lambda keeps a copy of the id, not the loop's row. The checked flag that triggered
        // carries is dropped, because Run takes only the id.
        connect(action, &QAction::triggered, this, [this, id = row.id] { Run(id); });
        mActions.push_back(action);
    }
}

// The at() call throws std::out_of_range if the action for this id has not been built yet, so code
// that may run during construction must first compare the size of mActions with the table, as
// UpdateActions does.
QAction* TForm1::Action(CommandId id) const { return mActions.at(static_cast<size_t>(id)); }

// Makes the button a mirror of the action. State flows one way, from action to button, so a
// caption or enabled state set directly on the button is overwritten the next time the action
// changes.
void TForm1::BindButton(QAbstractButton* button, CommandId id) {
    QAction* action = Action(id);
    const auto follow = [button, action] {
        button->setEnabled(action->isEnabled());
        button->setText(action->text());
        // simplified() drops the padding at the ends and collapses inner runs of spaces, so a
        // caption of "首页  " is shown padded but announced to assistive tools as "首页".
        button->setAccessibleName(action->text().simplified());
    };
    // The changed signal reports later changes only, so the first copy has to be made by hand.
    follow();
    // The button is the connection's context object, so Qt drops the connection when the button is
    // destroyed and the lambda can't touch a dead button.
    connect(action, &QAction::changed, button, follow);
    // The click runs the command itself: the button's own enabled state is
    // what the operator sees and what lets the click through.
    connect(button, &QAbstractButton::clicked, this, [this, id] { Run(id); });
}

// Menus, shortcuts and bound buttons all arrive here. The enable rule is asked again at this
// moment instead of trusting the action's enabled state, which is only as fresh as the last
// UpdateActions. A row without a rule goes straight on to Apply.
void TForm1::Run(CommandId id) {
    const CommandRow& row = CommandRowOf(id);
    // A command that follows an enable rule does nothing while the rule is
    // off, however it is reached.
    if (row.enabled && !(this->*row.enabled)()) return;
    Apply(row.policy, [&] { (this->*row.handler)(); });
}

// Answers whether a command with this policy may go ahead. Edit is the one policy that can be
// refused here, when RefuseUnbuiltPage returns true; Plain and SavePoint both pass.
bool TForm1::BeginCommand(CommandPolicy policy) {
    switch (policy) {
    case CommandPolicy::Plain: break;
    case CommandPolicy::Edit: return !RefuseUnbuiltPage();
    case CommandPolicy::SavePoint: break;
    }
    return true;
}

// Brings the actions back in line with the state: enabled flags from the rules, check marks from
// mState and the selection, and tooltips for the restacking commands. Bound buttons follow through
// the changed signal.
void TForm1::UpdateActions() {
    // Without this return, Action would throw for an id whose action does not exist yet.
    if (mActions.size() != kCommands.size()) return;  // still being built
    // Rows without a rule are left as they are. AddPicture, for example, starts disabled, and this
    // loop never enables it.
    for (const CommandRow& row : kCommands)
        if (row.enabled) Action(row.id)->setEnabled((this->*row.enabled)());
    // The marks are set from the stored state, which overrides whatever a click did to them.
    // setChecked does not emit triggered, so no handler runs from here.
    Action(CommandId::Snap)->setChecked(mState.SnapToGuides);
    Action(CommandId::GridShow)->setChecked(mState.Grid.shown);
    Action(CommandId::GridSnap)->setChecked(mState.Grid.snap);
    Action(CommandId::GridCoarse)->setChecked(mState.Grid.spacing == GridSetting::kCoarse);
    // With no built page the selection counts as empty, so the Lock mark is cleared and the
    // restacking tooltips fall back to NoElement.
    const CanvasElement* selected = BuiltPage() ? SelectedElement(mState) : nullptr;
    Action(CommandId::Lock)->setChecked(selected && IsLocked(*selected));
    for (const auto& [id, move] : kStackCommands)
        Action(id)->setToolTip(StackingTip(BuiltPage() ? StackingLimit(*BuiltPage(), selected, move)
                                                       : StackLimit::NoElement));
}

// The reverse lookup, from a canvas control to the command that carries it. The first matching row
// wins, so a control should appear in one row only. A control with no row gives nullopt, which the
// caller has to handle.
std::optional<CommandId> TForm1::CommandOfControl(CanvasControl control) {
    for (const CommandRow& row : kCommands)
        if (row.control == control) return row.id;
    return std::nullopt;
}

// ---- Enable rules ------------------------------------------------------------------

bool TForm1::DeleteKeyEnabled() { return IsControlEnabled(CanvasControl::DeletePicture); }

// The history is the session's: a step of another page shows that page.
bool TForm1::UndoEnabled() { return mHistory.CanUndo(); }
bool TForm1::RedoEnabled() { return mHistory.CanRedo(); }

// The context is made afresh on each call, here and in the rules below, so that the answer
// reflects the page and selection of that moment.
bool TForm1::CopyEnabled() {
    auto ctx = Context();
    return commands::CanCopy(ctx);
}

// Unlike the neighbouring rules, this one also depends on mClipboard, so a change of its contents
// can change the answer while page and selection stay the same.
bool TForm1::PasteEnabled() {
    auto ctx = Context();
    return commands::CanPaste(ctx, mClipboard);
}

bool TForm1::DeleteEnabled() {
    // The kind of the selected element decides which canvas control has to be enabled. With a
    // table selected it is DeleteTable, and the state of DeletePicture does not matter. With
    // nothing selected the choice falls on DeletePicture, but the test for a selected element
    // below still makes the result false.
    const CanvasControl del = SelectedTableElement(mState) ? CanvasControl::DeleteTable : CanvasControl::DeletePicture;
    return BuiltPage() && SelectedElement(mState) && IsControlEnabled(del);
}

bool TForm1::SelectAllEnabled() {
    auto ctx = Context();
    return commands::CanSelectAll(ctx);
}

// Shared by all six align rows, so they turn on and off together.
bool TForm1::AlignEnabled() {
    auto ctx = Context();
    return commands::CanAlign(ctx);
}

bool TForm1::DistributeEnabled() {
    auto ctx = Context();
    return commands::CanDistribute(ctx);
}

bool TForm1::MatchSizeEnabled() {
    auto ctx = Context();
    return commands::CanMatchSize(ctx);
}

bool TForm1::DuplicateEnabled() {
    auto ctx = Context();
    return commands::CanDuplicate(ctx);
}

// Asks the same StackingLimit question that UpdateActions turns into a tooltip, so a disabled
// command and the reason shown for it agree. Keep the two on the same arguments.
bool TForm1::StackEnabled(StackMove move) {
    return BuiltPage() && StackingLimit(*BuiltPage(), SelectedElement(mState), move) == StackLimit::None;
}
// The table stores enable rules as member pointers without parameters, so each direction needs a
// small function of its own.
bool TForm1::StackToFrontEnabled() { return StackEnabled(StackMove::ToFront); }
bool TForm1::StackForwardEnabled() { return StackEnabled(StackMove::Forward); }
bool TForm1::StackBackwardEnabled() { return StackEnabled(StackMove::Backward); }
bool TForm1::StackToBackEnabled() { return StackEnabled(StackMove::ToBack); }

// Turns the reason a move is impossible into a text for the operator. The switch has no default,
// which lets the compiler warn when a new StackLimit value has no case.
QString TForm1::StackingTip(StackLimit limit) {
    switch (limit) {
    case StackLimit::None: break;
    case StackLimit::NoElement: return tr("先选中一张图片或一个菜品列表");
    case StackLimit::AtFront: return tr("已在最上层");
    case StackLimit::AtBack: return tr("已在最下层");
    case StackLimit::TablesAbove: return tr("菜品列表总在图片之上：图片不能移到菜品列表上面");
    case StackLimit::PicturesBelow: return tr("菜品列表总在图片之上：菜品列表不能移到图片下面");
    }
    // Reached for None. An empty tooltip makes QAction fall back to its own text, so a command
    // that can run shows its caption.
    return {};
}

// The rule does not ask whether the element is locked already; otherwise a locked element could
// not be unlocked with the same command.
bool TForm1::LockEnabled() { return BuiltPage() && SelectedElement(mState); }

namespace {

// The page itself or one of its elements: where the page's own keys act
// (the category strip on it keeps Tab for the window's focus chain).
bool PageOrElement(const TMS& page, const QWidget* w) {
    // A null widget is accepted and gives false. isAncestorOf does not count a widget as its own
    // ancestor, hence the separate comparison with the page. It also rules out a canvas element
    // that sits on another page.
    return w && (w == &page || (qobject_cast<const CanvasElement*>(w) && page.isAncestorOf(w)));
}

} // namespace

// The rule behind the arrow keys and Tab. These are window-wide shortcuts, so if they stayed
// enabled while a text field had the focus, they would take the keys the field needs. focusWidget
// is null when no widget of the application has the focus, and the rule is then false.
bool TForm1::PageKeysEnabled() {
    const TMS* page = BuiltPage();
    return page && PageOrElement(*page, QApplication::focusWidget());
}

// Takes the old and the new focus widget, the same pair that QApplication::focusChanged sends. The
// new one may be null, which turns the page's keys off.
void TForm1::FollowFocus(QWidget*, QWidget* now) {
    // Only the page's keys: the focus also moves while elements are being
    // destroyed, when the other rules must not look at them.
    if (mActions.size() != kCommands.size()) return;
    const TMS* page = BuiltPage();
    const bool onPage = page && PageOrElement(*page, now);
    // Rows are picked by comparing the rule pointer, so a new command with PageKeysEnabled as its
    // rule is covered without a change here.
    for (const CommandRow& row : kCommands)
        if (row.enabled == &TForm1::PageKeysEnabled) Action(row.id)->setEnabled(onPage);
}

// ---- Handlers of the window's own commands --------------------------------------

void TForm1::Restack(StackMove move) {
    auto ctx = Context();
    commands::RestackCommand(ctx, move);
}
void TForm1::StackToFront() { Restack(StackMove::ToFront); }
void TForm1::StackForward() { Restack(StackMove::Forward); }
void TForm1::StackBackward() { Restack(StackMove::Backward); }
void TForm1::StackToBack() { Restack(StackMove::ToBack); }

void TForm1::EditDuplicate() {
    auto ctx = Context();
    commands::DuplicateCommand(ctx);
}

void TForm1::LockSwitch() {
    // Flips the element's own lock, not the action's check mark; UpdateActions later sets the mark
    // from the element. The null test covers a call with nothing selected.
    if (CanvasElement* e = SelectedElement(mState)) SetLocked(*e, !IsLocked(*e));
}

// The step is in pixels, with x growing to the right and y growing downwards, so NudgeUp passes
// {0, -1}.
void TForm1::NudgeBy(QPoint step) {
    auto ctx = Context();
    commands::NudgeByCommand(ctx, step);
}
void TForm1::NudgeLeft() { NudgeBy({-1, 0}); }
void TForm1::NudgeRight() { NudgeBy({1, 0}); }
void TForm1::NudgeUp() { NudgeBy({0, -1}); }
void TForm1::NudgeDown() { NudgeBy({0, 1}); }
// The captions of the four far nudges state a distance of 10 pixels as plain text, so kFarNudge
// and those captions have to be changed together.
void TForm1::NudgeLeftFar() { NudgeBy({-kFarNudge, 0}); }
void TForm1::NudgeRightFar() { NudgeBy({kFarNudge, 0}); }
void TForm1::NudgeUpFar() { NudgeBy({0, -kFarNudge}); }
void TForm1::NudgeDownFar() { NudgeBy({0, kFarNudge}); }

// Moves the selection to the next or previous element in stacking order. When there is none left
// in that direction, it clears the selection and hands the focus to a control outside the page's
// elements.
void TForm1::StepElement(bool forward) {
    TMS* page = BuiltPage();
    if (!page) return;
    if (CanvasElement* next = NextInStack(*page, SelectedElement(mState), forward)) {
        // The element gets the keyboard focus as well as the selection. PageKeysEnabled looks at
        // the focus, so the next Tab or arrow key still reaches the page.
        next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        next->Select();
        return;
    }
    // Past the last element the keyboard leaves the page for the window's
    // other controls, as Tab does everywhere else.
    ClearSelection(mState, *this);
    QWidget* w = page;
    // The focus chain is a ring, so the walk ends back at the page at the latest. It skips the
    // page's elements and whatever is hidden, disabled or not reachable by Tab. For a chain of
    // page, element, hidden button, visible button, a forward step lands on the visible button. A
    // ClickFocus widget is skipped because its policy lacks the TabFocus bit, while StrongFocus
    // includes it.
    do {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != page &&
             (PageOrElement(*page, w) || !(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled()));
    // Coming back to the page means that no other widget qualified, and the focus is then left
    // where it is.
    if (w != page) w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}
void TForm1::NextElement() { StepElement(true); }
void TForm1::PreviousElement() { StepElement(false); }

// Edits a copy and hands the whole setting to SetGrid, so the stored grid is replaced in one step.
// The background is repainted only if a page is built; without one the setting still changes.
void TForm1::ChangeGrid(const std::function<void(GridSetting&)>& change) {
    GridSetting grid = mState.Grid;
    change(grid);
    SetGrid(mState, grid);
    if (TMS* page = BuiltPage()) page->Background->update();
}
// The grid switches flip the value in mState and ignore the action's check mark, which
// UpdateActions sets from mState. SnapSwitch works the other way round and reads the mark.
void TForm1::GridShowSwitch() { ChangeGrid([](GridSetting& g) { g.shown = !g.shown; }); }
void TForm1::GridSnapSwitch() { ChangeGrid([](GridSetting& g) { g.snap = !g.snap; }); }
void TForm1::GridSpacingSwitch() {
    ChangeGrid([](GridSetting& g) {
        // A spacing other than kCoarse becomes kCoarse, so two calls in a row lead back to the
        // start only from kCoarse or kFine.
        g.spacing = g.spacing == GridSetting::kCoarse ? GridSetting::kFine : GridSetting::kCoarse;
    });
}

void TForm1::ShowKeyList() {
    // The dialog lives on the stack and is gone when this function returns, so it must not be used
    // after ExecDialog.
    KeyListDialog dialog(*this, this);
    mPrompt->ExecDialog(dialog);
}

// Relies on the action having flipped its mark before the handler runs. Calling Run for this
// command without triggering the action leaves the mark alone, so the value it already shows is
// simply stored again.
void TForm1::SnapSwitch() { SetSnapToGuides(mState, Action(CommandId::Snap)->isChecked()); }
void TForm1::ZoomIn() { Zoom->ZoomIn(); }
void TForm1::ZoomOut() { Zoom->ZoomOut(); }
void TForm1::ZoomReset() { Zoom->SetScale(1.0); }

// ---- Multi-selection, align and distribute -----------------------------------------

void TForm1::EditSelectAll() {
    auto ctx = Context();
    commands::SelectAllCommand(ctx);
}

void TForm1::AlignTo(AlignEdge edge) {
    auto ctx = Context();
    commands::AlignCommand(ctx, edge);
}
void TForm1::AlignLeft() { AlignTo(AlignEdge::Left); }
void TForm1::AlignCentre() { AlignTo(AlignEdge::Centre); }
void TForm1::AlignRight() { AlignTo(AlignEdge::Right); }
void TForm1::AlignTop() { AlignTo(AlignEdge::Top); }
void TForm1::AlignMiddle() { AlignTo(AlignEdge::Middle); }
void TForm1::AlignBottom() { AlignTo(AlignEdge::Bottom); }

// The flag passed to DistributeCommand selects the direction: true spreads the elements
// horizontally, false vertically.
void TForm1::DistributeHorizontally() {
    auto ctx = Context();
    commands::DistributeCommand(ctx, true);
}

void TForm1::DistributeVertically() {
    auto ctx = Context();
    commands::DistributeCommand(ctx, false);
}

// Here the flag selects the dimension: true matches widths, false matches heights.
void TForm1::SameWidth() {
    auto ctx = Context();
    commands::SameSizeCommand(ctx, true);
}

void TForm1::SameHeight() {
    auto ctx = Context();
    commands::SameSizeCommand(ctx, false);
}

// A typed figure carries two arguments, which the table's parameterless handlers can't take, so it
// does not go through Run. It calls Apply itself with the Edit policy and so gets the same
// handling as the editing rows, but no enable rule is asked.
void TForm1::TypeFigure(commands::Figure figure, int value) {
    auto ctx = Context();
    Apply(CommandPolicy::Edit, [&] { commands::SetFigureCommand(ctx, figure, value); });
}

// The texts are chosen once at start: the switch takes effect then.
void TForm1::EnglishSwitch() {
    // The mark has already flipped when this runs, so a mark that is now on saves English and one
    // that is now off saves Chinese. The message that follows still appears in the language chosen
    // at start.
    SaveLanguageSetting(Action(CommandId::English)->isChecked() ? Language::English : Language::Chinese);
    mPrompt->ShowMessage(tr("界面语言将在编辑器重新启动后更改。"));
}

} // namespace qv
