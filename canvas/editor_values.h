#pragma once

#include "records/record_values.h"

namespace qv {

// The editing mode. The state keeps it as the name of the mode's record
// file (CurrentRecordFile); EditorState::Mode() reads it from there.
enum class EditorMode { None, Home, Ordering };

// What the operator selected last (SelectedKind); the hot keys move it.
enum class SelectionKind { Nothing = 0, Picture = 1, Table = 2 };

// A picture element's thumbnail flag (ShowState): home pictures have none;
// a dish picture's thumbnail is shown, or not (its record name ends in "N").
enum class ThumbState { None = 0, Shown = 10, Hidden = 11 };

// The kind letters and the root level are the record files' own.
namespace element_kind = records::element_kind;
using records::kRootLevel;

} // namespace qv
