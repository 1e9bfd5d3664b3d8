#include "app/startup.h"

#include "commands/Unit3.h"
#include "adfilm/video_settings.h"
#include "commands/Unit10.h"
#include "commands/Unit7.h"
#include "commands/Unit9.h"
#include "commands/Unit2.h"
#include "commands/Unit5.h"
#include "commands/Unit6.h"
#include "commands/Unit8.h"
#include "platform/desktop/prompt.h"
#include "platform/desktop/single_instance.h"
#include "platform/errors.h"
#include "platform/stale_temps.h"
#include "platform/workspace.h"
#include "records/record_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <unistd.h>

namespace qv {

CreatedDialogs CreateDialogs(TForm1& mainWindow) {
    EditorState& state = mainWindow.State();
    Prompt& prompt = mainWindow.prompt();
    CreatedDialogs out;
    AppDialogs& d = out.dialogs;
    d.form5 = new TForm5(state, prompt, &mainWindow);
    d.form3 = new TForm3(state.workspace, prompt, &mainWindow);
    d.form6 = new TForm6(&mainWindow);
    d.form2 = new TForm2(state, prompt, &mainWindow);
    d.form7 = new TForm7(state, &mainWindow);
    d.form8 = new TForm8(&mainWindow);
    d.form9 = new TForm9(&mainWindow);
    out.form10 = new TForm10(&mainWindow);
    mainWindow.AttachDialogs(d);
    return out;
}

bool TakeWorkspace(const SingleInstance& instance, const Workspace& workspace, const QString& programName,
                   Prompt& prompt) {
    if (instance.isPrimary()) {
        if (instance.holdsWorkspaceLock()) RemoveStaleWorkspaceTemporaries(workspace, programName);
        return true;
    }
    if (!instance.requestAnswered()) prompt.ShowMessage(WorkspaceOpenElsewhereMessage(instance));
    return false;
}

namespace {

// The translation context of the start's own texts.
struct StartupTexts {
    Q_DECLARE_TR_FUNCTIONS(qv::Startup)
};

} // namespace

QString WorkspaceOpenElsewhereMessage(const SingleInstance& instance) {
    if (instance.holderHostName().isEmpty())
        return StartupTexts::tr("此工作区已在另一个编辑器中打开，不能同时编辑！");
    QString text = StartupTexts::tr("此工作区已在另一个编辑器中打开（主机%1，进程%2），不能同时编辑！")
                       .arg(instance.holderHostName())
                       .arg(instance.holderPid());
    // Whether an editor on another machine still runs cannot be seen from
    // here: the operator who knows it has ended may remove its lock.
    if (!instance.holderOnThisMachine())
        text += StartupTexts::tr("\n如该编辑器已经关闭，请删除%1后再启动！")
                    .arg(QDir::toNativeSeparators(instance.lockFilePath()));
    return text;
}

std::vector<std::filesystem::path> RemoveStaleWorkspaceTemporaries(const Workspace& workspace,
                                                                   const QString& programName) {
    // Resolved as the writers resolve them, so the folders and the names are
    // the ones the temporary names were made from.
    const std::string rewritten[] = {"TXT\\" + std::string(records::kHomeFile),
                                     "TXT\\" + std::string(records::kOrderingFile), std::string(adfilm::kVideoFile),
                                     programName.toStdString() + ".txt"};
    std::map<std::filesystem::path, std::vector<std::string>> byFolder;
    auto add = [&](const std::filesystem::path& file) {
        std::error_code ec;
        std::filesystem::path folder = std::filesystem::canonical(file.parent_path(), ec);
        if (ec) folder = file.parent_path();
        std::vector<std::string>& names = byFolder[folder];
        const std::string name = file.filename().string();
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    for (const std::string& relative : rewritten) {
        const std::filesystem::path path = workspace.Resolve(relative);
        add(path);
        // A record file that is a symbolic link is rewritten beside its
        // target, under the target's name, where that stays inside the
        // workspace (the clean-up passes over any other folder).
        std::error_code ec;
        if (std::filesystem::is_symlink(path, ec)) {
            try {
                add(workspace.Confine(path));
            } catch (const EFOpenError&) {
                // Not rewritten there, so nothing of ours lies beside it.
            }
        }
    }
    std::vector<std::filesystem::path> removed;
    for (const auto& [folder, names] : byFolder) {
        auto some = RemoveStaleTemporaryFiles(workspace, folder, names);
        removed.insert(removed.end(), some.begin(), some.end());
    }
    // Pictures are brought into TP through a hidden copy that takes its name
    // once it is whole.
    auto copies = RemoveStalePictureCopies(workspace, workspace.Resolve("TP"));
    removed.insert(removed.end(), copies.begin(), copies.end());
    return removed;
}

namespace {

// The socket pair of the one TerminationRequests: [0] read by the notifier,
// [1] written by the handler.
int gTermination[2] = {-1, -1};

void OnTerminationSignal(int) {
    // Only async-signal-safe calls here; errno belongs to the interrupted code.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(gTermination[1], &byte, 1);
    errno = saved;
}

} // namespace

TerminationRequests::TerminationRequests(QObject* parent) : QObject(parent) {
    if (gTermination[0] >= 0) throw std::logic_error("a second TerminationRequests");
    // Non-blocking both ways: the handler never waits, the drain never blocks.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, gTermination) != 0)
        throw std::runtime_error("socketpair failed");
    mNotifier = new QSocketNotifier(gTermination[0], QSocketNotifier::Read, this);
    connect(mNotifier, &QSocketNotifier::activated, this, &TerminationRequests::Drain);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
}

TerminationRequests::~TerminationRequests() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    delete mNotifier;
    for (int& fd : gTermination) {
        ::close(fd);
        fd = -1;
    }
}

void TerminationRequests::Drain() {
    char bytes[64];
    bool any = false;
    while (::read(gTermination[0], bytes, sizeof bytes) > 0) any = true;
    if (any) emit requested();
}

} // namespace qv
