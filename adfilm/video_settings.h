#pragma once

#include "platform/workspace.h"

#include <optional>
#include <string>
#include <string_view>

// The menu device's ad-film settings, "TXT\video.txt": four lines of GBK text
// (enabled "1"/"0", film file name, delay amount, delay unit "时"/"分"/"秒").
namespace qv::adfilm {

inline constexpr std::string_view kVideoFile = "TXT\\video.txt";

// The lines a settings file holds, as GBK bytes; a line the file does not
// reach is nullopt. Lines beyond the fourth are not kept.
struct StoredVideoSettings {
    std::optional<std::string> Enabled, FileName, Delay, Unit;
    friend bool operator==(const StoredVideoSettings&, const StoredVideoSettings&) = default;
};

// The four values the editor writes (GBK bytes).
struct VideoSettings {
    bool Enabled = false;
    std::string FileName, Delay, Unit;
};

// nullopt when the file does not exist; EFOpenError when it exists but cannot
// be read.
std::optional<StoredVideoSettings> ReadVideoSettings(const Workspace& workspace);

// The four lines each ended by CR LF, written atomically (the old file stays
// whole on failure); EInOutError when TXT cannot be written.
void WriteVideoSettings(const Workspace& workspace, const VideoSettings& settings);

// The bytes WriteVideoSettings writes.
std::string FormatVideoSettings(const VideoSettings& settings);

// Creates an empty settings file when none exists. Returns true when the file
// was missing (whether or not it could be created), false when it existed.
bool CreateVideoSettingsIfMissing(const Workspace& workspace);

} // namespace qv::adfilm
