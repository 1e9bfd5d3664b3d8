#include "commands/edit_history.h"

#include "commands/editor_state.h"
#include "canvas/page_io.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "commands/editing_commands.h"
#include "commands/navigation_commands.h"
#include "commands/texts.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "records/record_store.h"

#include <QCoreApplication>
#include <QUndoCommand>

#include <algorithm>

namespace qv::commands {

namespace {

// The bytes of a file as a step sees it: nullopt where no regular file stands.
std::optional<std::string> FileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    return TryReadFile(path);
}

std::filesystem::path RecordFilePath(const Workspace& ws, const std::string& file) {
    try {
        return records::RecordStore(ws).RecordFilePath(file);
    } catch (const std::exception&) {
        return ws.Resolve("TXT\\" + file);
    }
}

// Turns the files of a step from one side to the other: only a file that
// holds what the step left on the `from` side is changed, so that nothing
// somebody else wrote meanwhile is removed or overwritten.
void TurnFiles(const Workspace& ws, const std::vector<FileChange>& files, bool toBefore) {
    for (const FileChange& f : files) {
        const std::optional<std::string>& from = toBefore ? f.after : f.before;
        const std::optional<std::string>& to = toBefore ? f.before : f.after;
        if (FileBytes(f.path) != from) continue;
        if (to) {
            WriteWorkspaceFile(ws, f.path, *to);
        } else {
            RemoveWorkspaceFile(ws, f.path);  // kept in the version history first
        }
    }
}

template <typename E>
int IndexIn(const std::vector<E*>& live, const CanvasElement* element) {
    const auto found = std::find(live.begin(), live.end(), element);
    return found == live.end() ? -1 : static_cast<int>(found - live.begin());
}

ElementPick PickOf(const TMS& page, const CanvasElement* element) {
    if (!element) return {};
    if (const int i = IndexIn(page.Pictures.Live(), element); i >= 0) return {SlotKind::Picture, i};
    if (const int i = IndexIn(page.Tables.Live(), element); i >= 0) return {SlotKind::Table, i};
    return {};
}

CanvasElement* PickedElement(const TMS& page, const ElementPick& pick) {
    if (pick.index < 0) return nullptr;
    const std::vector<CanvasElement*> live =
        pick.row == SlotKind::Picture ? page.Pictures.LiveElements() : page.Tables.LiveElements();
    return pick.index < static_cast<int>(live.size()) ? live[static_cast<size_t>(pick.index)] : nullptr;
}

PickedSelection SelectionOf(const TMS& page) {
    PickedSelection picks;
    for (CanvasElement* e : SelectedElements(page.Context().state))
        if (const ElementPick pick = PickOf(page, e); pick.index >= 0) picks.push_back(pick);
    return picks;
}

// The selection of a step's side: one element as a click on it makes it,
// several as picked together; the elements not shown are left out.
void RestoreSelection(TMS& page, const PickedSelection& picks) {
    std::vector<CanvasElement*> elements;
    for (const ElementPick& pick : picks)
        if (CanvasElement* e = PickedElement(page, pick); e && !e->isHidden()) elements.push_back(e);
    CanvasContext& context = page.Context();
    if (elements.size() == 1) elements.front()->Select();
    else if (elements.empty()) ClearSelection(context.state, context.host);
    else SelectElements(context.state, context.host, elements);
}

} // namespace

std::optional<std::string> RecordFileBytes(const Workspace& ws, const std::string& file) {
    if (file.empty()) return std::nullopt;
    return FileBytes(RecordFilePath(ws, file));
}

bool SamePage(const Location& shown, const Location& at) {
    if (shown.mode != at.mode) return false;
    if (at.mode == EditorMode::Home) return shown.screenId == at.screenId;
    return shown.category == at.category && shown.pageNo == at.pageNo;
}

// ---- Steps ------------------------------------------------------------------

// One step of the history, taken on the page of its place: the record files
// and the files beside them turned to the step's side, then the page. It was
// taken when it is pushed, so the first redo passes.
class HistoryStep : public QUndoCommand {
public:
    HistoryStep(EditHistory& history, QString text, StepPlace place, std::vector<FileChange> files = {})
        : QUndoCommand(std::move(text)), mHistory(history), mPlace(std::move(place)), mFiles(std::move(files)) {}

