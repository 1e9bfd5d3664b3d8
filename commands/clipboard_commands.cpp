// Copy and paste of elements, and picture files dropped onto the page.
#include "commands/editing_commands.h"

#include "canvas/selection.h"
#include "canvas/captions.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "commands/edit_history.h"
#include "commands/page_room.h"
#include "commands/texts.h"
#include "platform/desktop/file_name_part.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/version.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <QFileInfo>

namespace qv::commands {

namespace {

// Copies selected elements into an ElementClipboard, makes new elements from it, and adds dropped
// picture files to the page. A clip holds values, not pointers to elements, so pasting does not
// need the originals to exist. Paste and duplicate both run through PasteAsStep, which calls
// PastePicture or PasteTable for each clip; duplicate uses a temporary clip and leaves the
// clipboard alone. Dropped files go through AddImage or AddImageIntoTp instead, and the new
// element is then found in state.SelectedPicture.
constexpr int kPasteShift = 10;

bool OrderingMode(const EditorState& state) { return state.Mode() == EditorMode::Ordering; }

// Only the file name is compared; the folder plays no part.
bool IsAdminEntry(const TA& e) { return e.PicturePath.filename() == records::kAdminEntryPicture; }

// Whether an element of the page has its top-left corner at `at`.
bool PlaceTaken(const TMS& page, QPoint at) {
    // Only the corner counts: elements that merely overlap do not take the place.
    for (const TA* e : page.Pictures.Live())
        if (e->Bounds().topLeft() == at) return true;
    for (const TB* e : page.Tables.Live())
        if (e->Bounds().topLeft() == at) return true;
    return false;
}

// Steps down the diagonal until the corner is free. With an element at (100, 50) copied and still
// there, the first paste tries (110, 60) and the next (120, 70), since the clip keeps its original
// bounds.
QRect FreePlace(const TMS& page, QRect bounds) {
    // Each try is a new corner, so using up the tries would take 2 * kSlotCount + 1 elements
    // standing on the diagonal. The limit also ends the search in that case.
    for (int tries = 0; tries < 2 * TMS::kSlotCount + 1 && PlaceTaken(page, bounds.topLeft()); ++tries)
        bounds.translate(kPasteShift, kPasteShift);
    return bounds;
}

bool PastePicture(CommandContext& ctx, const ElementClipboard& clip) {
    EditorState& state = ctx.state;
    TMS& page = *ctx.page;
    if (!RoomForPicture(page, ctx.prompt)) return false;
    // A fresh id, as for an added picture: at home it names the new level.
    const std::string elementId = records::RecordStore(state.workspace).NewElementId();
    const QRect bounds = PlaceKeptWhenWritten(page, FreePlace(page, clip.bounds));
    TA* element = page.Pictures.New();
    // New may still give null after the room check, so the result is tested before use.
    if (!element) {
        ShowPicturesFull(ctx.prompt);
        return false;
    }
    element->SetRecord(NewPictureRecord(state, elementId, clip.showState));
    element->Removed = 0;
    try {
        element->SetPicture(clip.picturePath, clip.fileName);
        if (clip.caption) element->CreateCaptionGroup(QStringLiteral("菜品名称"));
        element->SetBounds(bounds);
    } catch (const EInvalidGraphic&) {
        // The half-made element is discarded on both failure paths, or it would stay on the page.
        // A bad picture is reported and ends as false; other exceptions are passed on.
        DiscardUnfinishedPicture(ctx, element);
        ctx.prompt.ShowMessage(FromGbk(LastPathPartGbk(clip.fileName)) +
                               Texts::tr("图片格式错误!"));
        return false;
    } catch (...) {
        DiscardUnfinishedPicture(ctx, element);
        throw;
    }
    ShowNewElement(*element);
    return true;
}

bool PasteTable(CommandContext& ctx, const ElementClipboard& clip) {
    TMS& page = *ctx.page;
    if (!RoomForTable(page, ctx.prompt)) return false;
    const QRect bounds = FreePlace(page, clip.bounds);
    TB* table = page.Tables.New();
    if (!table) {
        ShowTablesFull(ctx.prompt);
        return false;
    }
    table->SetDishIds(clip.dishIds);
    table->SetOwnColour(Qt::white);
    table->RaisedBevel = true;
    QStringList rows;
    // The table keeps all ids, but at most TB::kMaxRows of them get a row. The row text is the id
    // itself, converted from GBK.
    const size_t shown = std::min<size_t>(clip.dishIds.size(), TB::kMaxRows);
    for (size_t i = 0; i < shown; ++i) rows << FromGbk(clip.dishIds[i]);
    table->CreateRowGroup(rows, clip.columns);
    PlaceNewTable(*table, bounds);
    return true;
}

} // namespace

// ---- Copy and paste -------------------------------------------------------------

bool CanCopy(const CommandContext& ctx) {
    const EditorState& state = ctx.state;
    if (!ctx.page) return false;
    // Copying is tied to the delete control: what cannot be deleted now cannot be copied. An
    // administrator entry found here refuses the whole copy, while among the other elements
    // ClipOfSelection just leaves it out.
    if (const TA* e = SelectedPictureElement(state))
        return !IsAdminEntry(*e) && ctx.host.IsControlEnabled(CanvasControl::DeletePicture);
    if (SelectedTableElement(state)) return ctx.host.IsControlEnabled(CanvasControl::DeleteTable);
    return false;
}

namespace {

// One element as the clipboard keeps it.
ElementClipboard ClipOf(const CanvasElement& element, const std::string& recordFile) {
    ElementClipboard clip;
    clip.recordFile = recordFile;
    clip.bounds = element.Bounds();
    if (const auto* picture = qobject_cast<const TA*>(&element)) {
        clip.content = ElementClipboard::Content::Picture;
        const Element record = picture->Record();
        clip.picturePath = picture->PicturePath;
        clip.fileName = record.fileName;
        clip.showState = record.thumb;
        // Only the presence of a caption group is kept, not its text; PastePicture creates the
        // group with a fixed text.
        clip.caption = picture->HasCaptionGroup();
    } else if (const auto* table = qobject_cast<const TB*>(&element)) {
        clip.content = ElementClipboard::Content::Table;
        clip.dishIds = table->Record().dishIds;
        clip.columns = table->Columns();
    }
    return clip;
}

// What a copy of the selection holds: the primary, the others with it
// (never the administrator entry).
ElementClipboard ClipOfSelection(const CommandContext& ctx) {
    const EditorState& state = ctx.state;
    const std::vector<CanvasElement*> all = SelectedElements(state);
    // The primary is the last entry of SelectedElements. back() needs a non-empty list, so callers
    // ask CanCopy first.
    ElementClipboard clip = ClipOf(*all.back(), state.CurrentRecordFile);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const auto* picture = qobject_cast<const TA*>(all[i]);
        if (picture && IsAdminEntry(*picture)) continue;
        clip.others.push_back(ClipOf(*all[i], state.CurrentRecordFile));
    }
    return clip;
}

// The pointers lead into the clipboard passed in and hold only while it lives unchanged. Others A
// and B with primary P give A, B, P.
std::vector<const ElementClipboard*> ClipsInPasteOrder(const ElementClipboard& clipboard) {
    std::vector<const ElementClipboard*> out;
    for (const ElementClipboard& other : clipboard.others) out.push_back(&other);
    out.push_back(&clipboard);
    return out;
}

bool PasteOne(CommandContext& ctx, const ElementClipboard& clip) {
    return clip.content == ElementClipboard::Content::Picture ? PastePicture(ctx, clip) : PasteTable(ctx, clip);
}

// The clipboard's elements made again as one step of the history; several
// are selected together.
bool PasteAsStep(CommandContext& ctx, const ElementClipboard& clipboard, const QString& text) {
    StepRecorder step(ctx, text);
    if (clipboard.others.empty()) return PasteOne(ctx, clipboard);
    // The others first, so that the copied primary is the new primary.
    std::vector<CanvasElement*> pasted;
    for (const ElementClipboard* clip : ClipsInPasteOrder(clipboard)) {
        // The first failure ends the paste but keeps what was made: if the third of three clips
        // fails, two elements stay, get selected, and the result is true.
        if (!PasteOne(ctx, *clip)) break;
        // The new element is read back from the selection, so this must happen before the next
        // clip is pasted and selected in its place.
        if (CanvasElement* e = SelectedElement(ctx.state)) pasted.push_back(e);
    }
    SelectElements(ctx.state, ctx.host, pasted);
    return !pasted.empty();
}

} // namespace

