// TForm1: what happens at creation and at the end of the main window.
#include "app/Unit1.h"

#include "app/command_table.h"
#include "app/shape_button.h"
#include "canvas/page_io.h"
#include "canvas/tms.h"
#include "commands/editing_commands.h"
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/prompt.h"
#include "platform/desktop/single_instance.h"
#include "preview/preview_server.h"
#include "records/workspace_files.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif

namespace qv {

void TForm1::FormCreate() {
    // The single-instance probe runs in the program start, before any window:
    // a second start asks this window to restore itself and ends at once.
    setWindowTitle(MainWindowCaption());
    Action(CommandId::About)->setText(AboutButtonCaption());
    mState.NoticeList.clear();
    mState.NoticeHeading.clear();

    mHotKeys = new GlobalHotKeys(this);
    connect(mHotKeys, &GlobalHotKeys::hotKey, this, &TForm1::hotykey);
    mHotKeys->Register(this);

    // The session may end, or the program be told to quit, with the window
    // open: the page is written then without a question, which nobody could
    // answer.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QCoreApplication::aboutToQuit, this, &TForm1::SaveBeforeEnd);
#if QT_CONFIG(sessionmanager)
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SaveBeforeEnd(); });
#endif
    }

    // Empty record and ad-film files and the log folder; failures are silent.
    records::EnsureWorkspaceFiles(mState.workspace);
}

bool TForm1::FormCloseQuery() {
    TMS* page = BuiltPage();
    // The records decide, not a flag: a page moved and moved back loses nothing.
    if (!page || !PageDiffersFromRecords(*page)) return true;
    switch (mPrompt->MessageBox(QStringLiteral("提示"), QStringLiteral("本页的修改尚未保存，是否保存？"),
                                Prompt::Icon::Information, Prompt::Buttons::SaveDiscardCancel)) {
    case Prompt::Answer::Save: {
        bool saved = false;
        Guarded([&] {
            auto ctx = Context();
            saved = commands::SaveShownPage(ctx, page);
        });
        return saved;
    }
    case Prompt::Answer::Discard:
        mEndSettled = true;
        return true;
    default: return false;
    }
}

void TForm1::SaveBeforeEnd() {
    if (mEndSettled) return;
    TMS* page = BuiltPage();
    if (page && PageDiffersFromRecords(*page)) Guarded([&] {
        auto ctx = Context();
        commands::SaveShownPage(ctx, page);
    });
}

void TForm1::EndOnTermination() {
    SaveBeforeEnd();
    mEndSettled = true;
    // Every event loop ends, a modal one too; no window is asked to close.
    QCoreApplication::exit(0);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (!mEndSettled && !FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

void TForm1::FormClose() {
    if (PreviewRunning()) StopPreviewServer();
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
