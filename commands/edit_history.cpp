#include "commands/edit_history.h"

#include "canvas/editor_state.h"
#include "canvas/selection.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "canvas/toolbar_states.h"
#include "commands/editing_commands.h"
#include "commands/texts.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "records/record_store.h"

#include <QUndoCommand>

#include <algorithm>

namespace qv::commands {

namespace {

std::optional<std::string> ReadRecordFile(const Workspace& ws, const std::string& file) {
    if (file.empty()) return std::nullopt;
    try {
        return records::RecordStore(ws).LoadBytes(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Puts the record file back as it was; the rewrite is atomic.
void RestoreRecordFile(const Workspace& ws, const std::string& file, const std::string& bytes) {
    if (ReadRecordFile(ws, file) == bytes) return;
    std::filesystem::path path;
    try {
        path = records::RecordStore(ws).RecordFilePath(file);
    } catch (const std::exception&) {
        path = ws.Resolve("TXT\\" + file);
    }
    WriteWorkspaceFile(ws, path, bytes);
}

// The bytes of a file as a step sees it: nullopt where no regular file stands.
std::optional<std::string> FileBytes(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec))) return std::nullopt;
    return TryReadFile(path);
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
            std::error_code ec;
            std::filesystem::remove(f.path, ec);
            if (ec) throw EInOutError(f.path.string() + ": " + ec.message());
        }
    }
}

bool InSlots(const PageSnapshot& s, const CanvasElement* e) {
    return std::any_of(s.elements.begin(), s.elements.end(),
                       [e](const PageSnapshot::Element& x) { return x.element == e; });
}

// The selection of the snapshot, as a click on the element would make it;
// nothing selected when that element is not on the page, or when the step
// took away the element selected before it (`selectedLeft`).
void RestoreSelection(TMS& page, const PageSnapshot& s, bool selectedLeft) {
    EditorState& state = page.Context().state;
    CanvasElement* selected = nullptr;
    if (s.selectedKind == SelectionKind::Picture) selected = s.selectedPicture.data();
    else if (s.selectedKind == SelectionKind::Table) selected = s.selectedTable.data();
    if (!selectedLeft && selected && InSlots(s, selected) && !selected->isHidden()) {
        selected->Select();
        return;
    }
    // As after a delete: the element commands wait for a click, and at home
    // there is no next level without a picture to open it.
    ClearSelection(state, page.Context().host);
}

} // namespace

// ---- PageSnapshot -----------------------------------------------------------

PageSnapshot PageSnapshot::Take(const TMS& page, bool withRecordFile) {
    PageSnapshot s;
    for (int i = 0; i < TMS::kSlotCount; ++i) {
        s.pictures[i] = page.Pictures[i];
        s.tables[i] = page.Tables[i];
    }
    s.pictureLast = page.Pictures.Last;
    s.tableLast = page.Tables.Last;
    auto add = [&s](CanvasElement* e, ThumbState showState) {
        if (!e || e->Removed != 0 || InSlots(s, e)) return;
        s.elements.push_back({e, e->Bounds(), showState, e->isHidden()});
    };
    for (TA* e : page.Pictures.Live()) add(e, e->ShowState);
    for (TB* e : page.Tables.Live()) add(e, ThumbState::None);
    s.backgroundPath = page.BackgroundPath;
    s.backgroundName = page.BackgroundFileName;
    s.backgroundDrawn = page.Background->HasPicture();
    const EditorState& state = page.Context().state;
    s.selectedKind = state.SelectedKind;
    s.selectedPicture = state.SelectedPicture;
    s.selectedTable = state.SelectedTable;
    s.recordFile = state.CurrentRecordFile;
    if (withRecordFile) s.recordBytes = ReadRecordFile(state.workspace, s.recordFile);
    return s;
}

bool PageSnapshot::SameContents(const PageSnapshot& o) const {
    return pictures == o.pictures && pictureLast == o.pictureLast && tables == o.tables &&
           tableLast == o.tableLast && elements == o.elements && backgroundPath == o.backgroundPath &&
           backgroundName == o.backgroundName && backgroundDrawn == o.backgroundDrawn &&
           recordFile == o.recordFile && recordBytes == o.recordBytes;
}

// ---- Steps ------------------------------------------------------------------

