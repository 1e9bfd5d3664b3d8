#pragma once

#include "canvas/tms.h"
#include "platform/desktop/prompt.h"

#include <QString>

namespace qv::commands {

// The room a page has for one more element, as the commands that add or
// paste one ask it: TMS::kSlotCount pictures and as many tables, and one
// message each for a page that holds them all.

inline void ShowPicturesFull(Prompt& prompt) { prompt.ShowMessage(QStringLiteral("超过最大图片数量!")); }
inline void ShowTablesFull(Prompt& prompt) { prompt.ShowMessage(QStringLiteral("超过最大菜品列表数量!")); }

// Whether the page has a free picture (table) slot; the message when not.
inline bool RoomForPicture(const TMS& page, Prompt& prompt) {
    if (page.PictureLast + 1 < TMS::kSlotCount) return true;
    ShowPicturesFull(prompt);
    return false;
}
inline bool RoomForTable(const TMS& page, Prompt& prompt) {
    if (page.TableLast + 1 < TMS::kSlotCount) return true;
    ShowTablesFull(prompt);
    return false;
}

} // namespace qv::commands
