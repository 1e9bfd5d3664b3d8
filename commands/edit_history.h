#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QUndoStack>

#include "canvas/editor_values.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class CanvasElement;
class TA;
class TB;
class TMS;

namespace commands {

struct CommandContext;

// The shown page at one moment, as far as a step of editing can change it:
// which element stands in which slot, each element's bounds and flags, the
// background, the selection, and the record file's bytes (the steps that
// write at once). Elements are referred to by pointer: while a history
// lives, no element it knows of is destroyed (removed ones are hidden and
// kept), so a pointer stays the element's identity.
struct PageSnapshot {
    struct Element {
        QPointer<CanvasElement> element;
        QRect bounds;
        ThumbState showState = ThumbState::None;
        bool hidden = false;
        friend bool operator==(const Element&, const Element&) = default;
    };
    std::array<QPointer<TA>, 21> pictures{};
    int pictureLast = -1;
    std::array<QPointer<TB>, 21> tables{};
    int tableLast = -1;
    std::vector<Element> elements;  // each element of the slots, once

    std::filesystem::path backgroundPath;
    std::string backgroundName;
    bool backgroundDrawn = false;

    SelectionKind selectedKind = SelectionKind::Nothing;
    QPointer<TA> selectedPicture;
    QPointer<TB> selectedTable;

    std::string recordFile;                  // CurrentRecordFile when taken
    std::optional<std::string> recordBytes;  // nullopt: not read, or missing

    static PageSnapshot Take(const TMS& page, bool withRecordFile);
    // Same page contents and file bytes; the selection does not count.
    bool SameContents(const PageSnapshot& other) const;
};

// A file beside the record files that a step changes (a picture it brings
// into TP): its bytes before and after the step, nullopt where no file stood.
struct FileChange {
    std::filesystem::path path;
    std::optional<std::string> before, after;
};

// The undo history of the shown page: one QUndoStack of steps, each a change
// of the page (a move or resize, an add, a delete, a background, the
// thumbnail flag) together with the record file bytes a step wrote at once.
// The history belongs to one page as built: it ends at every save point
// (saving, a page or level step, a category change, a font change, a mode
// entry), because those write the page's records and rebuild it.
class EditHistory {
public:
    EditHistory();
    ~EditHistory();
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    QUndoStack& Stack() { return mStack; }
    bool CanUndo() const { return mStack.canUndo(); }
    bool CanRedo() const { return mStack.canRedo(); }
    // A step that cannot be put back whole (a record file that cannot be
    // written, an element that would not take its size) is reported to the
    // page's host and ends the history, so that no later step acts on a page
    // that differs from what it recorded.
    void Undo();
    void Redo();

    // Every step dropped; the elements that only the history kept are
    // destroyed.
    void End();

    // The page the steps act on; another page ends the history first.
    void Attach(TMS& page);
    TMS* Page() const;

    // A removed element that a step may put back.
    void Keep(CanvasElement* element);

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

private:
    friend class StepRecorder;
    friend class PageStep;
    friend class BoundsStep;

    void Run(void (QUndoStack::*action)());

    QUndoStack mStack;
    QPointer<TMS> mPage;
    std::vector<QPointer<CanvasElement>> mKept;
    int mRecording = 0;
    std::vector<FileChange> mTracked;  // the files of the step being recorded, `after` not yet taken
    bool mFailed = false;  // a step failed while being undone or redone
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
    PageSnapshot mBefore;
};

// Removes an element from its page as the delete commands do; with a history
// the element is kept for an undo instead of destroyed.
void RemovePicture(CommandContext& ctx, TA* element);
void RemoveTable(CommandContext& ctx, TB* element);

} // namespace commands
} // namespace qv