    const StepPlace& Place() const { return mPlace; }
    void AddRecordChange(RecordChange change) { mRecords.push_back(std::move(change)); }
    // A save of a page of the step's file: the file's bytes then belong to
    // the step, from before the step to after the save.
    void AttachSave(const std::string& file, const std::optional<std::string>& before,
                    const std::optional<std::string>& after);

    void undo() override { Take(true); }
    void redo() override {
        if (std::exchange(mTaken, false)) return;
        Take(false);
    }

protected:
    virtual void ApplyTo(TMS& page, bool toBefore) = 0;
    bool HasRecordChanges() const { return !mRecords.empty(); }
    EditHistory& mHistory;

private:
    void Take(bool toBefore);

    StepPlace mPlace;
    std::vector<FileChange> mFiles;
    std::vector<RecordChange> mRecords;
    bool mTaken = true;
};

void HistoryStep::AttachSave(const std::string& file, const std::optional<std::string>& before,
                             const std::optional<std::string>& after) {
    for (RecordChange& r : mRecords)
        if (r.file == file) {
            r.after = after;
            return;
        }
    mRecords.push_back({file, before, after});
}

void HistoryStep::Take(bool toBefore) {
    TMS* page = mHistory.mPage.data();
    if (!page) {
        mHistory.mFailed = true;
        return;
    }
    CanvasHost& host = page->Context().host;
    const Workspace& ws = page->Context().state.workspace;
    try {
        // Bytes somebody else wrote since are never overwritten by a step.
        std::vector<std::string> files{std::string(mPlace.at.RecordFile())};
        for (const RecordChange& r : mRecords)
            if (std::find(files.begin(), files.end(), r.file) == files.end()) files.push_back(r.file);
        for (const std::string& file : files)
            if (!mHistory.Known(file, RecordFileBytes(ws, file))) {
                mHistory.mChangedOutside = true;
                return;
            }
        for (const RecordChange& r : mRecords) {
            const std::optional<std::string>& to = toBefore ? r.before : r.after;
            if (to) WriteWorkspaceFile(ws, RecordFilePath(ws, r.file), *to);
            mHistory.mKnown[r.file] = to;
        }
        // First the files, so that a picture the page shows again is there.
        TurnFiles(ws, mFiles, toBefore);
        ApplyTo(*page, toBefore);
    } catch (...) {
        mHistory.mFailed = true;
        host.ReportFailure(std::current_exception());
    }
}

// A change of the page document: the page is built anew from its value on
// the step's side, with that side's selection.
class DocumentStep : public HistoryStep {
public:
    DocumentStep(EditHistory& history, QString text, StepPlace place, Page before, Page after,
                 PickedSelection selectedBefore, PickedSelection selectedAfter, std::vector<FileChange> files)
        : HistoryStep(history, std::move(text), std::move(place), std::move(files)), mBefore(std::move(before)),
          mAfter(std::move(after)), mSelectedBefore(std::move(selectedBefore)),
          mSelectedAfter(std::move(selectedAfter)) {}

protected:
    void ApplyTo(TMS& page, bool toBefore) override {
        const Page& to = toBefore ? mBefore : mAfter;
        // An element selected now may be one the step takes away (an add
        // undone): then nothing stays selected, as after a delete.
        const PickedSelection selected = SelectionOf(page);
        const bool selectedLeaves = std::any_of(selected.begin(), selected.end(), [&](const ElementPick& pick) {
            return pick.index >= static_cast<int>(to.Row(pick.row).size());
        });
        BuildPageFrom(page, to);
        if (Place().at.mode == EditorMode::Home) page.Context().state.ParentScreenId = Place().parent;
        RestoreSelection(page, selectedLeaves ? PickedSelection{} : toBefore ? mSelectedBefore : mSelectedAfter);
    }

private:
    Page mBefore, mAfter;
    PickedSelection mSelectedBefore, mSelectedAfter;
};

// A move or resize of one element. Nudges of the same element merge.
class BoundsStep : public HistoryStep {
public:
    static constexpr int kNudgeId = 1;

