#pragma once

#include <optional>
#include <set>
#include <string>

namespace qv {

class CanvasElement;
class Workspace;

// The elements the operator locked, kept by the editor for its workspace in
// a file of its own ("log\element_locks.txt", one key a line), never in the
// device's record files. A key names the record file, the page and the
// element's record identity, so that a lock holds across page builds and
// restarts; it is read when first asked for and written whole on each change.
class ElementLocks {
public:
    bool Has(const Workspace& ws, const std::string& key) const;
    // Throws the write's failure; the lock is then not taken or let go.
    void Set(const Workspace& ws, const std::string& key, bool locked);

private:
    const std::set<std::string>& Keys(const Workspace& ws) const;
    mutable std::optional<std::set<std::string>> mKeys;
};

// A locked element is not selected by a click or a rubber band and is never
// moved by align or distribute; Tab and the element list still reach it, so
// that it can be unlocked.
bool IsLocked(const CanvasElement& element);
// Throws when the lock file cannot be written.
void SetLocked(CanvasElement& element, bool locked);

// The key of the element: record file, page, record identity (kind, id,
// picture or dishes) and, for elements of the same identity on one page,
// which of them it is in record order.
std::string LockKey(const CanvasElement& element);

} // namespace qv
