#pragma once

#include "app/Unit1.h"

#include <QObject>
#include <QString>

#include <filesystem>
#include <vector>

class QSocketNotifier;

namespace qv {

class Prompt;
class SingleInstance;
class TForm10;
class Workspace;

// The dialogs of the program, created hidden after the main window in the
// start-up order: TForm5, TForm3, TForm6, TForm2, TForm7, TForm8, TForm9,
// TForm10. They belong to the main window and live as long as it does.
struct CreatedDialogs {
    AppDialogs dialogs;
    TForm10* form10 = nullptr;
};
CreatedDialogs CreateDialogs(TForm1& mainWindow);

// Whether this start becomes the editor of `workspace`. The one holding the
// workspace's lock goes on, and first removes what killed rewrites of an
// earlier editor left behind (an editor running without that lock removes
// nothing: it cannot know that nobody else is saving). A later start ends: it has asked the running
// editor to show itself, or, when that editor cannot be reached (another
// user, runtime folder or machine), `prompt` says that the workspace is open
// elsewhere. `programName` names the assertion log, as for the reporter.
bool TakeWorkspace(const SingleInstance& instance, const Workspace& workspace, const QString& programName,
                   Prompt& prompt);

// The message of a start that finds the workspace held by an editor it cannot
// reach.
QString WorkspaceOpenElsewhereMessage(const SingleInstance& instance);

// Removes the temporary files of killed rewrites beside the files the editor
// rewrites (the record files and the ad-film settings in TXT, the assertion
// log at the root); returns what was removed. Only for the lock's holder: a
// running editor's rewrite in progress looks the same.
std::vector<std::filesystem::path> RemoveStaleWorkspaceTemporaries(const Workspace& workspace,
                                                                   const QString& programName);

// SIGTERM (a kiosk's shutdown, `kill`) as a Qt signal: the signal handler
// only writes one byte into a socket pair, and a QSocketNotifier on its other
// end emits requested() from the event loop, where the editor can save. One
// at a time; the default action comes back when it is destroyed.
class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested();

private:
    void Drain();

    QSocketNotifier* mNotifier = nullptr;
};

} // namespace qv