void CopyCommand(CommandContext& ctx, ElementClipboard& clipboard) {
    // When copying is refused, the clipboard keeps its former content.
    if (CanCopy(ctx)) clipboard = ClipOfSelection(ctx);
}

bool CanPaste(const CommandContext& ctx, const ElementClipboard& clipboard) {
    if (!ctx.page || !ctx.page->Built || clipboard.content == ElementClipboard::Content::Nothing) return false;
    // A clip can only be pasted while the record file it was copied from is the current one.
    if (clipboard.recordFile != ctx.state.CurrentRecordFile) return false;
    return clipboard.content != ElementClipboard::Content::Table || OrderingMode(ctx.state);
}

bool PasteCommand(CommandContext& ctx, const ElementClipboard& clipboard) {
    if (!CanPaste(ctx, clipboard)) return false;
    return PasteAsStep(ctx, clipboard, Texts::tr("粘贴"));
}

// The order matters: ClipOfSelection needs a selected element, and CanCopy makes sure of one
// before it is called.
bool CanDuplicate(const CommandContext& ctx) { return CanCopy(ctx) && CanPaste(ctx, ClipOfSelection(ctx)); }

bool DuplicateCommand(CommandContext& ctx) {
    if (!CanDuplicate(ctx)) return false;
    return PasteAsStep(ctx, ClipOfSelection(ctx), Texts::tr("复制一份"));
}

