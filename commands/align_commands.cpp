// The commands of a multi-selection: select-all, delete, the group drag as
// one step, typed figures, align, distribute and same size.
#include "commands/editing_commands.h"

#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"
#include "commands/edit_history.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

namespace qv::commands {

namespace {

// Changes a multi-selection on the shown page. Align, distribute, same size and typed figures
// share one path: MovableSelection filters the selection, BoundsOf copies the rectangles, new
// rectangles are worked out, and PlaceAll writes them back by position. Delete walks the selection
// itself, and a group drag brings its own list of moves. StepRecorder takes the page's state when
// it is made and again when it is destroyed, so each command makes it before the change to be
// recorded and lets it outlive that change.
QString StepText(const char* text) { return QCoreApplication::translate("qv::commands", text); }

bool OnShownPage(const CommandContext& ctx, const CanvasElement& e) { return ctx.page && &e.Page() == ctx.page; }

// The selected elements align and distribute may move.
std::vector<CanvasElement*> MovableSelection(const CommandContext& ctx) {
    std::vector<CanvasElement*> out;
    // An unbuilt page gives an empty list, which the callers treat as nothing to do. A non-empty
    // result therefore also guarantees that ctx.page is set, as PlaceAll needs.
    if (!ctx.page || !ctx.page->Built) return out;
    for (CanvasElement* e : SelectedElements(ctx.state))
        if (OnShownPage(ctx, *e) && Movable(*e)) out.push_back(e);
    return out;
}

// Entry i belongs to elements[i]. The rectangles are copies, so they keep the old places while the
// elements move.
std::vector<QRect> BoundsOf(const std::vector<CanvasElement*>& elements) {
    std::vector<QRect> out;
    out.reserve(elements.size());
    for (const CanvasElement* e : elements) out.push_back(e->Bounds());
    return out;
}

// Each element to its new bounds, or where the page keeps it when written:
// a pixel lower, so that a place on the screen's top edge stays on the
// screen. The status strip follows.
void PlaceAll(CommandContext& ctx, const std::vector<CanvasElement*>& elements, const std::vector<QRect>& bounds) {
    // Pairs the two lists by index without a check: bounds needs an entry for each element, in the
    // same order.
    for (size_t i = 0; i < elements.size(); ++i)
        elements[i]->SetBounds(PlaceKeptWhenWritten(*ctx.page, bounds[i], 1));
    ShowSelectionFigures(ctx.state, ctx.host);
}

} // namespace

bool CanSelectAll(const CommandContext& ctx) {
    return ctx.page && ctx.page->Built && !PickableElements(*ctx.page).empty();
}

void SelectAllCommand(CommandContext& ctx) {
    if (!CanSelectAll(ctx)) return;
    SelectElements(ctx.state, ctx.host, PickableElements(*ctx.page));
}

void DeleteSelectionCommand(CommandContext& ctx) {
    const std::vector<CanvasElement*> all = SelectedElements(ctx.state);
    if (!ctx.page || all.empty()) return;
    // One recorder around the loop makes all deletions a single undo step; a StepRecorder made
    // while this one records does nothing.
    StepRecorder step(ctx, StepText(QT_TRANSLATE_NOOP("qv::commands", "删除")));
    // Deleting may destroy elements that the raw pointers still name. A QPointer turns null then,
    // and the loop skips it.
    std::vector<QPointer<CanvasElement>> held(all.begin(), all.end());
    for (const QPointer<CanvasElement>& e : held) {
        if (!e || e->Removed != 0 || !OnShownPage(ctx, *e)) continue;
        // Selected alone, each is deleted as its own command deletes it.
        e->Select();
        if (qobject_cast<TB*>(e.data())) {
            if (ctx.host.IsControlEnabled(CanvasControl::DeleteTable)) DeleteTableCommand(ctx);
        } else if (ctx.host.IsControlEnabled(CanvasControl::DeletePicture)) {
            DeletePictureCommand(ctx);
        }
    }
    // An element whose delete control is disabled stays on the page, but it too ends up
    // unselected.
    ClearSelection(ctx.state, ctx.host);
}

void RecordGroupDrag(CommandContext& ctx, const std::vector<ElementMove>& moves) {
    // Put back where the drag began, then moved again inside one step.
    for (const ElementMove& m : moves) m.element->SetBounds(m.before);
    // The recorder reads the page's earlier state here, so the elements must already be back at
    // m.before. Made before that, it would see the drag's end on both sides, and the moves would
    // not be recorded.
    StepRecorder step(ctx, StepText(QT_TRANSLATE_NOOP("qv::commands", "移动")));
    for (const ElementMove& m : moves) m.element->SetBounds(m.after);
    ShowSelectionFigures(ctx.state, ctx.host);
}

bool SetFigureCommand(CommandContext& ctx, Figure figure, int value) {
    const std::vector<CanvasElement*> elements = MovableSelection(ctx);
    if (elements.empty()) return false;
    // The record columns hold four digits.
    value = std::clamp(value, 0, 9999);
    std::vector<QRect> bounds = BoundsOf(elements);
    for (QRect& b : bounds) {
        // Moving an edge keeps the size, and setting a size keeps the top-left corner: x 40 and
        // width 100 with a typed width of 60 stays at x 40.
        switch (figure) {
        case Figure::X: b.moveLeft(value); break;
        case Figure::Y: b.moveTop(value); break;
        case Figure::Width: b.setWidth(value); break;
        case Figure::Height: b.setHeight(value); break;
        }
    }
    const std::vector<QRect> before = BoundsOf(elements);
    {
        StepRecorder step(ctx, StepText(QT_TRANSLATE_NOOP("qv::commands", "输入数值")));
        PlaceAll(ctx, elements, bounds);
    }
    // Compares where the elements really ended, as PlaceAll may adjust the places asked for.
    // Typing the figure an element already has gives false.
    return BoundsOf(elements) != before;
}

bool CanAlign(const CommandContext& ctx) { return !MovableSelection(ctx).empty(); }

void AlignCommand(CommandContext& ctx, AlignEdge edge) {
    const std::vector<CanvasElement*> elements = MovableSelection(ctx);
    if (elements.empty()) return;
    const std::vector<QRect> bounds = BoundsOf(elements);
    // A lone element would already be aligned with its own bounds, so it is aligned to the device
    // screen instead.
    const QRect reference = elements.size() == 1 ? DeviceScreenOnPage() : UnitedBounds(elements);
    StepRecorder step(ctx, StepText(QT_TRANSLATE_NOOP("qv::commands", "对齐")));
    PlaceAll(ctx, elements, AlignedBounds(bounds, edge, reference));
}

bool CanDistribute(const CommandContext& ctx) { return MovableSelection(ctx).size() >= 3; }

void DistributeCommand(CommandContext& ctx, bool horizontal) {
    const std::vector<CanvasElement*> elements = MovableSelection(ctx);
    // The same floor as in CanDistribute, so a call without that check changes nothing.
    if (elements.size() < 3) return;
    StepRecorder step(ctx, StepText(QT_TRANSLATE_NOOP("qv::commands", "等距分布")));
    PlaceAll(ctx, elements, DistributedBounds(BoundsOf(elements), horizontal));
}

bool CanMatchSize(const CommandContext& ctx) { return MovableSelection(ctx).size() >= 2; }

void SameSizeCommand(CommandContext& ctx, bool width) {
    const std::vector<CanvasElement*> elements = MovableSelection(ctx);
    // The primary is taken from the selection, not from the filtered list, so one that may not be
    // moved still sets the size for the others.
    CanvasElement* primary = SelectedElement(ctx.state);
    if (elements.size() < 2 || !primary) return;
    const int size = width ? primary->Bounds().width() : primary->Bounds().height();
    StepRecorder step(ctx, width ? StepText(QT_TRANSLATE_NOOP("qv::commands", "相同宽度"))
                                 : StepText(QT_TRANSLATE_NOOP("qv::commands", "相同高度")));
    PlaceAll(ctx, elements, SameSizeBounds(BoundsOf(elements), width, size));
}

} // namespace qv::commands
