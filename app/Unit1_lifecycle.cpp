// TForm1: what happens at creation and at the end of the main window.
#include "app/Unit1.h"

#include "app/shape_button.h"
#include "commands/editing_commands.h"
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/single_instance.h"
#include "preview/preview_server.h"
#include "records/workspace_files.h"

#include <QPushButton>

namespace qv {

void TForm1::FormCreate() {
    // The single-instance probe runs in the program start, before any window:
    // a second start asks this window to restore itself and ends at once.
    setWindowTitle(MainWindowCaption());
    fcShapeBtn1->setText(AboutButtonCaption());
    mState.NoticeList.clear();
    mState.NoticeHeading.clear();

    mHotKeys = new GlobalHotKeys(this);
    connect(mHotKeys, &GlobalHotKeys::hotKey, this, &TForm1::hotykey);
    mHotKeys->Register(this);

    // Empty record and ad-film files and the log folder; failures are silent.
    records::EnsureWorkspaceFiles(mState.workspace);
}

void TForm1::FormClose() {
    if (Button4->text() == commands::kServerStopCaption) StopPreviewServer();
}

void TForm1::FormDestroy() {
    if (mDestroyed) return;
    mDestroyed = true;
    if (mServer) mServer->Stop();
    if (mHotKeys) mHotKeys->Unregister();
}

void TForm1::RestoreFromSecondStart() {
    SingleInstance::RestoreWindow(this);
}

} // namespace qv
