// The program start of the editor: diagnostics, fonts, the single-instance
// rule, the main window and its dialogs, then the message loop.
#include "app/Unit1.h"
#include "app/export_command_line.h"
#include "app/startup.h"
#include "canvas/snapping.h"
#include "diagnostics/uErrorProc.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/prompt.h"
#include "platform/desktop/single_instance.h"
#include "platform/workspace.h"
#include "preview/preview_server.h"
#include "versions/version_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QScreen>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // An export for a chain: no window, no single-instance rule, nothing written
    // but the files asked for.
    std::string argumentError;
    if (auto request = qv::ParseExportArguments(argc, argv, argumentError)) {
        if (!argumentError.empty()) {
            std::fprintf(stderr, "QVEdit: %s\nusage: QVEdit [--workspace DIR] [--export-pdf FILE] [--export-png DIR]\n",
                         argumentError.c_str());
            return 2;
        }
        return qv::RunExport(*request, argc, argv);
    }

    // Failures are reported from the first event on.
    qv::QVApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QVEdit"));
    qv::ApplyRegionalSettings();
    qv::RaiseDescriptorLimit();  // for the preview server's connections

    // The workspace is the executable's folder, never the working folder.
    const QString folder = QCoreApplication::applicationDirPath();
    const std::filesystem::path root = QDir::toNativeSeparators(folder).toStdString();
    qv::WidgetPrompt reporterPrompt;
    qv::ExceptionReporter reporter(root, qv::ExceptionReporter::ProgramName(), reporterPrompt);
    reporter.SetExecutablePath(QCoreApplication::applicationFilePath());
    qv::ExceptionReporter::Install(&reporter);

    // Before any widget: Chinese faces and Qt's own Chinese button texts.
    qv::InstallFontSubstitutions();
    qv::InstallChineseTranslations(app);

    // One editor per workspace: a second start asks the running editor to
    // show itself, or says that the workspace is open elsewhere, and ends
    // here. The holder of the workspace first clears what killed saves left.
    qv::SingleInstance instance(folder);
    if (!qv::TakeWorkspace(instance, qv::Workspace(root), qv::ExceptionReporter::ProgramName(), reporterPrompt))
        return instance.requestAnswered() ? 0 : 1;

    int result = 1;
    try {
        // Every change of a record file or a picture keeps its earlier bytes
        // under log\versions first.
        qv::Workspace workspace(root);
        workspace.SetKeeper(std::make_shared<qv::versions::VersionStore>(root));
        qv::TForm1 form1{workspace};
        form1.State().SnapToGuides = qv::LoadSnapToGuides();  // as the operator left it
        form1.State().Grid = qv::LoadGrid();
        reporterPrompt.SetParent(&form1);
        QObject::connect(&instance, &qv::SingleInstance::restoreRequested, &form1,
                         &qv::TForm1::RestoreFromSecondStart);
        qv::CreateDialogs(form1);
        // A SIGTERM writes the page and ends the program, as the session's end does.
        qv::TerminationRequests termination;
        QObject::connect(&termination, &qv::TerminationRequests::requested, &form1, &qv::TForm1::EndOnTermination);
        if (QScreen* screen = form1.screen()) form1.FitToScreen(screen->availableGeometry());
        form1.show();
        result = app.exec();
        reporterPrompt.SetParent(nullptr);
    } catch (const std::exception& e) {
        qv::ReportException(nullptr, e);
    } catch (...) {
        qv::ReportException(nullptr);
    }
    qv::ExceptionReporter::Install(nullptr);
    return result;
}
