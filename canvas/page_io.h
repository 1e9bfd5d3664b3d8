#pragma once

#include "canvas/canvas_host.h"
#include "canvas/document/page.h"

#include <string>
#include <vector>

class QTabWidget;

namespace qv {

class TMS;

// Page creation for the mode commands. Each adds a tab to `pageControl`
// (tabs at the bottom) with the first values of its mode: the home page
// "00首页" (CategoryCode "00", PictureLast -1, TableLast 0, PageNo 1,
// PageCount 1) or an ordering page of a category line (GBK; CategoryCode its
// first two bytes, PictureLast 0, TableLast -1, PageNo 1, PageCount 0).
TMS* CreateHomePage(QTabWidget& pageControl, CanvasContext context);
// The first values of either mode on a page made without a page control.
void StartHomePage(TMS& page);
void StartOrderingPage(TMS& page, const std::string& categoryLine);
TMS* CreateOrderingPage(QTabWidget& pageControl, CanvasContext context, const std::string& categoryLine);
// Destroys every tab and its elements; nothing is left selected.
void DestroyPages(QTabWidget& pageControl, CanvasState& state);
// The page of the shown tab, nullptr when none.
TMS* ShownPage(const QTabWidget& pageControl);

// Destroys the page's elements and background; both last indexes -1; the
// page counts as not built; nothing is selected.
void ClearPage(TMS& page);

// PageNo one up (PageCount follows), counter, Button6 on, Button3 and
// Button2 off.
void NextPageNumber(TMS& page);
// PageNo one down (Button6 off at 1), counter, Button5 on, Button3 and
// Button2 off.
void PreviousPageNumber(TMS& page);

// Fill the page from the state's CurrentRecordFile at the place the page's
// frame names: its level of "process.txt", or its page of its category of
// "layout.txt". The builders change the page alone: nothing is selected, and
// a home level's link records are left in LinkedParent for the caller.
// A picture that cannot be shown (missing, unreadable, empty, undecodable)
// leaves a placeholder that keeps its record, and the operator is told the
// cause once the build's event is over (TMS::TellUnshownPicture); an ordering
// picture record that cannot be made into an element at all is told and kept
// as it is. Other failures end the build and propagate (the elements built
// before stay; the page is then not counted as built).
void BuildHomeLevel(TMS& page);
void BuildOrderingPage(TMS& page);
// The same from record lines held in memory (the file's lines as they would
// stand), for pages drawn without reading the file.
void BuildHomeLevel(TMS& page, const std::vector<std::string>& lines);
void BuildOrderingPage(TMS& page, const std::vector<std::string>& lines);

// Builds the shown page anew from a page value, as its records would build
// it once written (the page's elements first destroyed): the builders'
// prepare and place phases on the value's background, pictures and tables.
// Its place, surplus and source records become the page's frame.
void BuildPageFrom(TMS& page, const Page& value);

// Rewrite the page's records in one atomic write, exactly the bytes that
// the record-by-record deletions and appends would leave. Nothing (and
// false) for no page or a page that was not built.
bool SaveHomeLevel(TMS* page);
bool SaveOrderingPage(TMS* page);
// The writer of the state's mode.
bool SavePage(TMS* page);

// Whether the built page holds something its record file does not: the
// bytes the writer of the mode would leave differ from the file's, and the
// file does not read as the page shown either (its records may stand in
// another order than a save writes them). True when the file cannot be read;
// false for a page that was not built.
bool PageDiffersFromRecords(const TMS& page);
// The bytes the writer of the mode would leave in the built page's record
// file, the file itself untouched. EFOpenError when it cannot be read.
std::string RecordBytesWithPage(const TMS& page);

// The page as the document holds it, for the writer of `mode`.
Page PageOf(const TMS& page, EditorMode mode);
// The same for the writer of the state's mode (home unless ordering).
Page PageOf(const TMS& page);
// Where the shown page stands: PageOf(page).at.
Location LocationOf(const TMS& page);

// The record lines the writers append for the page, in order (no deletion
// prefixes); for tests and previews.
std::vector<std::string> HomeLevelRecords(const TMS& page);
std::vector<std::string> OrderingPageRecords(const TMS& page);

} // namespace qv
