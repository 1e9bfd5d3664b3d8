// Backgrounds, dish tables, delete, thumbnail switch, administrator entry,
// font and save.
#include "canvas/toolbar_states.h"
#include "commands/editing_commands.h"

#include "canvas/captions.h"
#include "canvas/nudge.h"
#include "canvas/selection.h"
#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/texts.h"
#include "commands/Unit5.h"
#include "commands/edit_history.h"
#include "commands/page_room.h"
#include "commands/Unit6.h"
#include "commands/Unit8.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "records/record_grammar.h"
#include "records/record_store.h"
#include "records/record_values.h"

#include <QCoreApplication>
#include <QDialog>

#include <unistd.h>

namespace qv::commands {

namespace {

bool OrderingMode(const EditorState& state) { return state.Mode() == EditorMode::Ordering; }
bool HomeMode(const EditorState& state) { return state.Mode() == EditorMode::Home; }

} // namespace

// ---- Backgrounds ------------------------------------------------------------

void SetCategoryBackground(const records::RecordStore& store, std::string_view recordFile,
                           std::string_view pictureFileName, int scope, std::string_view categoryCode,
                           int pageCount, int activePageNo) {
    // Only the ordering file gets these records; for another record file the call returns before
    // anything is read. The active page is left to its caller, which sets that page's picture on
    // the page itself. With pageCount 3 and active page 2, pages 1 and 3 are looked at. If page 1
    // has a background and page 3 has none, scope 1 replaces page 1's and gives page 3 one, while
    // another scope only gives page 3 one.
    if (recordFile != records::kOrderingFile) return;
    // One write for all pages; the lines are those the page-by-page deletions
    // and appends would leave.
    records::RecordBatch batch(store, recordFile);
    // Stays false when no page needs a record, and the batch is then never committed.
    bool changed = false;
    try {
        // Loaded once, before the batch commits, so each page is judged by the file as it stood at
        // the start.
        const std::vector<std::string> lines = store.LoadLines(recordFile);
        for (int page = 1; page <= pageCount; ++page) {
            if (page == activePageNo) continue;
            std::vector<std::string> backgrounds;
            for (const std::string& line : lines) {
                const records::OrderingRecord r = records::CutOrderingLine(line);
                // The page number is converted last, so a malformed page field matters only in a
                // background record of this category; in other records it is never looked at.
                if (r.Kind == element_kind::Background && r.CategoryCode == categoryCode && records::ToInteger(r.PageNo) == page)
                    backgrounds.push_back(line);
            }
            const std::string record = records::OrderingBackgroundRecord(categoryCode, page, pictureFileName);
            if (scope == 1) {
                // The prefix ends with the page number column, so whatever follows it in the old
                // line, such as a different picture, does not affect the match.
                for (const std::string& line : backgrounds) batch.DeleteRecordsByPrefix(line.substr(0, records::OrderingColumns::PageNo.End()));
                batch.AppendRecord(record);
                changed = true;
            } else if (backgrounds.empty()) {
                batch.AppendRecord(record);
                changed = true;
            }
        }
    } catch (...) {
        // A page field that is not a number stops here; the pages before it
        // keep what they were given.
        if (changed) batch.Commit();
        // Passed on after the partial commit, so the caller still learns that the later pages were
        // not handled.
        throw;
    }
    if (changed) batch.Commit();
}

// Takes the file, the page count and the active page from the editor. In home mode the current
// file is the home file, so the overload above returns without writing.
void SetCategoryBackground(CommandContext& ctx, std::string_view pictureFileName, int scope,
                           std::string_view categoryCode) {
    if (!ctx.page) return;
    SetCategoryBackground(records::RecordStore(ctx.state.workspace), ctx.state.CurrentRecordFile, pictureFileName,
                          scope, categoryCode, ctx.page->PageCount, ctx.page->Frame.at.pageNo);
}

// The picture goes on the shown page first. Scopes 1 and 2 then carry it to the other pages of the
// category; with another value only the shown page changes. An empty path throws before the page
// is touched.
void SetBackgroundFromFile(CommandContext& ctx, const std::string& picturePath, int scope) {
    TMS* page = ctx.page;
    if (!page) return;
    StepRecorder step(ctx, Texts::tr("设为背景"));
    if (picturePath.empty()) throw EInvalidGraphic("no picture file");
    page->SetBackgroundPicture(std::filesystem::path(picturePath));
    toolbar::OnBackgroundShown(ctx.host);
    // The name is read back from the frame after the picture was set, so the records of the other
    // pages name the background this page now holds.
    if (scope == 1 || scope == 2)
        SetCategoryBackground(ctx, LastPathPartGbk(page->Frame.background.value_or("")), scope, page->Frame.at.category);
}

void SetBackgroundCommand(CommandContext& ctx, TForm8& usageDialog) {
    if (!ctx.page || !SelectedPictureElement(ctx.state)) return;
    // Reset before the dialog runs, so that closing it without a choice leaves a negative value
    // and does not repeat the choice made last time.
    usageDialog.BackgroundChoice = -1;
    ctx.prompt.ExecDialog(usageDialog);
    if (usageDialog.BackgroundChoice >= 0) SetBackground(ctx, usageDialog.BackgroundChoice);
}

void SetBackground(CommandContext& ctx, int scope) {
    TMS* page = ctx.page;
    TA* element = SelectedPictureElement(ctx.state);
    if (!page || !element) return;
    StepRecorder step(ctx, Texts::tr("设为背景"));
    // The background must take the path and name before the next call, which deletes the selected
    // element. The element pointer is not to be used after that.
    page->SetBackgroundPicture(element->PicturePath, element->FileNamePart());
    DeletePictureCommand(ctx);
    toolbar::OnBackgroundShown(ctx.host);
    if (scope == 1 || scope == 2)
        SetCategoryBackground(ctx, LastPathPartGbk(page->Frame.background.value_or("")), scope, page->Frame.at.category);
}

void DeleteBackgroundCommand(CommandContext& ctx) {
    StepRecorder step(ctx, Texts::tr("删除背景"));
    if (ctx.page) ctx.page->RemoveBackground();
    toolbar::AfterBackgroundRemoved(ctx.host);
}

// ---- Dish tables --------------------------------------------------------------

void AddTableCommand(CommandContext& ctx, TForm5& picker) {
    StepRecorder step(ctx, Texts::tr("添加菜品列表"));
    // The callback holds ctx by reference and is valid only during this call. It asks for a table
    // of one column.
    picker.SetAddTable([&ctx](const std::vector<std::string>& ids, int count) {
        return AddTable(ctx, ids, count, 1, 0);
    });
    // Unbinds the callback on every way out, also when the dialog throws, so the picker never
    // keeps a reference to a context that is gone.
    struct Unbind {
        TForm5& picker;
        ~Unbind() { picker.SetAddTable(nullptr); }
    } unbind{picker};
    ctx.prompt.ExecDialog(picker);
}

// Returns true only when a table now stands on the page. Missing dishes, another mode or no page
// are refused silently; a lack of room or of a free table ends in false before any dish is
// assigned.
bool AddTable(CommandContext& ctx, const std::vector<std::string>& ids, int count, int columns, int /*spare*/) {
    TMS* page = ctx.page;
    if (ids.empty() || !OrderingMode(ctx.state) || !page) return false;
    StepRecorder step(ctx, Texts::tr("添加菜品列表"));
    if (!RoomForTable(*page, ctx.prompt)) return false;
    TB* table = page->Tables.New();
    if (!table) {
        ShowTablesFull(ctx.prompt);
        return false;
    }
    // Keeps the iterator range below within ids: with 5 ids a count of 8 becomes 5, and a count of
    // -1 becomes 0, which gives a table without dishes.
    count = std::clamp(count, 0, static_cast<int>(ids.size()));
    const std::vector<std::string> taken(ids.begin(), ids.begin() + count);
    table->SetDishIds(taken);
    table->SetOwnColour(Qt::white);
    table->RaisedBevel = true;
    QStringList rows;
    for (const std::string& id : taken) rows << FromGbk(id);
    // The rows hold the same ids in the same order as SetDishIds received, converted from GBK for
    // display. A column count below 1 is raised to 1.
    table->CreateRowGroup(rows, std::max(1, columns));
    PlaceNewTable(*table, QRect(100, 200, 300, 500));
    return true;
}

void DeleteTableCommand(CommandContext& ctx) {
    StepRecorder step(ctx, Texts::tr("删除菜品列表"));
    // Null when no table is selected; the selection is then still cleared and the buttons are
    // still set as after a deletion.
    TB* table = SelectedTableElement(ctx.state);
    if (table && ctx.page) RemoveTable(ctx, table);
    ClearSelection(ctx.state, ctx.host);
    toolbar::AfterTableDeleted(ctx.host);
}

// ---- Delete, thumbnail, administrator, font, save ----------------------------

void DeletePictureCommand(CommandContext& ctx) {
    TMS* page = ctx.page;
    TA* element = SelectedPictureElement(ctx.state);
    if (!page || !element) return;
    StepRecorder step(ctx, Texts::tr("删除图片"));
    const bool home = HomeMode(ctx.state);
    // At home the element's records leave the file right here and do not wait for the page's next
    // save. An element without an id has nothing to look up, so only the picture is removed.
    if (home) {
        const std::string id = element->Record().elementId;
        if (!id.empty()) {
            records::RecordStore(ctx.state.workspace).DeleteElementAndSubtree(id);
        }
    }
    RemovePicture(ctx, element);
    ClearSelection(ctx.state, ctx.host);
    ctx.host.RepaintWindow();
    toolbar::AfterPictureDeleted(ctx.host, home);
}

void DeleteKeyCommand(CommandContext& ctx) {
    // The key follows the state of the delete button, so it cannot delete where the toolbar does
    // not allow it.
    if (ctx.host.IsControlEnabled(CanvasControl::DeletePicture)) DeletePictureCommand(ctx);
}

void ThumbnailCommand(CommandContext& ctx) {
    TA* element = SelectedPictureElement(ctx.state);
    // Only a dish picture of an ordering page carries the flag; on a common
    // picture it would also change the id its record is written with.
    if (!element || element->Record().kind != element_kind::Dish || !OrderingMode(ctx.state)) return;
    StepRecorder step(ctx, Texts::tr("缩略图"));
    // The caption names what the next press will do, so it is the opposite of the state set here.
    // Any state but Shown, None included, turns to Shown.
    if (element->Record().thumb == ThumbState::Shown) {
        ctx.host.SetThumbSwitchCaption(Texts::tr("显示"));
        element->SetThumb(ThumbState::Hidden);
    } else {
        ctx.host.SetThumbSwitchCaption(Texts::tr("不显示"));
        element->SetThumb(ThumbState::Shown);
    }
}

bool HasAdminEntry(const TMS& page) {
    // The entry is recognised by its picture's file name, not by its record. Pictures marked as
    // removed do not count, so they do not block adding it again.
    for (const TA* element : page.Pictures.Live()) {
        if (element->Removed == 0 && element->PicturePath.filename() == records::kAdminEntryPicture) return true;
    }
    return false;
}

void AddAdminCommand(CommandContext& ctx) {
    EditorState& state = ctx.state;
    TMS* page = ctx.page;
    if (!HomeMode(state) || !page) return;
    if (HasAdminEntry(*page)) {
        ctx.prompt.ShowMessage(Texts::tr("已经添加管理员!"));
        return;
    }
    // Opened only after the duplicate check, so a refused request starts no step.
    StepRecorder step(ctx, Texts::tr("添加管理员"));
    TA* element = page->Pictures.New();
    if (!element) {
        ShowPicturesFull(ctx.prompt);
        return;
    }
    // The element is selected and given its record before its picture is loaded, which is why the
    // catch below has to discard it when loading fails.
    SetSelection(state, element);
    element->Removed = 0;
    element->SetRecord(NewPictureRecord(state, std::string(records::kAdminEntry), ThumbState::None));
    const std::filesystem::path path = state.workspace.Resolve("TP\\" + std::string(records::kAdminEntryPicture));
    ctx.prompt.ShowMessage(QString::fromStdString(path.string()));
    try {
        // A picture that is not there is an open failure, not a bad picture.
        if (!std::filesystem::is_regular_file(path) || ::access(path.c_str(), R_OK) != 0)
            throw EFOpenError("Cannot open file \"" + path.string() + "\"");
        element->SetPicture(path, std::string(records::kAdminEntryPicture));
        // The entry is asked for at the left edge, kBand down, 110 by 110; the bounds it gets are
        // those PlaceKeptWhenWritten returns for that request.
        element->SetBounds(PlaceKeptWhenWritten(*page, QRect(0, TMS::kBand, 110, 110)));
    } catch (...) {
        // Like a picture that cannot be added: nothing half-made stays.
        DiscardUnfinishedPicture(ctx, element);
        throw;
    }
    ctx.host.RestoreDefaultCursor();
    toolbar::AfterPictureAdded(ctx.host);
    ShowNewElement(*element);
}

void FontCommand(CommandContext& ctx, TForm6& fontDialog) {
    if (ctx.prompt.ExecDialog(fontDialog) == QDialog::Accepted) UpdateFont(ctx, fontDialog.Choice());
}

void UpdateFont(CommandContext& ctx, const QString& choice) {
    EditorState& state = ctx.state;
    // The caption font is set even when no page is shown. It starts from the measuring font, and
    // the choice 默认 keeps that font's family.
    state.CaptionFont = MeasuringFont(state);
    if (choice != QStringLiteral("默认")) {
        ctx.prompt.ShowMessage(TForm6::tr(choice.toUtf8().constData()));
        state.CaptionFont->setFamily(QStringLiteral("宋体"));
    }
    TMS* page = ctx.page;
    if (!page) return;
    // The home page has no captions; its level depth and counter stay.
    if (page->Caption.substr(0, 2) == "00") return;
    toolbar::AfterFontRebuild(ctx.host);
    // Saving must come before clearing, because the elements hold edits not yet written; if the
    // save throws, the page is still there. The rebuild starts at page 1 whichever page was shown:
    // from page 3 of 4 the counter goes to 1 of 4. A failing build propagates to the caller.
    SaveShownPage(ctx, page);
    ClearPage(*page);
    page->Frame.at.pageNo = 1;
    ctx.host.ShowPageCounter(1, page->PageCount);
    BuildOrderingPage(*page);
}

namespace {

// A nudge as one step of the history, merged with the nudge before it of the
// same element; several elements move in one step, each press its own.
template <typename Nudge>
bool RecordedNudge(CommandContext& ctx, Nudge nudge) {
    // With several elements selected the recorder covers the whole move. A single element is
    // recorded by its bounds before and after instead, which lets repeated presses merge: moved
    // from x 10 to 11 and then to 12, one undo leads back to 10.
    if (HasMultiSelection(ctx.state)) {
        StepRecorder step(ctx, QCoreApplication::translate("qv::commands", "移动"));
        return nudge();
    }
    CanvasElement* target = SelectedElement(ctx.state);
    // Has to be read before the nudge runs, since the nudge changes the element in place.
    const QRect before = target ? target->Bounds() : QRect();
    const bool applied = nudge();
    // A nudge that was not applied leaves no entry in the history.
    if (applied && target && ctx.history) ctx.history->PushBoundsChange(*target, before, target->Bounds(), true);
    return applied;
}

} // namespace

bool NudgeCommand(CommandContext& ctx, unsigned modifiers, unsigned key) {
    // Returns whether the key moved something, so the caller can tell a nudge from a key that had
    // no effect.
    return RecordedNudge(ctx, [&] { return hotykey(ctx.state, modifiers, key); });
}

bool NudgeByCommand(CommandContext& ctx, QPoint step) {
    return RecordedNudge(ctx, [&] { return NudgeBy(ctx.state, step); });
}

bool RestackCommand(CommandContext& ctx, StackMove move) {
    CanvasElement* e = SelectedElement(ctx.state);
    // A move that is already at its limit is refused before the recorder opens, so raising the
    // topmost element adds no step.
    if (!ctx.page || !e || StackingLimit(*ctx.page, e, move) != StackLimit::None) return false;
    // Indexed by the value of StackMove, so the texts must stay in the order of its enumerators:
    // to the top, one up, one down, to the bottom.
    static const QString kTexts[] = {QStringLiteral("置于顶层"), QStringLiteral("上移一层"),
                                     QStringLiteral("下移一层"), QStringLiteral("置于底层")};
    StepRecorder step(ctx, kTexts[static_cast<int>(move)]);
    return Restack(*ctx.page, *e, move);
}

void SaveCommand(CommandContext& ctx) {
    TMS* page = ctx.page;
    // Built is unset after a failed build; such a page is not saved by this command.
    if (!page || !page->Built) return;
    // The preview server is stopped before the records are written, and its button offers the
    // start again even if the save then fails.
    if (ctx.state.StopPreviewServer) ctx.state.StopPreviewServer();
    ctx.host.SetServerButtonCaption(ServerStartCaption());
    // The completion message appears only when the save returns true; an exception from it goes to
    // the caller without a message.
    if (SaveShownPage(ctx, page))
        ctx.prompt.MessageBox(Texts::tr("完成"), Texts::tr("数据保存完成！"), Prompt::Icon::Information,
                              Prompt::Buttons::Ok);
}

} // namespace qv::commands
