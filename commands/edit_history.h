#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QUndoStack>

#include "canvas/document/page.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasElement;
class CanvasHost;
class TA;
class TB;
class TMS;
class Workspace;

namespace commands {

struct CommandContext;

// Where a step was made: the page's place in the record files, and at home
// the level the upper-level step returns to from there.
struct StepPlace {
    Location at;
    std::string parent;
};

// Whether the shown page at `shown` is the page of a step made at `at`: the
// same home level, or the same ordering page of the same category.
bool SamePage(const Location& shown, const Location& at);

// A file beside the record files that a step changes (a picture it brings
// into TP): its bytes before and after the step, nullopt where no file stood.
struct FileChange {
    std::filesystem::path path;
    std::optional<std::string> before, after;
};

// A record file's bytes before and after a step: written by the step itself
// (a home delete, a category background), or by the saves of the file's
// pages after it.
struct RecordChange {
    std::string file;
    std::optional<std::string> before, after;
};

// An element of a page by its row and its index among the row's live
// elements; index -1: none.
struct ElementPick {
    SlotKind row = SlotKind::Picture;
    int index = -1;
    friend bool operator==(const ElementPick&, const ElementPick&) = default;
};
// The elements a step selects, in the order picked, the primary last.
using PickedSelection = std::vector<ElementPick>;

// The undo history of the editing session: one QUndoStack of steps, each a
// change of one page document (its place, the page before and after, the
// selection before and after), with the files beside the records it changed
// and the record-file bytes that the step and the saves of its file after it
// wrote. It
// lives across page steps, categories, modes and saves: a step of another
// page first shows that page, then takes the change back there.
class EditHistory {
public:
    // Leaves the shown page the ordinary way (it is written) and shows the
    // page of a step; returns the page shown there, nullptr when it could not
    // be shown (the failure is reported by whoever showed it). A page stepped
    // to need not be built: the step builds it from its value, or, when the
    // step is not taken, the history builds it from its records.
    using PageShower = std::function<TMS*(const StepPlace&)>;

    EditHistory();
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    QUndoStack& Stack() { return mStack; }
    bool CanUndo() const { return mStack.canUndo(); }
    bool CanRedo() const { return mStack.canRedo(); }
    // The page of the step is shown first. The record files must still hold
    // what the history last wrote or read of them, else the history ends with
    // a line in the status strip and nothing is changed. A step that cannot
    // be put back whole is reported and ends the history, so that no later
    // step acts on a page that differs from what it recorded.
    void Undo();
    void Redo();

    // Every step dropped, and what the history knew of the record files.
    void End();

    // How a step of a page that is not shown gets its page shown; without
    // one, only steps of the page last edited are taken back.
    void SetPageShower(PageShower shower) { mShower = std::move(shower); }

    // A move or resize that has already happened: one mouse drag, or one
    // hot-key nudge (`nudge`), which merges with the nudge of the same
    // element just before it.
    void PushBoundsChange(CanvasElement& element, const QRect& before, const QRect& after, bool nudge);

    // A step is being recorded: inner commands add to it.
    bool Recording() const { return mRecording > 0; }

    // While a step is recorded: the files at `paths` (inside the workspace)
    // are about to change. The step keeps their bytes from before and after,
    // so that its undo puts back what stood there (a file the step itself
    // brought is removed, one that was there before gets its bytes back) and
    // its redo brings the step's own bytes again. A file somebody changed
    // since is left as it is. Outside a recording nothing is kept.
    void TrackFiles(const std::vector<std::filesystem::path>& paths);

    // The editor wrote the record file `file` (GBK name in TXT): its bytes
    // before and after. A page's save (`pageSave`) belongs to the latest step
    // made on that file: every change of a page's content is a step, so the
    // saves after it write that step's change (or write the file again
    // without a change of content), and the step's undo puts the file's bytes
    // from before it back. The save of the page left on the way to a step's
    // page belongs to no step. A file that did not hold what the history last
    // knew of it was changed from outside, and the history ends (told on
    // `host`).
    void RecordFileWritten(CanvasHost& host, const std::string& file, const std::optional<std::string>& before,
                           const std::optional<std::string>& after, bool pageSave = true);

private:
    friend class StepRecorder;
    friend class HistoryStep;

    void Take(bool back);
    TMS* ShowPage(const StepPlace& place);
    // Whether `bytes` are what the history last wrote or read of the file
    // (true for a file it knows nothing of).
    bool Known(const std::string& file, const std::optional<std::string>& bytes) const;
    // The history ends because a record file was changed from outside; the
    // status strip says so when steps were lost.
    void EndChangedOutside(CanvasHost& host);

    QUndoStack mStack;
    PageShower mShower;
    QPointer<TMS> mPage;  // the page last edited; the page a step acts on while it is taken
    std::map<std::string, std::optional<std::string>> mKnown;  // record file -> bytes last written or read
    int mRecording = 0;
    std::vector<FileChange> mTracked;  // the files of the step being recorded, `after` not yet taken
    bool mFailed = false;         // a step failed while being undone or redone
    bool mChangedOutside = false;  // a step found a record file changed from outside
    bool mShowing = false;         // the page of a step is being shown
};

// Records what a command does to the shown page, from its making to its end,
// as one step of ctx.history (nothing without a history or a page, and
// nothing when the page is unchanged). A step inside another one adds to it.
// A command that fails half-way still leaves a step for what it changed.
class StepRecorder {
public:
    StepRecorder(CommandContext& ctx, QString text);
    ~StepRecorder();
    StepRecorder(const StepRecorder&) = delete;
    StepRecorder& operator=(const StepRecorder&) = delete;

private:
    EditHistory* mHistory = nullptr;
    QPointer<TMS> mPage;
    QString mText;
    StepPlace mPlace;
    Page mBefore;
    PickedSelection mSelectedBefore;
    std::optional<std::string> mRecordBefore;
};

// Removes an element from its page as the delete commands do.
void RemovePicture(CommandContext& ctx, TA* element);
void RemoveTable(CommandContext& ctx, TB* element);

// The bytes of the record file `file` (GBK name in TXT); nullopt where no
// file stands.
std::optional<std::string> RecordFileBytes(const Workspace& ws, const std::string& file);

// Every write of the shown page's records goes through here: the page's
// writer, and the history told of the file's bytes before and after. False
// (and nothing written) for no page or a page that was not built.
bool SaveShownPage(CommandContext& ctx, TMS* page);

} // namespace commands
} // namespace qv
