// libFuzzer target: the ad-film settings file TXT\video.txt. The reader keeps
// the file's first four lines, each whole and in order; values written and
// read again are the same bytes.
#include "adfilm/video_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/textfile.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

using namespace qv::adfilm;
using qv::fuzz::Guarded;

namespace {

// One workspace serves every input: the static is made on the first call, and each input writes
// video.txt anew before anything reads it.
const qv::fuzz::ScratchWorkspace& Scratch() {
    static qv::fuzz::ScratchWorkspace scratch;
    return scratch;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto& scratch = Scratch();
    scratch.Write("TXT/video.txt", text);

    std::optional<StoredVideoSettings> stored;
    QV_FUZZ_CHECK(Guarded([&] { stored = ReadVideoSettings(scratch.workspace()); }));
    QV_FUZZ_CHECK(stored.has_value());

    std::vector<std::string> lines = qv::SplitLines(text);
    const std::optional<std::string>* fields[] = {&stored->Enabled, &stored->FileName, &stored->Delay, &stored->Unit};
    for (size_t i = 0; i < 4; ++i) {
        // A field is set exactly when the file has its line: with two lines, Enabled and FileName
        // hold values, Delay and Unit none. An empty line still gives a value, the empty string.
        QV_FUZZ_CHECK(fields[i]->has_value() == (i < lines.size()));
        if (*fields[i]) {
            QV_FUZZ_CHECK(**fields[i] == lines[i]);
            QV_FUZZ_CHECK((*fields[i])->find_first_of("\r\n") == std::string::npos);
        }
    }

    VideoSettings settings;
    // Only the exact text "1" turns the flag on; "01" or a lacking line leaves it off.
    settings.Enabled = stored->Enabled == std::optional<std::string>("1");
    settings.FileName = stored->FileName.value_or("");
    settings.Delay = stored->Delay.value_or("");
    settings.Unit = stored->Unit.value_or("");
    QV_FUZZ_CHECK(Guarded([&] { WriteVideoSettings(scratch.workspace(), settings); }));
    std::optional<StoredVideoSettings> again;
    QV_FUZZ_CHECK(Guarded([&] { again = ReadVideoSettings(scratch.workspace()); }));
    // The flag comes back as "1" or "0", not as the input had it: a first line "yes" is written as
    // "0". An optional without a value never equals a string, so a lost line fails here too.
    QV_FUZZ_CHECK(again && again->Enabled == std::optional<std::string>(settings.Enabled ? "1" : "0"));
    QV_FUZZ_CHECK(again->FileName == settings.FileName && again->Delay == settings.Delay &&
                  again->Unit == settings.Unit);
    return 0;
}
