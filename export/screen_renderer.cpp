#include "export/screen_renderer.h"

#include "canvas/canvas_element.h"
#include "canvas/canvas_state.h"
#include "canvas/page_io.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/tms.h"
#include "platform/desktop/prompt.h"

#include <QPainter>

#include <utility>

namespace qv {

namespace {

// The pictures a build cannot show stand as placeholders in the drawing;
// nobody is there to be told.
class QuietPrompt : public Prompt {
public:
    void ShowMessage(const QString&) override {}
    Answer MessageBox(const QString&, const QString&, Icon, Buttons) override { return Answer::Cancel; }
    std::optional<QString> OpenFile(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int ExecDialog(QDialog&) override { return 0; }
};

} // namespace

QImage DrawScreen(TMS& page) {
    const bool handles = std::exchange(page.DrawsHandles, false);
    QImage image(TMS::ScreenRect().size(), QImage::Format_RGB32);
    image.fill(page.PageColour());
    {
        QPainter painter(&image);
        const QRegion screen(TMS::ScreenRect());
        page.Background->render(&painter, page.Background->pos(), screen, QWidget::DrawChildren);
        // In stacking order, as the page composes them.
        for (QObject* child : page.children()) {
            auto* e = qobject_cast<CanvasElement*>(child);
            if (!e || !e->isVisibleTo(&page)) continue;
            e->render(&painter, e->pos(), QRegion(), QWidget::DrawChildren);
        }
    }
    page.DrawsHandles = handles;
    return image;
}

namespace {

// Where the editor's page stands in the menu: a home level is one screen,
// whatever the level steps counted in its PageNo.
Location LocationOfShown(const TMS* page) {
    if (!page) return {};
    const EditorMode mode = page->Context().state.Mode();
    if (mode == EditorMode::Ordering) return OrderingPageAt(page->Frame.at.category, page->Frame.at.pageNo);
    if (mode == EditorMode::Home) return HomeLevelAt(page->Frame.at.screenId);
    return {};
}

} // namespace

ScreenRenderer::ScreenRenderer(Workspace workspace, RecordLines given, TMS* shown)
    : mWorkspace(std::move(workspace)), mGiven(std::move(given)), mShown(shown), mShownAt(LocationOfShown(shown)) {}

QImage ScreenRenderer::Render(const MenuScreen& screen) const {
    if (mShown && screen.at == mShownAt) return DrawScreen(*mShown);
    CanvasState state(mWorkspace);
    state.CurrentRecordFile = std::string(screen.at.RecordFile());
    RecordingCanvasHost host;
    QuietPrompt prompt;
    TMS page(CanvasContext{state, host, prompt});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    TakeMainWindowLook(page);
    page.resize(TMS::ScreenRect().size());
    const std::vector<std::string> lines = LinesOf(mWorkspace, mGiven, screen.at.RecordFile());
    if (screen.at.mode == EditorMode::Ordering) {
        StartOrderingPage(page, screen.categoryLine);
        page.Frame.at.pageNo = screen.at.pageNo;
        BuildOrderingPage(page, lines);
    } else {
        StartHomePage(page);
        page.Frame.at.screenId = screen.at.screenId;
        BuildHomeLevel(page, lines);
    }
    // Shown without a window, so that the page and its elements are laid out
    // and polished as a shown page is.
    page.show();
    QImage image = DrawScreen(page);
    page.hide();
    return image;
}

} // namespace qv
