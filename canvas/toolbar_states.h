#pragma once

namespace qv {

class CanvasHost;

// Which toolbar buttons each step of the editor switches, in one place. A
// transition switches only the buttons it names; the others keep their
// state. "on"/"off" below; "=" for a state the transition works out.
//
//   transition            SetBg DelPic Next  Prev  DelTbl Thumb DelBg AddPic AddTbl Admin Save
//   AfterHomeEntry        off   off    off   off   off    off         on            on    on
//   BeforeOrderingEntry                                                                   on
//   AfterOrderingEntry    off   off    on    off   off    off         on     on     off
//   AfterLeavingCategory  off   off          off   off
//   AfterPageCleared                               off    off
//   AfterNextPage         off   off          on
//   AfterPreviousPage     off   off    on    =1
//   AfterHomeStep                      off
//   AfterStepShown                                                                  =root
//   AfterBackToLevel                         =>1
//   OnBackgroundShown                                           on
//   OnPictureSelected     on    on     =           off    =
//   OnTableSelected       off   off                on     off
//   AfterPictureAdded     on    on
//   AfterPictureDiscarded off   off                       off
//   AfterPictureDeleted   off   off    =                  off
//   AfterTableDeleted                              off
//   AfterFontRebuild      off   off          off
//
// (=1: off at page 1; =>1: on past page 1; =root: on at the root level;
// = after a selection: the thumbnail switch for a dish picture in ordering
// mode, the next step unless a home common picture or the root's
// "enter.png"; = after a delete: off in home mode.)
namespace toolbar {

// Mode entries: no element is selected by the operator after one (the
// builders leave the last built one as the selection), so the element
// commands wait for a click.
void AfterHomeEntry(CanvasHost& host);
void BeforeOrderingEntry(CanvasHost& host);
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

// Elements and backgrounds.
void OnBackgroundShown(CanvasHost& host);
void OnPictureSelected(CanvasHost& host, bool thumbSwitch, bool nextPage);
void OnTableSelected(CanvasHost& host);
void AfterPictureAdded(CanvasHost& host);
void AfterPictureDiscarded(CanvasHost& host);
void AfterPictureDeleted(CanvasHost& host, bool homeMode);
void AfterTableDeleted(CanvasHost& host);
void AfterFontRebuild(CanvasHost& host);

} // namespace toolbar
} // namespace qv
