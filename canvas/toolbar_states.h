#pragma once

namespace qv {

class CanvasHost;

// Which toolbar buttons each step of the editor switches, in one place. A
// transition switches only the buttons it names; the others keep their
// state. "on"/"off" below; "=" for a state the transition works out.
//
//   transition            SetBg DelPic Next  Prev  DelTbl Thumb DelBg AddPic AddTbl Admin Save
//   AfterHomeEntry        off   off    off   off   off    off   off   on     off    on    on
//   AfterOrderingEntry    off   off    on    off   off    off   off   on     on     off   on
//   AfterLeavingCategory  off   off          off   off
//   AfterPageCleared                                            off
//   AfterNextPage         off   off          on
//   AfterPreviousPage     off   off    on    =1
//   AfterHomeStep                      off
//   AfterStepShown                                                                  =root
//   AfterBackToLevel                         =>1
//   AfterPageShown        off   off    on    =>1
//   OnBackgroundShown                                           on
//   AfterBackgroundRemoved                                      off
//   OnPictureSelected     on    on     =           off    =
//   OnTableSelected       off   off                on     off
//   OnSelectionCleared    off   off    =home       off    off
//   AfterPictureAdded     on    on
//   AfterPictureDiscarded off   off                       off
//   AfterPictureDeleted   off   off    =                  off
//   AfterTableDeleted                              off
//   AfterFontRebuild      off   off          off
//
// (=1: off at page 1; =>1: on past page 1; =root: on at the root level;
// = after a selection: the thumbnail switch for a dish picture in ordering
// mode, the next step unless a home common picture or the root's
// "enter.png"; = after a delete, =home: off in home mode, where the next
// level is the selected picture's.)
//
// A command is on only where it can act: a mode entry switches off what the
// mode has no use for (no dish tables at home), "保存 " waits for a page, and
// "删除背景" for a background.
namespace toolbar {

// Mode entries: nothing is selected after one, so the element commands
// wait for a click.
void AfterHomeEntry(CanvasHost& host);
void AfterOrderingEntry(CanvasHost& host);
// A category label clicked while another category's page was shown.
void AfterLeavingCategory(CanvasHost& host);

// Page steps.
void AfterPageCleared(CanvasHost& host);
void AfterNextPage(CanvasHost& host);
void AfterPreviousPage(CanvasHost& host, bool atFirstPage);
// A home level step: the next level is reached only through a picture.
void AfterHomeStep(CanvasHost& host);
void AfterStepShown(CanvasHost& host, bool atRootLevel);
// A failed ordering entry from a home level: the level left is shown again.
void AfterBackToLevel(CanvasHost& host, int pageNo);
// A page shown again straight from another one (an undo goes to its step's
// page): the buttons a page step to it would leave.
void AfterPageShown(CanvasHost& host, int pageNo);

// Elements and backgrounds.
void OnBackgroundShown(CanvasHost& host);
void AfterBackgroundRemoved(CanvasHost& host);
void OnPictureSelected(CanvasHost& host, bool thumbSwitch, bool nextPage);
void OnTableSelected(CanvasHost& host);
// The selection was cleared (canvas/selection.h ClearSelection).
void OnSelectionCleared(CanvasHost& host, bool homeMode);
void AfterPictureAdded(CanvasHost& host);
void AfterPictureDiscarded(CanvasHost& host);
void AfterPictureDeleted(CanvasHost& host, bool homeMode);
void AfterTableDeleted(CanvasHost& host);
void AfterFontRebuild(CanvasHost& host);

} // namespace toolbar
} // namespace qv
