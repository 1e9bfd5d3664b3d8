// The home tree in process.txt: deleting records by id and by level, whole
// branches of levels, and drawing new element ids.
#include "records/record_store.h"

#include "platform/errors.h"
#include "records/record_grammar.h"
#include "records/record_values.h"
#include "records/store_files.h"

#include <algorithm>
#include <random>
#include <unordered_map>
#include <unordered_set>

namespace qv::records {
namespace fs = std::filesystem;

namespace {

using C = HomeColumns;

bool IsKind(std::string_view line, std::string_view kind) {
    return C::Kind.In(line) == kind;
}

// The kinds a level is made of: its pictures that open levels, and its
// backgrounds. Deleting a level deletes these.
bool IsLevelKind(std::string_view line) {
    return IsKind(line, element_kind::Link) || IsKind(line, element_kind::Background);
}

bool IsLevelRecord(std::string_view line, std::string_view level) {
    return IsLevelKind(line) && C::ScreenId.In(line) == level;
}

void RemoveLevelRecords(std::vector<std::string>& lines, std::string_view level) {
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) { return IsLevelRecord(l, level); }),
                lines.end());
}

std::vector<std::string> ChildLevelsOf(const std::vector<std::string>& lines, std::string_view level) {
    std::vector<std::string> children;
    for (const auto& l : lines)
        if (IsKind(l, element_kind::Link) && C::ScreenId.In(l) == level) children.emplace_back(C::ElementId.In(l));
    return children;
}

// The level-by-level deletion on lines held in memory. Deleting a level
// removes all of its "T" and "B" records at once, so a level's children are
// either all its "T" records (not deleted yet) or none: it is enough to know
// which levels are deleted, and the lines go in one pass at the end. The walk
// follows the recursion (children read first, then the level's records go,
// then each child's branch and records) with an explicit stack, so a very
// deep tree cannot exhaust the call stack.
void RemoveLevelSubtree(std::vector<std::string>& lines, const std::string& level) {
    std::unordered_map<std::string_view, std::vector<std::string_view>> children;
    for (const auto& l : lines)
        if (IsKind(l, element_kind::Link)) children[C::ScreenId.In(l)].push_back(C::ElementId.In(l));
    std::unordered_set<std::string> deleted;
    // ChildLevels, then DeleteLevelRecords.
    auto take = [&](std::string_view l) {
        std::vector<std::string> kids;
        if (deleted.insert(std::string(l)).second) {
            if (auto it = children.find(l); it != children.end()) kids.assign(it->second.begin(), it->second.end());
        }
        return kids;
    };
    struct Frame {
        std::vector<std::string> children;
        size_t next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({take(level)});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.children.size()) {
            stack.pop_back();
            if (!stack.empty()) {
                // The child whose branch just finished: its own records go last.
                Frame& parent = stack.back();
                deleted.insert(parent.children[parent.next]);
                ++parent.next;
            }
            continue;
        }
        if (top.children[top.next].empty()) {
            deleted.insert(std::string());
            ++top.next;
            continue;
        }
        Frame frame{take(top.children[top.next])};
        stack.push_back(std::move(frame));
    }
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const std::string& l) {
                                   return IsLevelKind(l) && deleted.count(std::string(C::ScreenId.In(l)));
                               }),
                lines.end());
}

} // namespace

void RecordStore::DeleteRecordById(std::string_view id) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return C::ElementId.In(l) == id; });
    if (it != lines.end()) lines.erase(it);
    WriteRecordLines(mWorkspace, path, lines);
}

std::vector<std::string> RecordStore::ChildLevels(std::string_view level) const {
    return ChildLevelsOf(LoadLines(kHomeFile), level);
}

void RecordStore::DeleteLevelRecords(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelRecords(lines, level);
    WriteRecordLines(mWorkspace, path, lines);
}

void RecordStore::DeleteLevelSubtree(std::string_view level) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    RemoveLevelSubtree(lines, std::string(level));
    WriteRecordLines(mWorkspace, path, lines);
}

void RecordStore::DeleteElementAndSubtree(std::string_view id) const {
    fs::path path = RecordFilePath(kHomeFile);
    std::vector<std::string> lines = LoadLines(kHomeFile);
    // The picture's own record, never the background of the level it opens
    // (columns 7-11 of a "B" record repeat its level): taking that one would
    // leave the deleted picture in the file, and it would come back with the
    // next build. The level's backgrounds go with the subtree below.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return !l.empty() && !IsKind(l, element_kind::Background) && C::ElementId.In(l) == id;
    });
    if (it != lines.end()) lines.erase(it);
    RemoveLevelSubtree(lines, std::string(id));
    WriteRecordLines(mWorkspace, path, lines);
}

std::string RecordStore::NewElementId() const {
    static thread_local std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<std::uint32_t> dist(0, 99998);
    return NewElementIdWith([&] { return dist(rng); });
}

std::string RecordStore::NewElementIdWith(const std::function<std::uint32_t()>& draw) const {
    std::vector<std::string> lines = LoadLines(kHomeFile);
    std::unordered_set<std::string> used;
    for (const auto& l : lines) used.emplace(C::ElementId.In(l));
    // Drawing on when every id is taken would never end.
    size_t taken = 0;
    for (const auto& id : used) {
        bool digits = id.size() == 5 && std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits && id != "00000" && id != "99999") ++taken;
    }
    if (taken == 99998) throw EListError("No element id is free in process.txt");
    for (;;) {
        std::uint32_t r = draw();
        if (r > 99998) continue;
        std::string id = FormatHomeId(static_cast<int>(r));
        if (id != "00000" && !used.count(id)) return id;
    }
}

} // namespace qv::records
