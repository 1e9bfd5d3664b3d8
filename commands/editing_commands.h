#pragma once

#include "canvas/align.h"
#include "canvas/canvas_host.h"
#include "commands/editor_state.h"
#include "canvas/stacking.h"
#include "commands/texts.h"
#include "platform/desktop/chosen_file.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <filesystem>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class TMS;
class TForm2;
class TForm5;
class TForm6;
class TForm8;

namespace records {
class RecordStore;
}

namespace commands {

class EditHistory;

// The toolbar controls are the canvas's; the commands need a little more of
// the main window: whether "删除图片" is enabled (the Delete key), the server
// button's caption and the cursor. The main window implements it; tests use
// RecordingCommandHost.
using ToolbarControl = CanvasControl;

class CommandHost : public CanvasHost {
public:
    virtual bool IsControlEnabled(CanvasControl control) const = 0;
    virtual void SetServerButtonCaption(const QString& caption) = 0; // Button4
    virtual void RestoreDefaultCursor() {}
    virtual void RepaintWindow() {}
};

// The server button's captions: it starts the preview server, or it stops
// the running one.
inline QString ServerStartCaption() { return Texts::tr("开启服务"); }
inline QString ServerStopCaption() { return Texts::tr("停止服务"); }

// Everything a command acts on. `page` is the shown page when it was built
// by a mode switch or a page step, nullptr otherwise (no mode entered yet, or
// a page the page control switched to by itself, which holds no elements and
// must not be saved).
struct CommandContext {
    EditorState& state;
    CommandHost& host;
    Prompt& prompt;
    TMS* page = nullptr;
    // The shown page's undo history; nullptr: the commands record no steps.
    EditHistory* history = nullptr;

    CanvasContext Canvas() const { return CanvasContext{state, host, prompt}; }
};

// ---- Pictures and dish pictures -------------------------------------------

// What the operator chose to add: a plain picture, a dish's picture or a
// background, from the edit dialog, the file dialog or a drop.
struct PictureChoice {
    enum class Use { Plain, Dish, Background };
    Use use = Use::Plain;
    std::string path{};     // UTF-8 path or workspace-relative name
    std::string code{};     // a dish: its GBK dish or set-meal id
    int scope = 0;          // a background: this page (0), all pages (1), pages without one (2)
    bool showThumb = true;  // a dish: its thumbnail is shown

