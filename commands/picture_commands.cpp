// Adding pictures and dish pictures: the picture-file check, the file
// dialogs, the add-picture command and AddImage.
#include "canvas/selection.h"
#include "canvas/toolbar_states.h"
#include "commands/editing_commands.h"

#include "canvas/captions.h"
#include "canvas/tms.h"
#include "canvas/ta.h"
#include "catalogue/QVMem.h"
#include "commands/texts.h"
#include "commands/Unit2.h"
#include "commands/edit_history.h"
#include "commands/page_room.h"
#include "platform/desktop/chosen_file.h"
#include "platform/desktop/file_name_part.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/version.h"
#include "records/record_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>

namespace qv::commands {

namespace {

// The extension as written, with its dot; empty when the name has none.
QString ExtensionPart(const QString& path) {
    QString name = FileNamePart(path);
    qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? QString() : name.mid(dot);
}

} // namespace

bool PrepareDishPicture(const EditorState& state, Prompt& prompt, const std::string& code, const QString& source,
                        std::optional<PictureIntoTp>& intake) {
    const Workspace& ws = state.workspace;
    QString target = FromGbk(code) + ExtensionPart(source);
    if (!CheckChosenName(target, NameUse::Picture, prompt)) return false;
    // The dish's picture under the three usual extensions, and under the
    // chosen file's own: each is replaced by the new one after one question,
    // so that the dish has one picture in TP and its record names it.
    QStringList extensions = {QStringLiteral(".jpg"), QStringLiteral(".bmp"), QStringLiteral(".png")};
    if (const QString own = ExtensionPart(source); !extensions.contains(own, Qt::CaseInsensitive)) extensions << own;
    const std::string stem = "TP\\" + GbkNameToFileSystem(code);
    std::vector<std::filesystem::path> existing;
    for (const QString& ext : extensions) {
        if (auto found = ws.Find(stem + ext.toStdString()); found && std::filesystem::is_regular_file(*found))
            existing.push_back(*found);
    }
    // Records on other pages name the dish's picture file: a new picture in
    // another format takes that file's name (stored in its format), so that
    // none of them is left naming a file that is gone.
    const auto extensionOf = [](const std::filesystem::path& file) {
        return QString::fromStdString(file.extension().string());
    };
    const bool sameFormatThere = std::any_of(existing.begin(), existing.end(), [&](const auto& file) {
        return extensionOf(file).compare(ExtensionPart(source), Qt::CaseInsensitive) == 0;
    });
    if (!existing.empty() && !sameFormatThere)
        target = FromGbk(code) + extensionOf(existing.front());
    // A picture that cannot be read is refused by AddImage with its message;
    // it is not copied.
    return PictureIntoTp::Prepare(ws, prompt, source, target, Texts::tr("对应此菜品的图片已存在，是否替换？"),
                                  existing, intake) != PictureIntoTp::Outcome::Declined;
}

QString MainPictureFilter() {
    return QStringLiteral(
        "All (*.jpg *.jpeg *.bmp *.png *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
        "Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;Metafiles (*.wmf);;png (*.png)");
}

QString StandardPictureFilter() {
    return QStringLiteral(
        "All (*.jpg *.jpeg *.png *.bmp *.ico *.emf *.wmf);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;"
        "Portable Network Graphics (*.png);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
        "Metafiles (*.wmf)");
}

std::optional<QString> ChoosePictureFile(EditorState& state, Prompt& prompt, const QString& filter) {
    QString folder = state.LastDialogFolder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const auto tp = state.workspace.Find("TP");
        folder = QString::fromStdString((tp && std::filesystem::is_directory(*tp) ? *tp : state.workspace.Root()).string());
    }
    std::optional<QString> chosen = prompt.OpenFile(Texts::tr("打开"), folder, filter);
    if (chosen && !chosen->isEmpty()) state.LastDialogFolder = QFileInfo(*chosen).absolutePath();
    if (chosen && chosen->isEmpty()) return std::nullopt;
    return chosen;
}

bool CheckPictureFile(const QString& path, Prompt& prompt, bool nameIsRecorded) {
    const QString name = FileNamePart(path);
    static const QString illegal = QStringLiteral(" @#$&()-+");
    for (QChar c : name) {
        if (illegal.contains(c)) {
            prompt.ShowMessage(name + Texts::tr("图片名称不能含有非法字符!"));
            return false;
        }
    }
    if (nameIsRecorded && !CheckChosenName(name, NameUse::Picture, prompt)) return false;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        prompt.ShowMessage(name + Texts::tr("图片不存在!"));
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError("Cannot open file \"" + path.toStdString() + "\". " + file.errorString().toStdString());
    const qint64 size = file.size();
    file.close();
    if (size == 0) {
        prompt.ShowMessage(name + Texts::tr("无效图片!"));
        return false;
    }
    if (size > 1048576) prompt.ShowMessage(name + Texts::tr("图片过大，请将其修改为1024*768分辨率的图片！"));
    return true;
}

