#pragma once

#include "export/menu_screens.h"

#include <QImage>

namespace qv {

// Draws screens of the menu as the device shows them, by the canvas's own
// painting: each screen is a page sheet that is never put on the screen,
// built from the records by the editor's builders and drawn without handles,
// guides, selection or category strip. Reads, never writes.
class ScreenRenderer {
public:
    explicit ScreenRenderer(Workspace workspace, RecordLines given = {});

    // The screen, TMS::ScreenRect's size. A page whose records cannot be
    // built throws what the build throws.
    QImage Render(const MenuScreen& screen) const;

    const Workspace& workspace() const { return mWorkspace; }
    const RecordLines& Given() const { return mGiven; }

private:
    Workspace mWorkspace;
    RecordLines mGiven;
};

} // namespace qv
