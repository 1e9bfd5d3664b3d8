/*
 * Lists the screens an export draws, from the record files and the catalogue. The home records
 * become a graph of levels walked from the root. The ordering records give only each category's
 * highest page, while the catalogue decides which categories appear and in what order. Both record
 * files are read through LinesOf, so lines handed in by the caller replace those on disk.
 */
#include "export/menu_screens.h"

#include "catalogue/QVMem.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <algorithm>
#include <charconv>
#include <unordered_map>
#include <unordered_set>

namespace qv {

namespace {

using records::element_kind::Common;
using records::element_kind::Link;

// The levels a picture of each level opens, in record order.
std::unordered_map<std::string, std::vector<std::string>> LevelLinks(const std::vector<std::string>& lines) {
    std::unordered_map<std::string, std::vector<std::string>> links;
    for (const std::string& line : lines) {
        if (records::IsBlankLine(line)) continue;
        const records::HomeRecord r = records::CutHomeLine(line);
        if (r.Kind != Link || r.ElementId.empty() || r.ElementId == records::kOrderingEntry) continue;
        // The administrator entry leads to the device's own settings, not to a level.
        if (r.ScreenId == records::kRootLevel && LastPathPartGbk(r.FileName) == records::kAdminEntryPicture)
            continue;
        links[r.ScreenId].push_back(r.ElementId);
    }
    return links;
}

std::vector<std::string> HomeLevels(const std::vector<std::string>& lines) {
    const auto links = LevelLinks(lines);
    std::vector<std::string> levels;
    std::unordered_set<std::string> seen;
    // Depth first with a stack of its own: a deep tree must not exhaust the call stack.
    std::vector<std::string> stack{std::string(records::kRootLevel)};
    while (!stack.empty()) {
        std::string level = std::move(stack.back());
        stack.pop_back();
        // Tested again on popping, since a level linked from two places can be on the stack twice
        // before its first visit. This also ends cycles, such as 00002 linking back to the root.
        if (!seen.insert(level).second) continue;
        levels.push_back(level);
        // Pushed in reverse so that the first record is popped first: a root linking 00002 and
        // 00003 visits 00002 and all below it before 00003.
        if (auto it = links.find(level); it != links.end())
            for (auto child = it->second.rbegin(); child != it->second.rend(); ++child)
                if (!seen.count(*child)) stack.push_back(*child);
    }
    return levels;
}

// The highest page number each category's records name.
std::unordered_map<std::string, int> LastPages(const std::vector<std::string>& lines) {
    std::unordered_map<std::string, int> last;
    for (const std::string& line : lines) {
        if (records::IsBlankLine(line)) continue;
        const records::OrderingRecord r = records::CutOrderingLine(line);
        if (r.ScreenId != records::kOrderingScreen || r.Kind == Common) continue;
        int page = 0;
        const char* end = r.PageNo.data() + r.PageNo.size();
        // The whole field must parse: "3x" stops early and is skipped, while an empty or
        // overflowing number leaves page at 0 and fails the range test.
        if (std::from_chars(r.PageNo.data(), end, page).ptr != end || page < 1) continue;
        int& known = last[r.CategoryCode];
        known = std::max(known, page);
    }
    return last;
}

} // namespace

std::vector<std::string> LinesOf(const Workspace& workspace, const RecordLines& given, std::string_view file) {
    // An entry with no lines still counts as given, so the file is not read.
    if (auto it = given.find(file); it != given.end()) return it->second;
    return records::RecordStore(workspace).LoadLines(file);
}

std::vector<MenuScreen> MenuScreens(const Workspace& workspace, const RecordLines& given) {
    std::vector<MenuScreen> screens;
    for (std::string& level : HomeLevels(LinesOf(workspace, given, records::kHomeFile)))
        screens.push_back({HomeLevelAt(std::move(level)), {}});
    const auto lastPages = LastPages(LinesOf(workspace, given, records::kOrderingFile));
    for (const std::string& line : catalogue::Catalogue(workspace).OrderingCategoryLines()) {
        const std::string code = line.substr(0, std::min<size_t>(2, line.size()));
        const auto it = lastPages.find(code);
        // A category without paged records still gets page 1. Gaps are filled: records on pages 1
        // and 3 give pages 1, 2 and 3.
        const int pages = it == lastPages.end() ? 1 : it->second;
        for (int no = 1; no <= pages; ++no) screens.push_back({OrderingPageAt(code, no), line});
    }
    return screens;
}

} // namespace qv