// ---- Dropped files ---------------------------------------------------------------

bool IsPictureFileName(const QString& path) {
    static const QStringList kExtensions = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                            QStringLiteral("bmp"), QStringLiteral("ico"),  QStringLiteral("emf"),
                                            QStringLiteral("wmf")};
    // Only the part after the last dot counts, in either case: menu.old.JPG passes and
    // menu.jpg.txt does not. The content is not looked at.
    return kExtensions.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

int DropPictureFiles(CommandContext& ctx, const QStringList& paths, QPoint at) {
    EditorState& state = ctx.state;
    TMS* page = ctx.page;
    if (!page || !page->Built) return 0;
    // Covers the whole drop, so undo takes back all its pictures at once.
    StepRecorder step(ctx, Texts::tr("拖入图片"));
    const bool ordering = OrderingMode(state);
    const catalogue::Catalogue catalogue(state.workspace, kAppVersion);
    int added = 0;
    for (const QString& path : paths) {
        const QString name = FileNamePart(path);
        if (!IsPictureFileName(path) || !QFileInfo(path).isFile()) {
            ctx.prompt.ShowMessage(name + Texts::tr("不是图片文件，不能添加！"));
            continue;
        }
        // Ends the drop rather than skipping the file, since the later ones would need room too.
        // Pictures added so far stay and are counted.
        if (!RoomForPicture(*page, ctx.prompt)) break;
        // In ordering mode a file named after a dish or set meal is that
        // dish's picture, as the edit dialog's dish tab makes it.
        const std::string stem = ToGbk(QFileInfo(path).completeBaseName());
        // The length is counted in GBK bytes, so a stem of two bytes may be two ASCII characters
        // or one Chinese character. The catalogue is asked only for these lengths, and only in
        // ordering mode.
        const bool dish = ordering && (stem.size() == 5 || stem.size() == 2) && catalogue.CatalogueItemExists(stem);
        if (!CheckPictureFile(path, ctx.prompt, !dish)) continue;
        PictureChoice choice{.path = path.toStdString()};
        std::optional<PictureIntoTp> intake;
        bool made = false;
        if (dish) {
            choice.use = PictureChoice::Use::Dish;
            choice.code = stem;
            if (!PrepareDishPicture(state, ctx.prompt, stem, path, intake)) continue;
            // Preparing may succeed and still leave intake empty; the picture is then added
            // without it.
            made = intake ? AddImageIntoTp(ctx, choice, *intake) : AddImage(ctx, choice);
        } else {
            switch (PreparePlainPicture(state, ctx.prompt, path, intake)) {
            // Inside the switch, continue goes on to the next file, while break only leaves the
            // switch. intake is read only for Ready.
            case PictureIntoTp::Outcome::Declined: continue;
            case PictureIntoTp::Outcome::Undecodable: made = AddImage(ctx, choice); break;
            case PictureIntoTp::Outcome::Ready: made = AddImageIntoTp(ctx, choice, *intake); break;
            }
        }
        TA* element = state.SelectedPicture;
        if (!made || !element) continue;
        // Counts added pictures, not files: dropped at (200, 100), the first is placed there and
        // the next at (210, 110), even if a file between them was refused.
        const int shift = kPasteShift * added;
        QRect bounds = element->Bounds();
        bounds.moveTopLeft(at + QPoint(shift, shift));
        element->SetBounds(PlaceKeptWhenWritten(*page, bounds));
        element->Select();
        ++added;
    }
    return added;
}

} // namespace qv::commands
