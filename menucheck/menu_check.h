#pragma once

#include "canvas/document/location.h"
#include "canvas/document/page.h"
#include "platform/workspace.h"
#include "records/record_grammar.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The menu check: the whole workspace read at once (both record files, the
// catalogue and TP) and every problem the device would show or hide listed
// by the page it stands on. Plain C++; what only the user interface can tell
// (whether a picture decodes, how wide a caption is drawn) comes through
// MenuCheckProbe.
namespace qv::menucheck {

// The device's screen, in page coordinates (the category band included).
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// Pictures past this many bytes are listed. A screen-sized photo is some
// 120 KB as a JPEG of quality 75 and 680 KB even at quality 100, but 1.5 MB
// as a PNG (and twice as slow to decode): past this size a picture is a
// photo in the wrong format or larger than the screen. The ordering mode
// refuses to start with one, too.
inline constexpr std::uintmax_t kMaxPictureBytes = 1048576;

enum class Problem {
    PictureMissing,      // a record names a picture TP does not hold
    PictureUndecodable,  // TP holds it, but it is no picture the device can show
    PictureTooLarge,     // more pixels than the screen (wider or higher)
    PictureTooHeavy,     // more bytes than kMaxPictureBytes
    DishGone,            // a dish picture's or a table row's dish is not in the catalogue
    PriceNotNumber,      // its price is not a number
    OffScreen,           // the element reaches past the screen's edges
    Hidden,              // elements above it cover it whole
    CaptionTooWide,      // a dish caption or table row wider than its element
    RecordUnreadable,    // a geometry field that is not a number
    DishNotPlaced,       // a dish of the catalogue on no ordering page
    LevelNotOpened,      // a home level no picture leads to
    PictureUnused,       // a picture in TP that no record names
};

// What can be put right without asking the operator anything.
enum class Repair {
    None,
    ScalePictureDown,     // the picture file scaled to fit the screen
    RemoveRecord,         // the element (or background) taken off its page
    MoveOntoScreen,       // the element moved back inside the screen
    RemoveUnusedPicture,  // the file removed from TP (the version history keeps it)
};

struct Finding {
    Problem problem;
    // The page it stands on; none: the workspace as a whole.
    std::optional<Location> at;
    // The element on that page (its row and index as the page reads); none:
    // the page's background, or no element.
    std::optional<SlotKind> row;
    size_t index = 0;
    std::string record;   // the record line (GBK), empty for workspace findings
    std::string subject;  // GBK: the picture's name, the dish id or the level id
    records::Bounds bounds;  // the element's, on the page
    int pictureWidth = 0, pictureHeight = 0;
    std::uintmax_t pictureBytes = 0;
    std::filesystem::path picturePath;  // the file in TP, when there is one
    Repair repair = Repair::None;
};

// A picture file as the user interface reads it.
struct PictureFacts {
    bool decodable = false;
    int width = 0, height = 0;
};

// What the check needs of the user interface. Both calls are made from the
// check's worker threads, at once.
class MenuCheckProbe {
public:
    virtual ~MenuCheckProbe() = default;
    virtual PictureFacts Picture(const std::filesystem::path& path) const = 0;
    // The width in pixels of a caption (GBK) in the caption font.
    virtual int TextWidth(std::string_view gbk) const = 0;
};

// Shared between the check and whoever watches it: the steps done of the
// steps to do, and a cancel that the check sees between any two steps.
class CheckProgress {
public:
    void Cancel() { mCancelled = true; }
    bool Cancelled() const { return mCancelled; }
    int Done() const { return mDone; }
    int Total() const { return mTotal; }

    void SetTotal(int total) { mTotal = total; }
    void Step(int steps = 1) { mDone += steps; }

private:
    std::atomic<bool> mCancelled{false};
    std::atomic<int> mDone{0}, mTotal{0};
};

struct CheckReport {
    std::vector<Finding> findings;  // home levels first, then ordering pages, then the workspace's
    bool cancelled = false;
};

// Record files as the editor holds them now (by name: "layout.txt"), read
// in place of the files' own bytes: a page being edited is checked as its
// save would leave it.
using HeldRecords = std::map<std::string, std::string>;

// Checks the workspace; `progress` may be null. A missing record or
// catalogue file counts as an empty one: the check lists, it does not stop.
CheckReport CheckMenu(const Workspace& workspace, const MenuCheckProbe& probe, CheckProgress* progress = nullptr,
                      std::string_view appVersion = "V2.2", const HeldRecords& held = {});

// Where an element moved back onto the screen lands: the nearest place
// inside it (the left or top edge for one larger than the screen).
records::Bounds OntoScreen(const records::Bounds& b);

// The pictures every workspace is expected to hold, used or not.
bool IsDefaultPicture(std::string_view fileNameGbk);

} // namespace qv::menucheck
