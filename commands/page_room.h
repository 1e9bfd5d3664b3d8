#pragma once

#include "canvas/canvas_element.h"
#include "canvas/canvas_state.h"
#include "canvas/editor_values.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/written_page.h"
#include "commands/texts.h"
#include "platform/desktop/prompt.h"

#include <QString>

#include <string>
#include <utility>

namespace qv::commands {

// The room a page has for one more element, as the commands that add, paste
// or drop one ask it: TMS::kSlotCount pictures and as many tables, and one
// message each for a page that holds them all; and how the new element is
// put on the page.

inline void ShowPicturesFull(Prompt& prompt) { prompt.ShowMessage(Texts::tr("超过最大图片数量!")); }
inline void ShowTablesFull(Prompt& prompt) { prompt.ShowMessage(Texts::tr("超过最大菜品列表数量!")); }

// Whether the page has a free picture (table) slot; the message when not.
inline bool RoomForPicture(const TMS& page, Prompt& prompt) {
    if (page.Pictures.Last + 1 < TMS::kSlotCount) return true;
    ShowPicturesFull(prompt);
    return false;
}
inline bool RoomForTable(const TMS& page, Prompt& prompt) {
    if (page.Tables.Last + 1 < TMS::kSlotCount) return true;
    ShowTablesFull(prompt);
    return false;
}

// The record of a picture a command adds or pastes, with its new element id:
// a dish picture on an ordering page, a link at home, each under the level
// shown (its file name comes with the picture).
inline Element NewPictureRecord(const CanvasState& state, std::string elementId, ThumbState thumb) {
    Element record;
    record.kind = state.Mode() == EditorMode::Ordering ? element_kind::Dish : element_kind::Link;
    record.elementId = std::move(elementId);
    record.backLink = state.ParentScreenId;
    record.thumb = thumb;
    return record;
}

// An element just added, pasted or dropped, once it has its bounds: shown,
// stacked where its record will stand once the page is written, selected as
// a click selects it and given the keyboard focus, so that its handles show
// where it went.
inline void ShowNewElement(CanvasElement& element) {
    element.show();
    StackAsWritten(element.Page());
    element.setFocus(Qt::OtherFocusReason);
    element.Select();
}

// A new table at `bounds` (or the nearest place its record keeps). Its
// first layout looks its dishes up: a failure there (a price that is not a
// number) reaches the reporter, and the table stays, shown as new, with its
// placeholder rows.
inline void PlaceNewTable(TB& table, const QRect& bounds) {
    table.show();
    try {
        table.SetBounds(PlaceKeptWhenWritten(table.Page(), bounds));
    } catch (...) {
        ShowNewElement(table);
        throw;
    }
    ShowNewElement(table);
}

} // namespace qv::commands
