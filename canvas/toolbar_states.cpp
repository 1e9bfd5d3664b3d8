/*
 * Switches the editor's commands on and off through the host, one function for each event that
 * changes what may be done. Nothing is remembered here: a function sets the controls it names and
 * the others keep what an earlier call gave them. The order of calls therefore matters, with the
 * entry functions setting the starting state and the page, selection and deletion functions
 * adjusting it.
 */
#include "canvas/toolbar_states.h"

#include "canvas/canvas_host.h"

namespace qv::toolbar {

namespace {

using C = CanvasControl;

// The commands that a selected picture or table switches on. DeleteBackground is not among them,
// since it depends on the page and not on the selection.
void ElementCommandsOff(CanvasHost& host) {
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
    host.SetControlEnabled(C::DeleteTable, false);
    host.SetControlEnabled(C::ThumbSwitch, false);
}

} // namespace

// Sets each control used in this namespace, so nothing carries over from the mode before. NextPage
// starts off because on Home it follows the selected picture, through OnPictureSelected.
void AfterHomeEntry(CanvasHost& host) {
    ElementCommandsOff(host);
    host.SetControlEnabled(C::DeleteBackground, false);
    host.SetControlEnabled(C::AddTable, false);
    host.SetControlEnabled(C::AddAdmin, true);
    host.SetControlEnabled(C::Save, true);
    host.SetControlEnabled(C::AddPicture, true);
    host.SetControlEnabled(C::PreviousPage, false);
    host.SetControlEnabled(C::NextPage, false);
}

// Sets the same controls as AfterHomeEntry, but here AddTable and NextPage are on and AddAdmin is
// off.
void AfterOrderingEntry(CanvasHost& host) {
    ElementCommandsOff(host);
    host.SetControlEnabled(C::DeleteBackground, false);
    host.SetControlEnabled(C::Save, true);
    host.SetControlEnabled(C::AddAdmin, false);
    host.SetControlEnabled(C::AddPicture, true);
    host.SetControlEnabled(C::AddTable, true);
    host.SetControlEnabled(C::PreviousPage, false);
    host.SetControlEnabled(C::NextPage, true);
}

void AfterLeavingCategory(CanvasHost& host) {
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
    host.SetControlEnabled(C::PreviousPage, false);
    host.SetControlEnabled(C::DeleteTable, false);
}

void AfterPageCleared(CanvasHost& host) {
    // The next build switches it on again for a page with a background.
    host.SetControlEnabled(C::DeleteBackground, false);
}

// A step forward means there is a page to go back to, so PreviousPage needs no test. NextPage
// keeps its state.
void AfterNextPage(CanvasHost& host) {
    host.SetControlEnabled(C::PreviousPage, true);
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
}

void AfterPreviousPage(CanvasHost& host, bool atFirstPage) {
    // Only ever switches PreviousPage off; on a later page it stays as it was. A caller that may
    // need it switched on uses AfterPageShown.
    if (atFirstPage) host.SetControlEnabled(C::PreviousPage, false);
    host.SetControlEnabled(C::NextPage, true);
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
}

void AfterHomeStep(CanvasHost& host) {
    host.SetControlEnabled(C::NextPage, false);
}

void AfterStepShown(CanvasHost& host, bool atRootLevel) {
    host.SetControlEnabled(C::AddAdmin, atRootLevel);
}

void AfterBackToLevel(CanvasHost& host, int pageNo) {
    host.SetControlEnabled(C::PreviousPage, pageNo > 1);
}

// The second call settles PreviousPage both ways: page 1 gives off, page 3 gives on even if it was
// off before. NextPage ends up on in either case.
void AfterPageShown(CanvasHost& host, int pageNo) {
    AfterPreviousPage(host, pageNo == 1);
    AfterBackToLevel(host, pageNo);
}

void OnBackgroundShown(CanvasHost& host) {
    // The one place that switches DeleteBackground on. It has to run after the entry functions and
    // AfterPageCleared, which switch it off.
    host.SetControlEnabled(C::DeleteBackground, true);
}

void AfterBackgroundRemoved(CanvasHost& host) {
    host.SetControlEnabled(C::DeleteBackground, false);
}

void OnPictureSelected(CanvasHost& host, bool thumbSwitch, bool nextPage) {
    host.SetControlEnabled(C::ThumbSwitch, thumbSwitch);
    // The caller decides NextPage for the selected picture; in home mode OnSelectionCleared and
    // AfterPictureDeleted take it away again.
    host.SetControlEnabled(C::NextPage, nextPage);
    host.SetControlEnabled(C::DeletePicture, true);
    host.SetControlEnabled(C::SetBackground, true);
    host.SetControlEnabled(C::DeleteTable, false);
}

// Mirrors OnPictureSelected for the delete commands, but leaves NextPage alone.
void OnTableSelected(CanvasHost& host) {
    host.SetControlEnabled(C::ThumbSwitch, false);
    host.SetControlEnabled(C::DeleteTable, true);
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
}

void OnSelectionCleared(CanvasHost& host, bool homeMode) {
    ElementCommandsOff(host);
    // Outside home mode NextPage does not hang on the selection, so it is kept.
    if (homeMode) host.SetControlEnabled(C::NextPage, false);
}

void AfterPictureAdded(CanvasHost& host) {
    host.SetControlEnabled(C::SetBackground, true);
    host.SetControlEnabled(C::DeletePicture, true);
}

void AfterPictureDiscarded(CanvasHost& host) {
    host.SetControlEnabled(C::SetBackground, false);
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::ThumbSwitch, false);
}

void AfterPictureDeleted(CanvasHost& host, bool homeMode) {
    if (homeMode) host.SetControlEnabled(C::NextPage, false);
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
    host.SetControlEnabled(C::ThumbSwitch, false);
}

void AfterTableDeleted(CanvasHost& host) {
    host.SetControlEnabled(C::DeleteTable, false);
}

void AfterFontRebuild(CanvasHost& host) {
    host.SetControlEnabled(C::DeletePicture, false);
    host.SetControlEnabled(C::SetBackground, false);
    // Stays off until AfterNextPage, or AfterBackToLevel or AfterPageShown with a page number
    // above 1, switches it on again.
    host.SetControlEnabled(C::PreviousPage, false);
}

} // namespace qv::toolbar
