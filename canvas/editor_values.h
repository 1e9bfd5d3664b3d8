#pragma once

#include "canvas/document/page.h"
#include "records/record_values.h"

namespace qv {

// What the operator selected last (SelectedKind); the hot keys move it.
enum class SelectionKind { Nothing = 0, Picture = 1, Table = 2 };

// The page's grid: shown or not, snapped to or not, and its spacing in
// page pixels (8 or 10). Off until the operator switches it on.
struct GridSetting {
    static constexpr int kFine = 8, kCoarse = 10;
    bool shown = false;
    bool snap = false;
    int spacing = kFine;
    friend bool operator==(const GridSetting&, const GridSetting&) = default;
};

// The kind letters and the root level are the record files' own.
namespace element_kind = records::element_kind;
using records::kRootLevel;

} // namespace qv
