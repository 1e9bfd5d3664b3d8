#pragma once

#include "canvas/document/location.h"
#include "records/record_grammar.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// A picture element's thumbnail flag: home pictures have none; a dish
// picture's thumbnail is shown, or not (its record name ends in "N").
enum class ThumbState { None = 0, Shown = 10, Hidden = 11 };

// The two slot rows of a page: pictures and dish tables.
enum class SlotKind { Picture = 0, Table = 1 };
inline constexpr std::array<SlotKind, 2> kSlotKinds{SlotKind::Picture, SlotKind::Table};

// The row an element of this record kind stands in.
SlotKind SlotKindOf(std::string_view kind);

// The dish a picture of this name shows: the name without its extension, as
// a dish's picture is stored under its id.
std::string DishCodeOf(const std::string& fileName);

// A picture or a dish table of a page, as its record holds it. Text is GBK.
struct Element {
    std::string kind;       // the record's letter: "T", "C", "V", "G" or any other
    std::string elementId;
    std::string backLink;   // home pictures
    records::Bounds bounds; // on the editor's page (top = stored Y + 61)
    // Pictures: the picture's name as the record gives it (without the
    // no-thumbnail flag); the writers take the part after the last separator.
    std::string fileName;
    ThumbState thumb = ThumbState::None;
    std::vector<std::string> dishIds;  // tables: every id, 5 bytes each

    friend bool operator==(const Element&, const Element&) = default;
};

// A page of a record file apart from its elements: where it stands, its
// background record and the records it keeps as they are.
struct PageFrame {
    Location at;
    // The background picture's name as the record gives it; none: no
    // background record.
    std::optional<std::string> background;

    // Records that found no free slot: written back unchanged after the
    // page's own, so that they are not lost.
    std::vector<std::string> surplus;
    // The record lines the page was read from (its elements' and the
    // surplus ones), in file order. A save deletes them too, so that a record
    // the page's prefixes do not reach (an unusual kind or element id) is
    // replaced, never written once more beside itself.
    std::vector<std::string> sources;

    friend bool operator==(const PageFrame&, const PageFrame&) = default;
};

// One page of a record file: its frame, and its pictures and tables in slot
// order. A plain value: the canvas draws it, the editing commands change it,
// the writers put it back.
struct Page : PageFrame {
    // Each row holds at most this many elements.
    static constexpr size_t kSlotCount = 21;

    std::array<std::vector<Element>, 2> rows;  // indexed by SlotKind

    std::vector<Element>& Row(SlotKind kind) { return rows[static_cast<size_t>(kind)]; }
    const std::vector<Element>& Row(SlotKind kind) const { return rows[static_cast<size_t>(kind)]; }
    const std::vector<Element>& Pictures() const { return Row(SlotKind::Picture); }
    const std::vector<Element>& Tables() const { return Row(SlotKind::Table); }

    friend bool operator==(const Page&, const Page&) = default;
};

// The editing operations on a page. Their names and meanings stay as they
// are: the commands build on them.
// Adds the element at the end of the row; false when the row is full.
bool AddElement(Page& page, SlotKind row, Element element);
// Removes element `index` of the row (later ones move up).
void DeleteElement(Page& page, SlotKind row, size_t index);
// Puts element `index` of the row at `bounds`.
void MoveElement(Page& page, SlotKind row, size_t index, const records::Bounds& bounds);
// The background record's picture name; none: the page has no background.
void SetBackground(Page& page, std::optional<std::string> fileName);

} // namespace qv