// A step recorded from two snapshots of the page: undo puts the first back,
// redo the second. It was taken when it is pushed, so the first redo passes.
class PageStep : public QUndoCommand {
public:
    PageStep(EditHistory& history, TMS& page, QString text, PageSnapshot before, PageSnapshot after,
             std::vector<FileChange> files)
        : QUndoCommand(std::move(text)), mHistory(history), mPage(&page), mBefore(std::move(before)),
          mAfter(std::move(after)), mFiles(std::move(files)) {}

    void undo() override { Restore(mBefore, true); }
    void redo() override {
        if (std::exchange(mTaken, false)) return;
        Restore(mAfter, false);
    }

private:
    void Restore(const PageSnapshot& s, bool toBefore);

    EditHistory& mHistory;
    QPointer<TMS> mPage;
    PageSnapshot mBefore, mAfter;
    std::vector<FileChange> mFiles;
    bool mTaken = true;
};

void PageStep::Restore(const PageSnapshot& s, bool toBefore) {
    TMS* page = mPage.data();
    if (!page) {
        mHistory.mFailed = true;
        return;
    }
    CanvasHost& host = page->Context().host;
    try {
        // The record file must still hold what the step left there: bytes
        // somebody else wrote since are never overwritten by a step.
        const PageSnapshot& left = toBefore ? mAfter : mBefore;
        const Workspace& ws = page->Context().state.workspace;
        if (s.recordBytes && left.recordBytes && ReadRecordFile(ws, s.recordFile) != left.recordBytes)
            throw EInOutError("TXT\\" + s.recordFile +
                              " was changed outside the editor: the step is not taken back or again, and the "
                              "undo history ends");
        // First the files, so that a picture the page shows again is there.
        TurnFiles(page->Context().state.workspace, mFiles, toBefore);
        // Elements on the page now that the snapshot does not hold leave it.
        std::vector<CanvasElement*> leaving;
        for (TA* e : page->Pictures.Live())
            if (!InSlots(s, e)) leaving.push_back(e);
        for (TB* e : page->Tables.Live())
            if (!InSlots(s, e)) leaving.push_back(e);
        CanvasElement* selected = SelectedElement(page->Context().state);
        const bool selectedLeft = selected && std::find(leaving.begin(), leaving.end(), selected) != leaving.end();
        for (CanvasElement* e : leaving) {
            if (auto* picture = qobject_cast<TA*>(e)) page->Pictures.Retire(picture);
            else if (auto* table = qobject_cast<TB*>(e)) page->Tables.Retire(table);
            mHistory.Keep(e);
        }
        for (const PageSnapshot::Element& x : s.elements)
            if (!x.element) throw std::logic_error("an element of the step is gone");
        for (int i = 0; i < TMS::kSlotCount; ++i) {
            page->Pictures[i] = s.pictures[i];
            page->Tables[i] = s.tables[i];
        }
        page->Pictures.Last = s.pictureLast;
        page->Tables.Last = s.tableLast;
        for (const PageSnapshot::Element& x : s.elements) {
            CanvasElement* e = x.element.data();
            e->Removed = 0;
            if (auto* picture = qobject_cast<TA*>(e)) picture->ShowState = x.showState;
            if (e->Bounds() != x.bounds) e->SetBounds(x.bounds);
            e->setVisible(!x.hidden);
        }
        if (page->BackgroundPath != s.backgroundPath || page->BackgroundFileName != s.backgroundName ||
            page->Background->HasPicture() != s.backgroundDrawn) {
            if (s.backgroundPath.empty()) {
                page->RemoveBackground();
                toolbar::AfterBackgroundRemoved(host);
            } else if (s.backgroundDrawn) {
                page->SetBackgroundPicture(s.backgroundPath, s.backgroundName);
                toolbar::OnBackgroundShown(host);
            } else {
                page->KeepMissingBackground(s.backgroundPath, s.backgroundName);
            }
        }
        if (s.recordBytes) RestoreRecordFile(page->Context().state.workspace, s.recordFile, *s.recordBytes);
        RestoreSelection(*page, s, selectedLeft);
    } catch (...) {
        mHistory.mFailed = true;
        host.ReportFailure(std::current_exception());
    }
}

// A move or resize of one element. Nudges of the same element merge.
class BoundsStep : public QUndoCommand {
public:
    static constexpr int kNudgeId = 1;

