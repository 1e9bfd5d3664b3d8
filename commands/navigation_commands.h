#pragma once

#include "canvas/document/location.h"
#include "commands/editing_commands.h"

#include <QString>

#include <string>

class QTabWidget;

namespace qv::commands {

// What the mode entries and page steps need of the main window beyond the
// editing commands: the notice dialog, the mode's captions, the step label
// and the category strip. The main window implements it; tests use
// RecordingNavigationHost.
class NavigationHost : public CommandHost {
public:
    // The notice dialog over the state's NoticeList and NoticeHeading.
    virtual void ShowNotice() = 0;
    // Button5/Button6 captions and Label1 of the mode entered.
    virtual void ShowModeCaptions(bool homeMode) = 0;
    // Label5: "parent : current" after a page step.
    virtual void ShowLevelStep(const QString& text) = 0;
    // The category strip made anew on `page` from the state's CategoryList.
    virtual void BuildStrip(TMS* page) = 0;
    // The strip put on `page`, the label showing `selectedText` marked
    // (empty: the label of the page's own category).
    virtual void MoveStripToPage(TMS& page, const std::string& selectedText) = 0;
};

// A command context for the navigation: the page control whose tabs are
// the pages, and the main window as navigation host.
struct NavigationContext : CommandContext {
    NavigationHost& nav;
    QTabWidget& pages;
};

// Builds the shown page anew from its record file in the editor's mode, at
// the place its frame names; at home a link record of the level then names
// the level the upper-level step returns to (ParentScreenId), even when the
// build stops at it. A failure of the build propagates (the page is then not
// built).
void BuildShownPage(TMS& page);
// The same at home for the level the editor shows (CurrentScreenId), which
// the page's frame takes first.
void BuildShownLevel(EditorState& state, TMS& page);

// "首页": writes the page shown, checks the workspace, seeds the default
// records and builds the root level; false (the mode unchanged) when a check
// failed.
bool EnterHomeMode(NavigationContext& ctx);
// "点菜": the same for ordering mode (the page shown written first), one page per category, the strip on
// the first page. A first page that cannot be built is reported as a page
// step reports it; the mode is entered all the same.
bool EnterOrderingMode(NavigationContext& ctx);

// A category label clicked: its tab `index` shown at page 1 (the page left
// saved and cleared first). A failing build still gets
// the strip.
void ShowCategory(NavigationContext& ctx, int index, const std::string& labelText);

// "下一级"/"下一页" and "上一级"/"上一页": the shown page saved, cleared and
// built at the next or previous page or level. The next level of the
// ordering entry picture enters ordering mode.
void NextPageCommand(NavigationContext& ctx);
void PreviousPageCommand(NavigationContext& ctx);

// Shows the page at `at`: the page shown is left the ordinary way (written
// first, as every road away from it writes it; a failing write stops here),
// the mode entered where it differs, then the home level (`parent` the level
// the upper-level step returns to) or the category's ordering page built
// from the records with its counter, step label, buttons and strip. Returns
// the page shown at `at` (also when its build failed, which is reported),
// nullptr when it could not be reached. Without `build` a page stepped to is
// left cleared for the caller to build (a mode entered builds its first page
// all the same). A category the menu no longer lists is told in the status
// strip.
TMS* ShowLocation(NavigationContext& ctx, const Location& at, const std::string& parent, bool build = true);

// ShowLocation for a page a check or a list names: a home level gets the
// parent and the depth of the pictures that open it (a level that none opens
// stands right under the root level).
TMS* ShowPageAt(NavigationContext& ctx, const Location& at);

} // namespace qv::commands