    BoundsStep(EditHistory& history, StepPlace place, ElementPick element, QRect before, QRect after, bool nudge)
        : HistoryStep(history, nudge ? Texts::tr("微调") : Texts::tr("移动"), std::move(place)),
          mElement(element), mBefore(before), mAfter(after), mNudge(nudge) {}

    int id() const override { return mNudge ? kNudgeId : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = dynamic_cast<const BoundsStep*>(other);
        if (!next || next->mElement != mElement || !SamePage(next->Place().at, Place().at) || HasRecordChanges()) return false;
        mAfter = next->mAfter;
        setObsolete(mBefore == mAfter);
        return true;
    }

protected:
    void ApplyTo(TMS& page, bool toBefore) override {
        CanvasElement* e = PickedElement(page, mElement);
        if (!e) throw std::logic_error("the element of the step is not on its page");
        e->SetBounds(toBefore ? mBefore : mAfter);
        if (!e->isHidden()) e->Select();
    }

private:
    ElementPick mElement;
    QRect mBefore, mAfter;
    bool mNudge;
};

// ---- EditHistory --------------------------------------------------------------

EditHistory::EditHistory() = default;

EditHistory::~EditHistory() { End(); }

void EditHistory::Take(bool back) {
    const int i = back ? mStack.index() - 1 : mStack.index();
    if (i < 0 || i >= mStack.count()) return;
    const auto* step = dynamic_cast<const HistoryStep*>(mStack.command(i));
    if (!step) {
        // A step of another kind (a version restored) turns its files and
        // the page shown itself; what the history knew of the record files
        // is no longer so.
        if (back) mStack.undo();
        else mStack.redo();
        mKnown.clear();
        return;
    }
    // A copy: leaving the page shown may end the history (a record file
    // changed from outside), and the step with it.
    const StepPlace place = step->Place();
    TMS* page = ShowPage(place);
    if (!page) return;
    mPage = page;
    mFailed = false;
    mChangedOutside = false;
    if (mStack.count() > 0) {
        if (back) mStack.undo();
        else mStack.redo();
    }
    if (mChangedOutside) EndChangedOutside(page->Context().host);
    else if (mFailed) End();
    // A page shown for a step that was not taken shows its records.
    if (!page->Built) ReportFailures(page->Context().host, [page] {
        BuildShownPage(*page);
    });
}

void EditHistory::Undo() { Take(true); }
void EditHistory::Redo() { Take(false); }

TMS* EditHistory::ShowPage(const StepPlace& place) {
    // The save of the page left on the way belongs to no step: every step
    // made after the one to take is undone already, so that page holds what
    // its records hold, and its save changes no content.
    struct Showing {
        bool& flag;
        explicit Showing(bool& f) : flag(f) { flag = true; }
        ~Showing() { flag = false; }
    } showing(mShowing);
    TMS* page = mShower ? mShower(place) : mPage.data();
    if (page && SamePage(LocationOf(*page), place.at)) return page;
    if (!mShower && mPage)
        mPage->Context().host.ReportFailure(
            std::make_exception_ptr(std::logic_error("the page of the step is not shown")));
    return nullptr;
}

void EditHistory::End() {
    mStack.clear();
    mKnown.clear();
    mFailed = false;
}

bool EditHistory::Known(const std::string& file, const std::optional<std::string>& bytes) const {
    const auto found = mKnown.find(file);
    return found == mKnown.end() || found->second == bytes;
}

void EditHistory::EndChangedOutside(CanvasHost& host) {
    const bool had = mStack.count() > 0;
    End();
    if (had)
        host.ShowStatusLine(
            QCoreApplication::translate("qv::commands::EditHistory", "记录文件已在编辑器外被修改，撤销记录已清空"));
}

void EditHistory::TrackFiles(const std::vector<std::filesystem::path>& paths) {
    if (!Recording()) return;
    for (const std::filesystem::path& path : paths) {
        const bool known = std::any_of(mTracked.begin(), mTracked.end(),
                                       [&](const FileChange& f) { return f.path == path; });
        if (!known) mTracked.push_back({path, FileBytes(path), std::nullopt});
    }
}

