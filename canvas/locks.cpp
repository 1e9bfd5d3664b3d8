#include "canvas/locks.h"

#include "canvas/canvas_state.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <filesystem>

namespace qv {

namespace {

constexpr const char* kLockFile = "log\\element_locks.txt";

// What stays the same of an element's record while it is moved or sized.
std::string Identity(const CanvasElement& e) {
    const Element r = e.Record();
    if (qobject_cast<const TA*>(&e)) return r.kind + '\t' + r.elementId + '\t' + r.fileName;
    std::string ids;
    for (const std::string& id : r.dishIds) ids += id;
    return "G\t" + ids;
}

template <typename Row>
int Occurrence(const Row& row, const CanvasElement& e, const std::string& identity) {
    int n = 0;
    for (const CanvasElement* other : row.LiveElements()) {
        if (other == &e) return n;
        if (Identity(*other) == identity) ++n;
    }
    return n;
}

} // namespace

const std::set<std::string>& ElementLocks::Keys(const Workspace& ws) const {
    if (!mKeys) {
        mKeys.emplace();
        // No file yet, or one that cannot be read: nothing is locked.
        if (const auto path = ws.Find(kLockFile))
            if (const auto bytes = TryReadFile(*path))
                for (std::string& line : SplitLines(*bytes))
                    if (!line.empty()) mKeys->insert(std::move(line));
    }
    return *mKeys;
}

bool ElementLocks::Has(const Workspace& ws, const std::string& key) const { return Keys(ws).contains(key); }

void ElementLocks::Set(const Workspace& ws, const std::string& key, bool locked) {
    std::set<std::string> keys = Keys(ws);
    if (locked) keys.insert(key);
    else keys.erase(key);
    if (keys == *mKeys) return;
    const std::filesystem::path path = ws.Resolve(kLockFile);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    WriteWorkspaceFile(ws, path, JoinLinesCrlf({keys.begin(), keys.end()}));
    mKeys = std::move(keys);
}

std::string LockKey(const CanvasElement& e) {
    const TMS& page = e.Page();
    const CanvasState& state = page.Context().state;
    const std::string place = state.Mode() == EditorMode::Ordering
                                  ? page.Frame.at.category + '\t' + std::to_string(page.Frame.at.pageNo)
                                  : page.Frame.at.screenId;
    const std::string identity = Identity(e);
    const int n = qobject_cast<const TB*>(&e) ? Occurrence(page.Tables, e, identity)
                                              : Occurrence(page.Pictures, e, identity);
    return state.CurrentRecordFile + '\t' + place + '\t' + identity + '\t' + std::to_string(n);
}

bool IsLocked(const CanvasElement& e) {
    const CanvasState& state = e.Context().state;
    return state.Locks.Has(state.workspace, LockKey(e));
}

void SetLocked(CanvasElement& e, bool locked) {
    CanvasState& state = e.Context().state;
    state.Locks.Set(state.workspace, LockKey(e), locked);
    e.update();
}

} // namespace qv