    // The element's dish code: "0" for a plain picture.
    std::string DishCode() const { return use == Use::Dish ? code : std::string("0"); }
};

// "添加图片" (btnAddImage): ordering mode shows the edit dialog, home mode goes
// straight through the picture file dialog to a plain picture.
void AddPictureCommand(CommandContext& ctx, TForm2& editDialog);

// The picture-file check: illegal characters, a name that cannot become
// record text (when `nameIsRecorded`: the chosen file keeps its name in TP),
// missing, empty, the size warning that still accepts. Shows its message;
// true when accepted.
bool CheckPictureFile(const QString& path, Prompt& prompt, bool nameIsRecorded = true);

// Asks the questions of bringing a plain picture or background, chosen at
// `source`, into TP under its own name (PictureIntoTp::Prepare).
PictureIntoTp::Outcome PreparePlainPicture(const EditorState& state, Prompt& prompt, const QString& source,
                                           std::optional<PictureIntoTp>& intake);

// Checks the name a dish's picture gets in TP (its code and the source's
// extension) and asks the questions of its copy; false when the name is
// refused or the operator declined. `intake` stays empty for a file that
// cannot be read as a picture.
bool PrepareDishPicture(const EditorState& state, Prompt& prompt, const std::string& code, const QString& source,
                        std::optional<PictureIntoTp>& intake);

// AddImage for a picture on its way into TP. A background is copied first
// (the records written for other pages name it); an element is placed from
// the chosen file first and only then copied and shown from its copy, so a
// picture that cannot be placed leaves TP as it was.
bool AddImageIntoTp(CommandContext& ctx, const PictureChoice& choice, PictureIntoTp& intake);

// The choice made real: a background, or a new picture element on the page
// (slot limit, discarded when its picture cannot be loaded). Returns whether
// an element or background was made.
bool AddImage(CommandContext& ctx, const PictureChoice& choice);

// Removes a new element whose picture could not be loaded: nothing
// half-made stays, nothing is selected, and the buttons that act on the
// selected picture are switched off.
void DiscardUnfinishedPicture(CommandContext& ctx, TA* element);

// The picture file dialog of either road: starts in LastDialogFolder (else
// TP, else the workspace root) and remembers the folder left in.
std::optional<QString> ChoosePictureFile(EditorState& state, Prompt& prompt, const QString& filter);

// The main window's picture filter and the edit dialog's standard one.
QString MainPictureFilter();
QString StandardPictureFilter();

// ---- Backgrounds ------------------------------------------------------------

// "设为背景" (Button2): asks the scope in the picture-usage dialog, makes the
// selected picture the background and deletes the element.
void SetBackgroundCommand(CommandContext& ctx, TForm8& usageDialog);
// The selected picture as the page's background; `scope` is the item of
// BackgroundScopeItems: this page (0), also every other created page of the
// category (1), or those of them without a background (2).
void SetBackground(CommandContext& ctx, int scope);

// The background from a picture file (the edit dialog's check box).
void SetBackgroundFromFile(CommandContext& ctx, const std::string& picturePath, int scope);

// Writes background records for the other created pages (1 to pageCount,
// skipping activePageNo) of `categoryCode` at once: scope 1 replaces, any
// other scope fills only pages without one. Nothing in home mode.
// `pictureFileName` is the GBK file name without its folder.
void SetCategoryBackground(const records::RecordStore& store, std::string_view recordFile,
                           std::string_view pictureFileName, int scope, std::string_view categoryCode,
                           int pageCount, int activePageNo);
// The same for the shown page (its PageCount and PageNo) and the record file
// of the mode.
void SetCategoryBackground(CommandContext& ctx, std::string_view pictureFileName, int scope,
                           std::string_view categoryCode);

// "删除背景" (BtnDelBackImg).
void DeleteBackgroundCommand(CommandContext& ctx);

// ---- Dish tables --------------------------------------------------------------

// "添加菜品列表" (Button11): shows the dish picker, whose OK calls AddTable.
void AddTableCommand(CommandContext& ctx, TForm5& picker);

// A new table of the first `count` ids (ordering mode only). `columns` is the
// row group's column count, `spare` is ignored. A 22nd table on one page is
// refused with a message. Returns whether a table was made.
bool AddTable(CommandContext& ctx, const std::vector<std::string>& ids, int count, int columns, int spare);

// "删除菜品列表" (Button12).
void DeleteTableCommand(CommandContext& ctx);

// ---- Delete, thumbnail, administrator, font, save ----------------------------

// "删除图片" (Button3); in home mode the element's record and the levels below
// it leave "process.txt" at once, in one write.
void DeletePictureCommand(CommandContext& ctx);
// The Delete key (Action1): the delete above while "删除图片" is enabled.
void DeleteKeyCommand(CommandContext& ctx);

// "不显示" / "显示" (Button16).
void ThumbnailCommand(CommandContext& ctx);

// Whether a live element of the page shows "enter.png".
bool HasAdminEntry(const TMS& page);
// "添加管理员" (Button8).
void AddAdminCommand(CommandContext& ctx);

// "字体" (Button13): the font dialog, then UpdateFont with its choice.
void FontCommand(CommandContext& ctx, TForm6& fontDialog);
// updateFont: "默认" keeps the face, any other choice gives "宋体"; an ordering
// page is saved and rebuilt at page 1.
void UpdateFont(CommandContext& ctx, const QString& choice);

// A hot-key nudge of the selected element (canvas/nudge.h hotykey): one step
// of the history, merged with the nudge just before it when that one moved
// the same element. Returns whether a nudge applied.
bool NudgeCommand(CommandContext& ctx, unsigned modifiers, unsigned key);
// The page's arrow keys (canvas/nudge.h NudgeBy), recorded as the hot-key
// nudges are, merging with them.
bool NudgeByCommand(CommandContext& ctx, QPoint step);

// The stacking commands (canvas/stacking.h Restack) on the selected element
// of the shown page, one step of the history each. False when the move
// cannot be made.
bool RestackCommand(CommandContext& ctx, StackMove move);

// "保存 " (Button1): stops the preview server, writes the shown page and
// confirms "数据保存完成！" only when the write succeeded. Nothing without a
// built page.
void SaveCommand(CommandContext& ctx);

// ---- Copy and paste, dropped files ---------------------------------------------

// The element that "复制" took: what a paste makes again. Pasting works on
// pages of the mode it was copied in.
struct ElementClipboard {
    enum class Content { Nothing, Picture, Table };
    Content content = Content::Nothing;
    std::string recordFile;  // the mode it was copied in
    QRect bounds;
    // A picture: its file (whose name tells its dish), its thumbnail flag,
    // whether it had a caption.
    std::filesystem::path picturePath;
    std::string fileName;
    ThumbState showState = ThumbState::Shown;
    bool caption = false;
    // A table: all of its dish ids and its row columns.
    std::vector<std::string> dishIds;
    int columns = 1;
    // The other elements of a multi-selection copied with it, each as one
    // element like the above (their own `others` empty).
    std::vector<ElementClipboard> others;
};

// Whether the selected element can be copied: a picture or table the
// operator selected (its delete command is on), not the administrator entry.
// The other elements of a multi-selection are copied with it (never the
// administrator entry).
bool CanCopy(const CommandContext& ctx);
// "复制" (Ctrl+C).
void CopyCommand(CommandContext& ctx, ElementClipboard& clipboard);
// Whether the clipboard holds an element of the shown page's mode.
bool CanPaste(const CommandContext& ctx, const ElementClipboard& clipboard);
// "粘贴" (Ctrl+V): a new element like the copied one, of the same size and
// at the same place, 10 pixels down and right while that place is taken by
// an element standing there. A picture gets a new element id (at home a new,
// empty level), a table the copied dish ids. The slot limits and their
// messages are those of adding. A multi-selection's copy pastes as one step
// and its new elements are selected together. Returns whether an element
// was made.
bool PasteCommand(CommandContext& ctx, const ElementClipboard& clipboard);
// Whether the selected element can be duplicated: copied and pasted here.
bool CanDuplicate(const CommandContext& ctx);
// Ctrl+D: the selected element pasted again as "粘贴" would paste its copy
// (10 pixels down and right of it, further while that place is taken),
// leaving the clipboard as it is. One step of the history.
bool DuplicateCommand(CommandContext& ctx);

// Whether a dropped file is one the picture dialogs offer (by its extension).
bool IsPictureFileName(const QString& path);
// Files dropped on the shown page at `at` (page coordinates): each picture
// is added as "添加图片" adds it, with the same checks, questions and copies
// into TP; in ordering mode a file named after a dish or set meal becomes
// that dish's picture with its caption. Each lands at the drop point, the
// next ones 10 pixels further down and right. A file that is no picture is
// refused with a message; a full page stops the drop with the add's message.
// One step of the history. Returns how many elements were added.
int DropPictureFiles(CommandContext& ctx, const QStringList& paths, QPoint at);

// ---- Multi-selection, typed figures, align and distribute ------------------------

// Whether the shown page has an element to select; select-all (Ctrl+A):
// every element of the page a click could pick.
bool CanSelectAll(const CommandContext& ctx);
void SelectAllCommand(CommandContext& ctx);

// The whole selection deleted as one step (the Delete key and the menu's
// 删除): each element as its own delete command deletes it, where that
// command is on for it.
void DeleteSelectionCommand(CommandContext& ctx);

// A drag of several elements ended (the page's host heard of it): the moves
// become one step.
void RecordGroupDrag(CommandContext& ctx, const std::vector<ElementMove>& moves);

// A figure of the status strip typed by the operator: every selected
// element gets it (the size no smaller than the element allows, the place
// one the page can write), as one step. Returns whether anything changed.
enum class Figure { X, Y, Width, Height };
bool SetFigureCommand(CommandContext& ctx, Figure figure, int value);

// Align: one element to the device's screen, several to their bounds.
bool CanAlign(const CommandContext& ctx);
void AlignCommand(CommandContext& ctx, AlignEdge edge);
// Distribute with equal gaps: three or more elements.
bool CanDistribute(const CommandContext& ctx);
void DistributeCommand(CommandContext& ctx, bool horizontal);
// Same width or height as the primary (the last picked): two or more.
bool CanMatchSize(const CommandContext& ctx);
void SameSizeCommand(CommandContext& ctx, bool width);

} // namespace commands
} // namespace qv