void EditHistory::PushBoundsChange(CanvasElement& element, const QRect& before, const QRect& after, bool nudge) {
    if (before == after) return;
    TMS& page = element.Page();
    const ElementPick pick = PickOf(page, &element);
    if (pick.index < 0) return;
    mPage = &page;
    const StepPlace place{LocationOf(page), page.Context().state.ParentScreenId};
    mStack.push(new BoundsStep(*this, place, pick, before, after, nudge));
}

void EditHistory::RecordFileWritten(CanvasHost& host, const std::string& file,
                                    const std::optional<std::string>& before,
                                    const std::optional<std::string>& after, bool pageSave) {
    if (!Known(file, before)) EndChangedOutside(host);
    mKnown[file] = after;
    if (!pageSave || mShowing || before == after) return;
    for (int i = mStack.index() - 1; i >= 0; --i) {
        auto* step = dynamic_cast<HistoryStep*>(const_cast<QUndoCommand*>(mStack.command(i)));
        if (!step || step->Place().at.RecordFile() != file) continue;
        step->AttachSave(file, before, after);
        return;
    }
}

// ---- StepRecorder ---------------------------------------------------------------

StepRecorder::StepRecorder(CommandContext& ctx, QString text) : mText(std::move(text)) {
    if (!ctx.history || !ctx.page || ctx.history->Recording()) return;
    EditHistory& history = *ctx.history;
    TMS& page = *ctx.page;
    mPlace = StepPlace{LocationOf(page), ctx.state.ParentScreenId};
    const std::string file(mPlace.at.RecordFile());
    mRecordBefore = RecordFileBytes(ctx.state.workspace, file);
    if (!history.Known(file, mRecordBefore)) history.EndChangedOutside(ctx.host);
    history.mKnown[file] = mRecordBefore;
    mBefore = PageOf(page);
    mSelectedBefore = SelectionOf(page);
    mHistory = &history;
    mPage = &page;
    history.mPage = &page;
    history.mTracked.clear();
    ++history.mRecording;
}

StepRecorder::~StepRecorder() {
    if (!mHistory) return;
    --mHistory->mRecording;
    TMS* page = mPage.data();
    if (!page) return;
    try {
        std::vector<FileChange> files = std::exchange(mHistory->mTracked, {});
        for (FileChange& f : files) f.after = FileBytes(f.path);
        std::erase_if(files, [](const FileChange& f) { return f.before == f.after; });
        const std::string file(mPlace.at.RecordFile());
        const std::optional<std::string> recordAfter = RecordFileBytes(page->Context().state.workspace, file);
        mHistory->mKnown[file] = recordAfter;
        Page after = PageOf(*page);
        if (after == mBefore && recordAfter == mRecordBefore && files.empty()) return;
        auto* step = new DocumentStep(*mHistory, mText, mPlace, std::move(mBefore), std::move(after),
                                      std::move(mSelectedBefore), SelectionOf(*page), std::move(files));
        if (recordAfter != mRecordBefore) step->AddRecordChange({file, mRecordBefore, recordAfter});
        mHistory->mStack.push(step);
    } catch (...) {
        mHistory->End();
        page->Context().host.ReportFailure(std::current_exception());
    }
}

// ---- Removing elements and saving ---------------------------------------------------

void RemovePicture(CommandContext& ctx, TA* element) {
    if (ctx.page && element) ctx.page->Pictures.Delete(element);
}

void RemoveTable(CommandContext& ctx, TB* element) {
    if (ctx.page && element) ctx.page->Tables.Delete(element);
}

bool SaveShownPage(CommandContext& ctx, TMS* page) {
    if (!page || !page->Built) return false;
    const std::string file = ctx.state.CurrentRecordFile;
    const Workspace& ws = ctx.state.workspace;
    const std::optional<std::string> before = ctx.history ? RecordFileBytes(ws, file) : std::nullopt;
    const bool saved = SavePage(page);
    if (saved && ctx.history) ctx.history->RecordFileWritten(ctx.host, file, before, RecordFileBytes(ws, file));
    return saved;
}

} // namespace qv::commands
