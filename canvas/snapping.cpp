#include "canvas/snapping.h"

#include "canvas/editor_state.h"

#include <QSettings>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace qv {

namespace {

const char* const kSettingsOrganisation = "QVEdit";
const char* const kSettingsApplication = "QVEdit";
const char* const kSnapKey = "canvas/snapToGuides";
const char* const kGridShownKey = "canvas/gridShown";
const char* const kGridSnapKey = "canvas/gridSnap";
const char* const kGridSpacingKey = "canvas/gridSpacing";

void AddLinesOf(const QRect& r, SnapLines& lines) {
    lines.xs.insert(lines.xs.end(), {r.x(), r.x() + r.width() / 2, r.x() + r.width()});
    lines.ys.insert(lines.ys.end(), {r.y(), r.y() + r.height() / 2, r.y() + r.height()});
}

void SortUnique(std::vector<int>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// The edges of one axis with their flags: left/centre/right or top/middle/bottom.
struct AxisEdges {
    std::array<int, 3> at;
    std::array<unsigned, 3> flag;
};
AxisEdges XEdges(const QRect& r) {
    return {{r.x(), r.x() + r.width() / 2, r.x() + r.width()}, {kSnapLeft, kSnapCentre, kSnapRight}};
}
AxisEdges YEdges(const QRect& r) {
    return {{r.y(), r.y() + r.height() / 2, r.y() + r.height()}, {kSnapTop, kSnapMiddle, kSnapBottom}};
}

// The line nearest to `value` among sorted `lines`.
const int* Nearest(const std::vector<int>& lines, int value) {
    auto it = std::lower_bound(lines.begin(), lines.end(), value);
    const int* best = nullptr;
    if (it != lines.end()) best = &*it;
    if (it != lines.begin() && (!best || value - *(it - 1) <= *best - value)) best = &*(it - 1);
    return best;
}

// The nearest line of a grid, by rounding half away from the origin's side.
int NearestGridLine(int value, int spacing) {
    const int below = value - ((value % spacing) + spacing) % spacing;
    return value - below <= below + spacing - value ? below : below + spacing;
}

// The shift to the nearest line within reach; none when no line is near.
// `nearest` gives the line nearest to a value, or nothing.
template <typename Nearest>
std::optional<int> AxisShiftTo(const AxisEdges& e, unsigned edges, Nearest nearest) {
    std::optional<int> shift;
    int bestDistance = kSnapDistance + 1;
    for (size_t i = 0; i < e.at.size(); ++i) {
        if (!(edges & e.flag[i])) continue;
        const std::optional<int> line = nearest(e.at[i]);
        if (!line) continue;
        const int distance = std::abs(*line - e.at[i]);
        if (distance < bestDistance) {
            bestDistance = distance;
            shift = *line - e.at[i];
        }
    }
    return shift;
}

std::optional<int> AxisShift(const AxisEdges& e, unsigned edges, const std::vector<int>& lines) {
    return AxisShiftTo(e, edges, [&](int v) -> std::optional<int> {
        const int* line = Nearest(lines, v);
        return line ? std::optional<int>(*line) : std::nullopt;
    });
}

int AxisShift(const AxisEdges& e, unsigned edges, const std::vector<int>& lines, int gridSpacing) {
    if (const std::optional<int> guide = AxisShift(e, edges, lines)) return *guide;
    if (gridSpacing <= 0) return 0;
    return AxisShiftTo(e, edges, [&](int v) -> std::optional<int> { return NearestGridLine(v, gridSpacing); })
        .value_or(0);
}

void AxisHeld(const AxisEdges& e, unsigned edges, const std::vector<int>& lines, std::vector<int>& out) {
    for (size_t i = 0; i < e.at.size(); ++i)
        if ((edges & e.flag[i]) && std::binary_search(lines.begin(), lines.end(), e.at[i])) out.push_back(e.at[i]);
    SortUnique(out);
}

} // namespace

SnapLines SnapLinesOf(QSize page, const std::vector<QRect>& others) {
    SnapLines lines;
    AddLinesOf(QRect(QPoint(0, 0), page), lines);
    for (const QRect& r : others) AddLinesOf(r, lines);
    SortUnique(lines.xs);
    SortUnique(lines.ys);
    return lines;
}

QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines) { return SnapShift(r, edges, lines, 0); }

QPoint SnapShift(const QRect& r, unsigned edges, const SnapLines& lines, int gridSpacing) {
    return {AxisShift(XEdges(r), edges, lines.xs, gridSpacing), AxisShift(YEdges(r), edges, lines.ys, gridSpacing)};
}

SnapLines HeldAlignments(const QRect& r, unsigned edges, const SnapLines& lines) {
    SnapLines held;
    AxisHeld(XEdges(r), edges, lines.xs, held.xs);
    AxisHeld(YEdges(r), edges, lines.ys, held.ys);
    return held;
}

unsigned SizingEdges(int code) {
    switch (code) {
    case HTLEFT: return kSnapLeft;
    case HTRIGHT: return kSnapRight;
    case HTTOP: return kSnapTop;
    case HTBOTTOM: return kSnapBottom;
    case HTTOPLEFT: return kSnapTop | kSnapLeft;
    case HTTOPRIGHT: return kSnapTop | kSnapRight;
    case HTBOTTOMLEFT: return kSnapBottom | kSnapLeft;
    case HTBOTTOMRIGHT: return kSnapBottom | kSnapRight;
    default: return 0;
    }
}

bool LoadSnapToGuides() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    return settings.value(kSnapKey, true).toBool();
}

void SetSnapToGuides(EditorState& state, bool on) {
    state.SnapToGuides = on;
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(kSnapKey, on);
}

GridSetting LoadGrid() {
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    GridSetting grid;
    grid.shown = settings.value(kGridShownKey, false).toBool();
    grid.snap = settings.value(kGridSnapKey, false).toBool();
    // Only the two spacings the editor offers.
    if (settings.value(kGridSpacingKey, GridSetting::kFine).toInt() == GridSetting::kCoarse)
        grid.spacing = GridSetting::kCoarse;
    return grid;
}

void SetGrid(EditorState& state, const GridSetting& grid) {
    state.Grid = grid;
    QSettings settings(kSettingsOrganisation, kSettingsApplication);
    settings.setValue(kGridShownKey, grid.shown);
    settings.setValue(kGridSnapKey, grid.snap);
    settings.setValue(kGridSpacingKey, grid.spacing);
}

} // namespace qv
