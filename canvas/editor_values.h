#pragma once

#include "canvas/document/page.h"
#include "records/record_values.h"

namespace qv {

// What the operator selected last (SelectedKind); the hot keys move it.
enum class SelectionKind { Nothing = 0, Picture = 1, Table = 2 };

// The kind letters and the root level are the record files' own.
namespace element_kind = records::element_kind;
using records::kRootLevel;

} // namespace qv
