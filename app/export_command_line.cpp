/*
 * Runs the menu export from the command line in place of the editor. ParseExportArguments turns
 * the arguments into a request, and RunExport carries it out: it finds the workspace, collects its
 * screens once and hands the same list to the PDF and the PNG export.
 */
#include "app/export_command_line.h"

#include "export/menu_export.h"
#include "platform/desktop/fonts.h"
#include "platform/errors.h"

#include <QApplication>

#include <cstdio>
#include <string_view>

namespace qv {

std::optional<ExportRequest> ParseExportArguments(int argc, char** argv, std::string& error) {
    ExportRequest request;
    bool any = false, exports = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        std::filesystem::path* target = nullptr;
        if (arg == "--workspace") target = &request.workspace;
        else if (arg == "--export-pdf") target = &request.pdf;
        else if (arg == "--export-png") target = &request.pngFolder;
        // An unknown option sets the error but the scan goes on. Arguments without a leading "--",
        // such as Qt's "-platform", are passed over.
        if (!target) {
            if (arg.starts_with("--")) error = "unknown option " + std::string(arg);
            continue;
        }
        any = true;
        // A workspace alone is no export, which the check after the loop reports.
        exports = exports || target != &request.workspace;
        if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
            error = std::string(arg) + " needs a value";
            return request;
        }
        *target = argv[++i];
    }
    if (!any) {
        error.clear();  // options of Qt's own are the editor's business
        return std::nullopt;
    }
    if (!exports && error.empty()) error = "--workspace is for --export-pdf and --export-png";
    return request;
}

int RunExport(const ExportRequest& request, int argc, char** argv) {
    // No window is made: a chain at night has no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while QApplication is constructed, so the variable must be set before
    // this. The executable's folder, asked for below, needs the application object too.
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("QVEdit"));
    InstallFontSubstitutions();
    try {
        const std::filesystem::path root =
            request.workspace.empty() ? std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
                                      : std::filesystem::absolute(request.workspace);
        // Like any standard exception in this block, this ends as a line on stderr and exit code
        // 1.
        if (!std::filesystem::is_directory(root)) throw EFOpenError("No workspace folder " + root.string());
        const ScreenRenderer renderer{Workspace(root)};
        const std::vector<MenuScreen> screens = MenuScreens(renderer.workspace());
        if (!request.pdf.empty()) ExportMenuPdf(request.pdf, renderer, screens);
        if (!request.pngFolder.empty()) ExportMenuPng(request.pngFolder, renderer, screens);
        std::printf("%zu screens exported\n", screens.size());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "QVEdit: %s\n", e.what());
        return 1;
    }
}

} // namespace qv
