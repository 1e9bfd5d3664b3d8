/*
 * Reads, writes and creates the four-line ad-film settings file of a workspace. Reading and
 * creating first ask Find whether the file exists, while writing goes straight to the path from
 * Resolve. Values pass through as bytes with no conversion, so callers must supply GBK.
 */
#include "adfilm/video_settings.h"

#include "platform/errors.h"
#include "platform/textfile.h"


namespace qv::adfilm {

std::optional<StoredVideoSettings> ReadVideoSettings(const Workspace& workspace) {
    auto path = workspace.Find(kVideoFile);
    if (!path) return std::nullopt;
    std::vector<std::string> lines = SplitLines(ReadWorkspaceFile(workspace, *path));
    StoredVideoSettings out;
    std::optional<std::string>* fields[] = {&out.Enabled, &out.FileName, &out.Delay, &out.Unit};
    // A file of two lines fills Enabled and FileName and leaves Delay and Unit nullopt.
    for (size_t i = 0; i < 4 && i < lines.size(); ++i) *fields[i] = std::move(lines[i]);
    return out;
}

std::string FormatVideoSettings(const VideoSettings& settings) {
    return JoinLinesCrlf({settings.Enabled ? "1" : "0", settings.FileName, settings.Delay, settings.Unit});
}

void WriteVideoSettings(const Workspace& workspace, const VideoSettings& settings) {
    WriteWorkspaceFile(workspace, workspace.Resolve(kVideoFile), FormatVideoSettings(settings));
}

bool CreateVideoSettingsIfMissing(const Workspace& workspace) {
    if (workspace.Find(kVideoFile)) return false;
    CreateEmptyFileIfMissing(workspace.Resolve(kVideoFile));
    return true;
}

} // namespace qv::adfilm
