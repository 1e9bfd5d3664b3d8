// TForm1: the whole menu exported and printed, each handed to export/.
#include "app/Unit1.h"

#include "export/menu_export.h"
#include "platform/desktop/prompt.h"

#include <QDir>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>

namespace qv {

namespace {

// The folder a file dialog of the export starts in: where the last one was
// left, else the operator's home (not the workspace, which the device reads).
QString StartFolder(const EditorState& state) {
    return state.LastDialogFolder.isEmpty() ? QDir::homePath() : state.LastDialogFolder;
}

std::filesystem::path PathOf(const QString& chosen) { return std::filesystem::path(chosen.toStdString()); }

} // namespace

void TForm1::ExportPdfClick() {
    const auto file = mPrompt->SaveFile(tr("导出PDF"), QDir(StartFolder(mState)).filePath(QStringLiteral("menu.pdf")),
                                        tr("PDF文件 (*.pdf)"));
    if (!file) return;
    mState.LastDialogFolder = QFileInfo(*file).absolutePath();
    ExportShownMenu([&](const ScreenRenderer& renderer, const std::vector<MenuScreen>& screens) {
        ExportMenuPdf(PathOf(*file), renderer, screens);
    });
}

void TForm1::ExportPngClick() {
    const auto folder = mPrompt->ChooseFolder(tr("导出图片"), StartFolder(mState));
    if (!folder) return;
    mState.LastDialogFolder = *folder;
    ExportShownMenu([&](const ScreenRenderer& renderer, const std::vector<MenuScreen>& screens) {
        ExportMenuPng(PathOf(*folder), renderer, screens);
    });
}

void TForm1::ExportShownMenu(const MenuWriter& write) {
    const ScreenRenderer renderer(mState.workspace, ShownPageRecords(BuiltPage()), BuiltPage());
    const std::vector<MenuScreen> screens = MenuScreens(renderer.workspace(), renderer.Given());
    write(renderer, screens);
    mPrompt->MessageBox(tr("完成"), tr("已导出%1个画面。").arg(screens.size()), Prompt::Icon::Information,
                        Prompt::Buttons::Ok);
}

void TForm1::PrintClick() {
    // The records are read before the dialog, so that what is printed is
    // the menu as it stood when the operator asked for it.
    const ScreenRenderer renderer(mState.workspace, ShownPageRecords(BuiltPage()), BuiltPage());
    const std::vector<MenuScreen> screens = MenuScreens(renderer.workspace(), renderer.Given());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(tr("菜单"));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("打印"));
    if (mPrompt->ExecDialog(dialog) != QDialog::Accepted) return;
    PaintMenu(printer, renderer, screens);
}

} // namespace qv
