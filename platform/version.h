#pragma once

namespace qv {

// The editor's version: shown in the window caption, on the logo button and in
// the about dialog; the dish file's column layout depends on it.
inline constexpr const char* kAppVersion = "V2.2";

} // namespace qv
