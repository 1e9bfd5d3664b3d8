// TForm1: the preview server's toolbar button.
#include "app/Unit1.h"

#include "app/address_window.h"
#include "commands/editing_commands.h"

#include "preview/preview_checks.h"
#include "preview/preview_server.h"
#include "records/record_store.h"

#include <QPushButton>

namespace qv {

void TForm1::Button4Click() {
    // While files are missing the button neither starts nor stops the server.
    const records::RecordStore store(mState.workspace);
    if (!RunPreviewChecks(store, mState.NoticeList)) {
        mState.NoticeHeading = QString::fromUtf8(kPreviewNoticeHeading.data(), kPreviewNoticeHeading.size());
        ShowNotice();
        return;
    }
    if (PreviewRunning()) {
        StopPreviewServer();
        return;
    }
    // The server object is made at the first start and kept when stopped; later presses reuse it.
    if (!mServer) mServer = std::make_unique<PreviewServer>(mState.workspace.Root(), mPreviewPort);
    // Set again at each start, because a kept server would otherwise go on with the root it was
    // given when made.
    mServer->SetDocumentRoot(mState.workspace.Root());
    mServer->Start();
    SetServerButtonCaption(commands::ServerStopCaption());
    AnnouncePreviewAddresses(this, Panel2, PreviewAddressRoom(), mPreviewPort);
}

// Before the first start there is no server object, which counts as not running.
bool TForm1::PreviewRunning() const { return mServer && mServer->IsRunning(); }

// Shared by the toolbar button and FormClose, so the caption and the announced addresses are
// withdrawn whichever way the server ends.
void TForm1::StopPreviewServer() {
    if (mServer) mServer->Stop();
    SetServerButtonCaption(commands::ServerStartCaption());
    WithdrawPreviewAddresses(this, Panel2);
}

} // namespace qv
