// Each toolbar transition switches exactly the buttons of its row.
#include "canvas/recording_canvas_host.h"
#include "canvas/toolbar_states.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qv {
namespace {

using C = CanvasControl;
using States = std::map<CanvasControl, bool>;

// One row of the table: a call that drives the host and the complete set of switches it must leave
// behind. A control that the call should not touch is left out of `switched`, which is a different
// claim from listing it as off.
struct TransitionCase {
    const char* name;
    // Takes only the host, so a transition with further arguments is wrapped in a lambda that
    // fixes them; a plain one is given by its name.
    std::function<void(CanvasHost&)> apply;
    // True is enabled, false disabled. List each control once: a map built from a list keeps a
    // single entry per key, so a second, contradicting entry would be dropped without an error.
    States switched;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransitionCase. Without it a failing row would be printed as the raw bytes of the struct instead
// of its name.
void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class ToolbarTransition : public ::testing::TestWithParam<TransitionCase> {};

// Each row runs as a test of its own with a new host, so no switch carries over from one
// transition to the next and the order of rows does not matter.
TEST_P(ToolbarTransition, SwitchesExactlyItsButtons) {
    RecordingCanvasHost host;
    GetParam().apply(host);
    // Compares whole maps, keys and values, so a row fails on a wrong state, on a switch that was
    // not made and on an extra one. For AfterHomeStep the map must hold NextPage as false and
    // nothing else; also switching PreviousPage, even to off, would fail.
    EXPECT_EQ(host.enabled, GetParam().switched);
}

const bool on = true, off = false;

// Where a flag or level changes the outcome, each tested value has its own row. AfterPreviousPage
// with true must switch PreviousPage off, while with false the control is absent from the row, so
// it must be left alone rather than switched on. AfterBackToLevel instead switches it both ways:
// off for level 1, on for level 2. The lambda at the end makes the row's name part of the test's
// name, so names must be unique and use only letters, digits and underscores. A new branch in a
// transition needs a new row here to be covered.
INSTANTIATE_TEST_SUITE_P(
    Toolbar, ToolbarTransition,
    ::testing::Values(
        // Home mode has no dish tables: the dish picker would add nothing.
        TransitionCase{"AfterHomeEntry", toolbar::AfterHomeEntry,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, off}, {C::PreviousPage, off},
                        {C::DeleteTable, off}, {C::ThumbSwitch, off}, {C::DeleteBackground, off}, {C::AddPicture, on},
                        {C::AddTable, off}, {C::AddAdmin, on}, {C::Save, on}}},
        TransitionCase{"AfterOrderingEntry", toolbar::AfterOrderingEntry,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, on}, {C::PreviousPage, off},
                        {C::DeleteTable, off}, {C::ThumbSwitch, off}, {C::DeleteBackground, off}, {C::AddPicture, on},
                        {C::AddTable, on}, {C::AddAdmin, off}, {C::Save, on}}},
        TransitionCase{"AfterLeavingCategory", toolbar::AfterLeavingCategory,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::PreviousPage, off}, {C::DeleteTable, off}}},
        TransitionCase{"AfterPageCleared", toolbar::AfterPageCleared, {{C::DeleteBackground, off}}},
        TransitionCase{"AfterNextPage", toolbar::AfterNextPage,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::PreviousPage, on}}},
        TransitionCase{"AfterPreviousPageToPage1", [](CanvasHost& h) { toolbar::AfterPreviousPage(h, true); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, on}, {C::PreviousPage, off}}},
        TransitionCase{"AfterPreviousPageToPage2", [](CanvasHost& h) { toolbar::AfterPreviousPage(h, false); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, on}}},
        TransitionCase{"AfterHomeStep", toolbar::AfterHomeStep, {{C::NextPage, off}}},
        TransitionCase{"AfterStepShownAtRoot", [](CanvasHost& h) { toolbar::AfterStepShown(h, true); },
                       {{C::AddAdmin, on}}},
        TransitionCase{"AfterStepShownBelowRoot", [](CanvasHost& h) { toolbar::AfterStepShown(h, false); },
                       {{C::AddAdmin, off}}},
        TransitionCase{"AfterBackToLevel1", [](CanvasHost& h) { toolbar::AfterBackToLevel(h, 1); },
                       {{C::PreviousPage, off}}},
        TransitionCase{"AfterBackToLevel2", [](CanvasHost& h) { toolbar::AfterBackToLevel(h, 2); },
                       {{C::PreviousPage, on}}},
        TransitionCase{"OnBackgroundShown", toolbar::OnBackgroundShown, {{C::DeleteBackground, on}}},
        TransitionCase{"AfterBackgroundRemoved", toolbar::AfterBackgroundRemoved, {{C::DeleteBackground, off}}},
        TransitionCase{"OnDishPictureSelected", [](CanvasHost& h) { toolbar::OnPictureSelected(h, true, true); },
                       {{C::SetBackground, on}, {C::DeletePicture, on}, {C::NextPage, on}, {C::DeleteTable, off},
                        {C::ThumbSwitch, on}}},
        TransitionCase{"OnHomeCommonSelected", [](CanvasHost& h) { toolbar::OnPictureSelected(h, false, false); },
                       {{C::SetBackground, on}, {C::DeletePicture, on}, {C::NextPage, off}, {C::DeleteTable, off},
                        {C::ThumbSwitch, off}}},
        TransitionCase{"OnTableSelected", toolbar::OnTableSelected,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::DeleteTable, on}, {C::ThumbSwitch, off}}},
        TransitionCase{"OnHomeSelectionCleared", [](CanvasHost& h) { toolbar::OnSelectionCleared(h, true); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, off}, {C::DeleteTable, off},
                        {C::ThumbSwitch, off}}},
        TransitionCase{"OnOrderingSelectionCleared", [](CanvasHost& h) { toolbar::OnSelectionCleared(h, false); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::DeleteTable, off}, {C::ThumbSwitch, off}}},
        TransitionCase{"AfterPictureAdded", toolbar::AfterPictureAdded,
                       {{C::SetBackground, on}, {C::DeletePicture, on}}},
        TransitionCase{"AfterPictureDiscarded", toolbar::AfterPictureDiscarded,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::ThumbSwitch, off}}},
        TransitionCase{"AfterHomePictureDeleted", [](CanvasHost& h) { toolbar::AfterPictureDeleted(h, true); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::NextPage, off}, {C::ThumbSwitch, off}}},
        TransitionCase{"AfterOrderingPictureDeleted", [](CanvasHost& h) { toolbar::AfterPictureDeleted(h, false); },
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::ThumbSwitch, off}}},
        TransitionCase{"AfterTableDeleted", toolbar::AfterTableDeleted, {{C::DeleteTable, off}}},
        TransitionCase{"AfterFontRebuild", toolbar::AfterFontRebuild,
                       {{C::SetBackground, off}, {C::DeletePicture, off}, {C::PreviousPage, off}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv
