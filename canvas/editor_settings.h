#pragma once

namespace qv {

// Where the editor keeps its own settings (snapping, grid, language): one
// QSettings file for the user, never the device's record files.
inline constexpr const char* kSettingsOrganisation = "QVEdit";
inline constexpr const char* kSettingsApplication = "QVEdit";

} // namespace qv
