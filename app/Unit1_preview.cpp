// TForm1: the preview server's toolbar button.
#include "app/Unit1.h"

#include "app/address_window.h"

#include "preview/preview_checks.h"
#include "preview/preview_server.h"
#include "records/record_store.h"

#include <QPushButton>

namespace qv {

namespace {
const QString kStartCaption = QStringLiteral("开启服务");
const QString kStopCaption = QStringLiteral("停止服务");
} // namespace

void TForm1::Button4Click() {
    Guarded([&] {
        // While files are missing the button neither starts nor stops the server.
        const records::RecordStore store(mState.workspace);
        if (!RunPreviewChecks(store, mState.NoticeList)) {
            mState.NoticeHeading = QString::fromUtf8(kPreviewNoticeHeading.data(), kPreviewNoticeHeading.size());
            ShowNotice();
            return;
        }
        if (Button4->text() != kStartCaption) {
            StopPreviewServer();
            return;
        }
        if (!mServer) mServer = std::make_unique<PreviewServer>(mState.workspace.Root(), mPreviewPort);
        mServer->SetDocumentRoot(mState.workspace.Root());
        mServer->Start();
        Button4->setText(kStopCaption);
        AnnouncePreviewAddresses(this, Panel2, mPreviewPort);
    });
}

void TForm1::StopPreviewServer() {
    if (mServer) mServer->Stop();
    Button4->setText(kStartCaption);
    WithdrawPreviewAddresses(this, Panel2);
}

} // namespace qv
