#pragma once

#include <string_view>

namespace qv {

// The editing mode. The state keeps it as the name of the mode's record
// file (CurrentRecordFile); EditorState::Mode() reads it from there.
enum class EditorMode { None, Home, Ordering };

// What the operator selected last (SelectedKind); the hot keys move it.
enum class SelectionKind { Nothing = 0, Picture = 1, Table = 2 };

// A picture element's thumbnail flag (ShowState): home pictures have none;
// a dish picture's thumbnail is shown, or not (its record name ends in "N").
enum class ThumbState { None = 0, Shown = 10, Hidden = 11 };

// The kind letters of records and elements. Kinds stay the text their
// record holds, so that a letter not named here is kept and written back.
namespace element_kind {
inline constexpr std::string_view Background = "B";  // a page's background picture
inline constexpr std::string_view Link = "T";        // a home picture opening a level
inline constexpr std::string_view Common = "C";      // a picture on every page of its mode
inline constexpr std::string_view Dish = "V";        // an ordering page's (dish) picture
inline constexpr std::string_view Table = "G";       // a dish table
} // namespace element_kind

// The level home mode opens with.
inline constexpr std::string_view kRootLevel = "00001";

} // namespace qv
