#pragma once

#include <QString>

#include <algorithm>

namespace qv {

// The file name of a chosen path: what follows its last "/" or "\" (the
// whole path when it has neither).
inline QString FileNamePart(const QString& path) {
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

} // namespace qv