void AddPictureCommand(CommandContext& ctx, TForm2& editDialog) {
    EditorState& state = ctx.state;
    StepRecorder step(ctx, Texts::tr("添加图片"));
    if (state.Mode() == EditorMode::Ordering) {
        editDialog.SetAddImage([&ctx](const PictureChoice& choice, PictureIntoTp* intake) {
            return intake ? AddImageIntoTp(ctx, choice, *intake) : AddImage(ctx, choice);
        });
        struct Unbind {
            TForm2& dialog;
            ~Unbind() { dialog.SetAddImage(nullptr); }
        } unbind{editDialog};
        ctx.prompt.ExecDialog(editDialog);
        return;
    }
    std::optional<QString> chosen = ChoosePictureFile(state, ctx.prompt, MainPictureFilter());
    if (!chosen) return;
    if (!CheckPictureFile(*chosen, ctx.prompt)) return;
    const PictureChoice choice{.path = chosen->toStdString()};
    std::optional<PictureIntoTp> intake;
    switch (PreparePlainPicture(state, ctx.prompt, *chosen, intake)) {
    case PictureIntoTp::Outcome::Declined: return;
    case PictureIntoTp::Outcome::Undecodable: AddImage(ctx, choice); return;  // refused there, with its message
    case PictureIntoTp::Outcome::Ready: AddImageIntoTp(ctx, choice, *intake); return;
    }
}

PictureIntoTp::Outcome PreparePlainPicture(const EditorState& state, Prompt& prompt, const QString& source,
                                           std::optional<PictureIntoTp>& intake) {
    const QString name = FileNamePart(source);
    // Spelled out: the translation tools lose the context in a function that returns a nested type.
    const QString question = QCoreApplication::translate("qv::commands", "图片在TP文件夹中已存在，是否替换？");
    return PictureIntoTp::Prepare(state.workspace, prompt, source, name, name + question, {}, intake);
}

bool AddImageIntoTp(CommandContext& ctx, const PictureChoice& choice, PictureIntoTp& intake) {
    StepRecorder step(ctx, Texts::tr("添加图片"));
    // The copy into TP is part of the step: its undo takes the copy away
    // again (and puts back what it replaced).
    if (ctx.history) ctx.history->TrackFiles(intake.TouchedFiles());
    PictureChoice placed = choice;
    if (choice.use == PictureChoice::Use::Background) {
        placed.path = intake.Commit().string();
        return AddImage(ctx, placed);
    }
    placed.path = intake.Source().string();
    if (!AddImage(ctx, placed)) return false;
    TA* element = ctx.state.SelectedPicture;
    try {
        const std::filesystem::path copy = intake.Commit();
        if (element) element->SetPicture(copy);
    } catch (...) {
        if (element) DiscardUnfinishedPicture(ctx, element);
        throw;
    }
    return true;
}

void DiscardUnfinishedPicture(CommandContext& ctx, TA* element) {
    ctx.page->Pictures.Discard(element);
    toolbar::AfterPictureDiscarded(ctx.host);
}

bool AddImage(CommandContext& ctx, const PictureChoice& choice) {
    EditorState& state = ctx.state;
    TMS* page = ctx.page;
    if (!page) return false;
    StepRecorder step(ctx, Texts::tr("添加图片"));
    if (choice.use == PictureChoice::Use::Background) {
        SetBackgroundFromFile(ctx, choice.path, choice.scope);
        return true;
    }
    if (!RoomForPicture(*page, ctx.prompt)) return false;
    // Drawn before the element exists, so that a failure leaves nothing behind.
    const std::string elementId = records::RecordStore(state.workspace).NewElementId();

    TA* element = page->Pictures.New();
    if (!element) {
        ShowPicturesFull(ctx.prompt);
        return false;
    }
    SetSelection(state, element);
    const ThumbState thumb =
        choice.use != PictureChoice::Use::Dish || choice.showThumb ? ThumbState::Shown : ThumbState::Hidden;
    element->SetRecord(NewPictureRecord(state, elementId, thumb));
    element->Removed = 0;

    const QString path = QString::fromStdString(choice.path);
    try {
        if (path.isEmpty()) throw EInvalidGraphic("no picture file");
        element->SetPicture(std::filesystem::path(path.toStdString()));
        if (const std::string dish = choice.DishCode(); dish != "0") {
            element->CreateCaptionGroup(FileNamePart(path) + QStringLiteral("菜品名称"));
            // The picture is still read from where it was chosen: it takes
            // the dish's name only once it is in TP, after this first layout.
            element->SetPendingItem(catalogue::Catalogue(state.workspace, kAppVersion).LookUpCatalogueItem(dish));
        }
        // The device's top edge, or the nearest place below it that the
        // page's record can hold.
        element->SetBounds(PlaceKeptWhenWritten(*page, QRect(0, TMS::kBand, 110, 110)));
    } catch (const EInvalidGraphic&) {
        DiscardUnfinishedPicture(ctx, element);
        ctx.prompt.ShowMessage(FileNamePart(path) + Texts::tr("图片格式错误!"));
        return false;
    } catch (...) {
        // Anything else (a dish caption that cannot be made) goes to the
        // reporter, without leaving a half-made element on the page.
        DiscardUnfinishedPicture(ctx, element);
        throw;
    }
    ctx.host.RestoreDefaultCursor();
    toolbar::AfterPictureAdded(ctx.host);
    ShowNewElement(*element);
    return true;
}

} // namespace qv::commands