    BoundsStep(EditHistory& history, CanvasElement& element, QRect before, QRect after, bool nudge)
        : QUndoCommand(nudge ? Texts::tr("微调") : Texts::tr("移动")), mHistory(history),
          mElement(&element), mBefore(before), mAfter(after), mNudge(nudge) {}

    int id() const override { return mNudge ? kNudgeId : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const BoundsStep*>(other);
        if (next->mElement != mElement) return false;
        mAfter = next->mAfter;
        setObsolete(mBefore == mAfter);
        return true;
    }
    void undo() override { Apply(mBefore); }
    void redo() override {
        if (std::exchange(mTaken, false)) return;
        Apply(mAfter);
    }

private:
    void Apply(const QRect& bounds) {
        CanvasElement* e = mElement.data();
        if (!e || e->Removed != 0) {
            mHistory.mFailed = true;
            return;
        }
        try {
            e->SetBounds(bounds);
        } catch (...) {
            mHistory.mFailed = true;
            e->Context().host.ReportFailure(std::current_exception());
        }
        if (!e->isHidden()) e->Select();
    }

    EditHistory& mHistory;
    QPointer<CanvasElement> mElement;
    QRect mBefore, mAfter;
    bool mNudge;
    bool mTaken = true;
};

// ---- EditHistory --------------------------------------------------------------

EditHistory::EditHistory() = default;

EditHistory::~EditHistory() { End(); }

void EditHistory::Run(void (QUndoStack::*action)()) {
    mFailed = false;
    (mStack.*action)();
    if (mFailed) End();
}

void EditHistory::Undo() { Run(&QUndoStack::undo); }
void EditHistory::Redo() { Run(&QUndoStack::redo); }

void EditHistory::End() {
    mStack.clear();
    for (const QPointer<CanvasElement>& e : mKept)
        if (e && e->Removed != 0) delete e.data();
    mKept.clear();
    mPage = nullptr;
    mFailed = false;
}

void EditHistory::Attach(TMS& page) {
    if (mPage == &page) return;
    End();
    mPage = &page;
}

TMS* EditHistory::Page() const { return mPage.data(); }

void EditHistory::Keep(CanvasElement* element) {
    if (element && std::find(mKept.begin(), mKept.end(), element) == mKept.end()) mKept.emplace_back(element);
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
    Attach(element.Page());
    mStack.push(new BoundsStep(*this, element, before, after, nudge));
}

// ---- StepRecorder ---------------------------------------------------------------

StepRecorder::StepRecorder(CommandContext& ctx, QString text) : mText(std::move(text)) {
    if (!ctx.history || !ctx.page || ctx.history->Recording()) return;
    mHistory = ctx.history;
    mPage = ctx.page;
    mHistory->Attach(*ctx.page);
    mBefore = PageSnapshot::Take(*ctx.page, true);
    mHistory->mTracked.clear();
    ++mHistory->mRecording;
}

StepRecorder::~StepRecorder() {
    if (!mHistory) return;
    --mHistory->mRecording;
    TMS* page = mPage.data();
    if (!page || mHistory->Page() != page) return;
    try {
        std::vector<FileChange> files = std::exchange(mHistory->mTracked, {});
        for (FileChange& f : files) f.after = FileBytes(f.path);
        std::erase_if(files, [](const FileChange& f) { return f.before == f.after; });
        PageSnapshot after = PageSnapshot::Take(*page, true);
        if (after.SameContents(mBefore) && files.empty()) return;
        // A file the step did not write needs no copies.
        if (after.recordBytes == mBefore.recordBytes) after.recordBytes.reset(), mBefore.recordBytes.reset();
        mHistory->mStack.push(
            new PageStep(*mHistory, *page, mText, std::move(mBefore), std::move(after), std::move(files)));
    } catch (...) {
        mHistory->End();
        page->Context().host.ReportFailure(std::current_exception());
    }
}

// ---- Removing elements ------------------------------------------------------------

void RemovePicture(CommandContext& ctx, TA* element) {
    if (!ctx.page || !element) return;
    if (!ctx.history) return ctx.page->Pictures.Delete(element);
    ctx.page->Pictures.Retire(element);
    ctx.history->Keep(element);
}

void RemoveTable(CommandContext& ctx, TB* element) {
    if (!ctx.page || !element) return;
    if (!ctx.history) return ctx.page->Tables.Delete(element);
    ctx.page->Tables.Retire(element);
    ctx.history->Keep(element);
}

} // namespace qv::commands
