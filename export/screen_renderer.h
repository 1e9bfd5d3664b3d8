#pragma once

#include "export/menu_screens.h"

#include <QImage>

namespace qv {

class TMS;

// The page's elements on its background as the device shows them: what the
// page draws of the screen, without its handles and without any widget
// that is not the page's own (the category strip, the guides).
QImage DrawScreen(TMS& page);

// Draws screens of the menu as the device shows them, by the canvas's own
// painting: each screen is a page sheet that is never put on the screen,
// built from the records by the editor's builders and drawn without handles,
// guides, selection or category strip. The screen of the editor's shown
// page, when one is given, is that page itself as the operator sees it.
// Reads, never writes.
class ScreenRenderer {
public:
    explicit ScreenRenderer(Workspace workspace, RecordLines given = {}, TMS* shown = nullptr);

    // The screen, TMS::ScreenRect's size. A page whose records cannot be
    // built throws what the build throws.
    QImage Render(const MenuScreen& screen) const;

    const Workspace& workspace() const { return mWorkspace; }
    const RecordLines& Given() const { return mGiven; }

private:
    Workspace mWorkspace;
    RecordLines mGiven;
    TMS* mShown;
    Location mShownAt;
};

} // namespace qv
