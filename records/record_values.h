#pragma once

#include <string_view>

// The values of the record files that have a meaning of their own: the kind
// letters and the fixed ids.
namespace qv::records {

// The kind letters of records and elements. Kinds stay the text their
// record holds, so that a letter not named here is kept and written back.
namespace element_kind {
inline constexpr std::string_view Background = "B";  // a page's background picture
inline constexpr std::string_view Link = "T";        // a home picture opening a level
inline constexpr std::string_view Common = "C";      // a picture on every page of its mode
inline constexpr std::string_view Dish = "V";        // an ordering page's (dish) picture
inline constexpr std::string_view Table = "G";       // a dish table
} // namespace element_kind

// Home ids (process.txt).
inline constexpr std::string_view kRootLevel = "00001";   // the level home mode opens with
inline constexpr std::string_view kNoBackLink = "00000";  // the back link of root-level elements and backgrounds
inline constexpr std::string_view kAdminEntry = "10000";  // the administrator entry on the root level
inline constexpr std::string_view kAdminEntryPicture = "enter.png";
// The root-level picture that enters ordering mode instead of opening a level.
inline constexpr std::string_view kOrderingEntry = "20000";

// The ordering screen (layout.txt): the screen id of its records, and the
// element id of every record but the common pictures'.
inline constexpr std::string_view kOrderingScreen = "002";

} // namespace qv::records
