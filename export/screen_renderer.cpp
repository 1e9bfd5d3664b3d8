#include "export/screen_renderer.h"

#include "canvas/editor_state.h"
#include "canvas/page_io.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/selection.h"
#include "canvas/tms.h"
#include "platform/desktop/prompt.h"

#include <QPainter>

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

ScreenRenderer::ScreenRenderer(Workspace workspace, RecordLines given)
    : mWorkspace(std::move(workspace)), mGiven(std::move(given)) {}

QImage ScreenRenderer::Render(const MenuScreen& screen) const {
    EditorState state(mWorkspace);
    state.CurrentRecordFile = std::string(screen.at.RecordFile());
    state.CurrentScreenId = screen.at.screenId;
    RecordingCanvasHost host;
    QuietPrompt prompt;
    TMS page(CanvasContext{state, host, prompt});
    page.setAttribute(Qt::WA_DontShowOnScreen);
    TakeMainWindowLook(page);
    page.DrawsHandles = false;
    page.resize(TMS::ScreenRect().size());
    const std::vector<std::string> lines = LinesOf(mWorkspace, mGiven, screen.at.RecordFile());
    if (screen.at.mode == EditorMode::Ordering) {
        StartOrderingPage(page, screen.categoryLine);
        page.PageNo = screen.at.pageNo;
        BuildOrderingPage(page, lines);
    } else {
        StartHomePage(page);
        BuildHomeLevel(page, lines);
    }
    ClearSelection(state, host);
    // Shown without a window, so that the page and its elements are laid out
    // and painted as a shown page is.
    page.show();
    QImage image(TMS::ScreenRect().size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    page.render(&image, QPoint(), QRegion(TMS::ScreenRect()));
    page.hide();
    return image;
}

} // namespace qv
