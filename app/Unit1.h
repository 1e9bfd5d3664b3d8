#pragma once

#include "app/category_strip.h"
#include "app/command_table.h"
#include "app/figure_field.h"
#include "canvas/align.h"
#include "canvas/canvas_host.h"
#include "commands/editor_state.h"
#include "canvas/stacking.h"
#include "commands/edit_history.h"
#include "commands/menu_check_dialog.h"
#include "commands/navigation_commands.h"

#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAbstractButton;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QFrame;

namespace qv {

class ScreenRenderer;
struct MenuScreen;

class GlobalHotKeys;
class PageZoom;
class Prompt;
class PreviewServer;
class ShapeButton;
class TMS;
class TForm2;
class TForm3;
class TForm5;
class TForm6;
class TForm7;
class TForm8;
class TForm9;

// The page control: tabs at the bottom (hidden under the status strip). Pages
// change only through the editor's own commands, so the keyboard switching of
// a tab widget (Ctrl+Tab, Ctrl+PgUp/PgDn) and clicks on the tab bar are
// ignored: a page shown by other means would hold no elements.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);
    // Where a page's top row lies in the page control (below its frame).
    int PageTop() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The dialogs the main window opens; created by the program start (in the
// order that the start-up gives) and attached afterwards.
struct AppDialogs {
    TForm5* form5 = nullptr;
    TForm3* form3 = nullptr;
    TForm6* form6 = nullptr;
    TForm2* form2 = nullptr;
    TForm7* form7 = nullptr;
    TForm8* form8 = nullptr;
    TForm9* form9 = nullptr;
};

// The main window: toolbar, page area and status strip; owns the editor
// state, the page control and the preview server. Handlers keep the names
// of the controls and events they serve and hand the work to the canvas,
// command and preview code.
class TForm1 : public QWidget, public commands::NavigationHost {
    Q_OBJECT
public:
    static constexpr quint16 kPreviewPort = 6061;

    // `prompt`: the message boxes and modal dialogs (nullptr: real widgets).
    // `previewPort`: the preview server's port.
    explicit TForm1(Workspace workspace, Prompt* prompt = nullptr, quint16 previewPort = kPreviewPort,
                    QWidget* parent = nullptr);
    ~TForm1() override;

    EditorState& State() { return mState; }
    const EditorState& State() const { return mState; }
    Prompt& prompt() { return *mPrompt; }
    void AttachDialogs(const AppDialogs& dialogs) { mDialogs = dialogs; }
    const AppDialogs& Dialogs() const { return mDialogs; }

    // Failures that a command catches itself go here (the exception reporter
    // of the program; tests record them). Without one they are rethrown.
    using FailureHandler = std::function<void(std::exception_ptr)>;
    void SetFailureHandler(FailureHandler handler) { mFailureHandler = std::move(handler); }

    // The page shown, when a mode entry or page step built it; nullptr before
    // the first mode and after the page control switched by itself.
    TMS* BuiltPage() const;
    TMS* ShownPage() const;
    GlobalHotKeys* HotKeys() const { return mHotKeys; }
    PreviewServer* Server() const { return mServer.get(); }

    // Toolbar (Panel1)
    QFrame* Panel1;
    QPushButton* Button9;   // "首页  "
    QPushButton* Button10;  // "点菜  "
    QPushButton* Button7;   // "广告片   "
    QPushButton* btnAddImage;
    QPushButton* Button3;
    QPushButton* Button11;
    QPushButton* Button12;
    QPushButton* Button13;
    QPushButton* Button16;
    QPushButton* Button2;
    QPushButton* BtnDelBackImg;
    QPushButton* Button8;
    QPushButton* Button6;
    QPushButton* Button5;
    QPushButton* Button1;
    QPushButton* Button4;
    ShapeButton* fcShapeBtn1;
    QLabel* Label5;
    QLabel* Label6;  // hidden measuring label: caption " ", the caption font default

    // Page area
    PageControl* PageControl1;
    QLabel* Image1;  // hidden; the category strip's owner
    QLabel* StartHint;  // what to do first; in the empty page area until a mode is entered
    PageZoom* Zoom;     // the page area's view scale

    // Status strip (Panel2)
    QFrame* Panel2;
    QPushButton* Button14;
    QPushButton* Button15;
    QLabel* Label9;
    QLabel* Label10;
    QLabel* tpname;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    // The figures of the selection; typing one sets it for every selected
    // element.
    FigureField* Labelx;
    FigureField* Labely;
    FigureField* Labelw;
    FigureField* LabelH;
    QLabel* Label4;
    QLabel* Label7;
    QLabel* Label8;
    QLabel* HistoryLine;  // what the editor did by itself (the undo history cleared)

    QAction* Action1;  // the Delete key

    // The page's context menu: 撤销, 重做, 复制, 粘贴, 删除 (and 对齐吸附).
    QMenu* PageMenu;
    QAction* MenuUndo;
    QAction* MenuRedo;
    QAction* MenuCopy;
    QAction* MenuPaste;
    QAction* MenuDelete;
    QAction* MenuSnap;  // checkable: mouse drags snap to the alignment guides
    // The whole menu: 导出PDF, 导出图片, 打印.
    QAction* MenuExportPdf;
    QAction* MenuExportPng;
    QAction* MenuPrint;

    CategoryStrip* Strip;  // the category strip of ordering mode

    // The commands of the toolbar, the page menu and the shortcuts
    // (app/command_table.h): each one's action, and running one as its
    // button, menu entry or key does, refused and guarded as its row says.
    // The handlers below are the rows' own and run through Run.
    QAction* Action(CommandId id) const;
    void Run(CommandId id);
    // Works out the enable rules of the table's actions (after anything that
    // may change the page, the selection, the history or the clipboard).
    void UpdateActions();

    // Start-up and shutdown
    void FormCreate();
    // Whether the window may close: when the shown page differs from what its
    // record file holds, asks 保存 / 不保存 / 取消 (取消, or a failed save,
    // keeps it open).
    bool FormCloseQuery();
    // The end of the session or of the process: the shown page is written
    // without a question when it differs from its records (unless the
    // operator chose 不保存 on closing).
    void SaveBeforeEnd();
    // SIGTERM: SaveBeforeEnd, then the program ends.
    void EndOnTermination();
    void FormClose();
    void FormDestroy();
    void RestoreFromSecondStart();
    // On a screen whose free part (`available`, window frame included) is too
    // small for the whole window: the page area shown scaled to fit, the
    // window made as small and centred there.
    void FitToScreen(const QRect& available);

    // Navigation
    void Button9Click();   // home mode
    void Button10Click();  // ordering mode
    void updatePage(ClickLabel* sender);
    void Button5Click();   // next page / next level
    void Button6Click();   // previous page / upper level
    void Button14Click();  // strip left
    void Button15Click();  // strip right
    void Button7Click();   // ad-film dialog
    void fcShapeBtn1Click();  // about dialog


    // Preview server
    void Button4Click();
    void StopPreviewServer();
    bool PreviewRunning() const;

    // Editing commands
    void btnAddImageClick();
    void Button3Click();
    void Action1Execute();
    void Button11Click();
    void Button12Click();
    void Button13Click();
    void Button16Click();
    void Button2Click();
    void BtnDelBackImgClick();
    void Button8Click();
    void Button1Click();

    // Undo history, copy and paste, dropped files, the page's context menu
    void EditUndo();
    void EditRedo();
    void EditCopy();
    void EditPaste();
    void EditDelete();
    void EditDeselect();  // Escape
    commands::EditHistory& History() { return mHistory; }
    const commands::ElementClipboard& Clipboard() const { return mClipboard; }
    // Each item enabled only when it can act; shown at `globalPos`.
    void ShowPageMenu(const QPoint& globalPos);
    void SnapSwitch();  // 对齐吸附
    void ZoomIn();
    void ZoomOut();
    void ZoomReset();   // 100 %
    // 历史版本: the version history's dialog; the version chosen there is
    // restored.
    void VersionsClick();
    void EnglishSwitch();

    // Multi-selection, align and distribute (each on the page's menu too).
    void EditSelectAll();  // Ctrl+A
    void AlignLeft();
    void AlignCentre();
    void AlignRight();
    void AlignTop();
    void AlignMiddle();
    void AlignBottom();
    void DistributeHorizontally();
    void DistributeVertically();
    void SameWidth();
    void SameHeight();
    // A figure typed into the status strip.
    void TypeFigure(commands::Figure figure, int value);

    // The whole menu drawn as the device shows it; the shown page as the
    // editor shows it, its unsaved edits included, and no record file written.
    void ExportPdfClick();
    void ExportPngClick();
    void PrintClick();

    // 检查菜单: the menu check's window, checking the workspace anew.
    void MenuCheckClick();
    commands::MenuCheckDialog* MenuCheckWindow() const { return mMenuCheck; }

    // The command table's enable rules.
    bool DeleteKeyEnabled();
    bool UndoEnabled();
    bool RedoEnabled();
    bool CopyEnabled();
    bool PasteEnabled();
    bool DeleteEnabled();
    bool SelectAllEnabled();
    bool AlignEnabled();
    bool DistributeEnabled();
    bool MatchSizeEnabled();

    // Nudge hot keys
    void hotykey(int modifier, int virtualKey);

    // Stacking, duplicate, lock, the page's own keys, grid and the key list
    static constexpr int kFarNudge = 10;  // Ctrl+Shift with an arrow key
    void StackToFront();
    void StackForward();
    void StackBackward();
    void StackToBack();
    void EditDuplicate();
    void LockSwitch();
    void NudgeLeft();
    void NudgeRight();
    void NudgeUp();
    void NudgeDown();
    void NudgeLeftFar();
    void NudgeRightFar();
    void NudgeUpFar();
    void NudgeDownFar();
    void NextElement();
    void PreviousElement();
    void GridShowSwitch();
    void GridSnapSwitch();
    void GridSpacingSwitch();
    void ShowKeyList();
    bool StackToFrontEnabled();
    bool StackForwardEnabled();
    bool StackBackwardEnabled();
    bool StackToBackEnabled();
    bool DuplicateEnabled();
    bool LockEnabled();
    // The keyboard focus is on the built page or one of its elements.
    bool PageKeysEnabled();
    // The page's keys follow the keyboard focus (`now`).
    void FollowFocus(QWidget* old, QWidget* now);
    // Why a stacking command is off (empty while it is on).
    static QString StackingTip(StackLimit limit);

    // commands::CommandHost (and the CanvasHost it extends)
    void SetControlEnabled(CanvasControl control, bool enabled) override;
    bool IsControlEnabled(CanvasControl control) const override;
    void SetThumbSwitchCaption(const QString& caption) override;
    void SetServerButtonCaption(const QString& caption) override;
    void RestoreDefaultCursor() override;
    void RepaintWindow() override;
    void ShowElementBounds(const QRect& bounds) override;
    void ShowPictureName(const QString& name) override;
    void ClearElementStatus() override;
    void ShowPageCounter(int pageNo, int pageCount) override;
    Qt::CursorShape WindowCursor() const override;
    void ReportFailure(std::exception_ptr failure) override;
    void ElementDragFinished(CanvasElement& element, const QRect& before, const QRect& after) override;
    void ElementsDragFinished(const std::vector<ElementMove>& moves) override;
    void ShowSharedFigures(const StatusFigures& figures) override;
    void SelectionChanged() override { UpdateActions(); }
    void PageMenuRequested(const QPoint& globalPos) override;

    // commands::NavigationHost
    void ShowNotice() override;
    void ShowModeCaptions(bool homeMode) override;
    void ShowLevelStep(const QString& text) override;
    void BuildStrip(TMS* page) override;
    void MoveStripToPage(TMS& page, const std::string& selectedText) override;
    void ShowStatusLine(const QString& line) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildLayout();
    void BuildToolbar();
    void BuildStatusStrip();
    void BuildStartHint();
    // The window's height and the status strip's place for a page area of
    // `pageAreaRows` rows.
    void PlaceWindowParts(int pageAreaRows);
    void ConnectSignals();
    // A toolbar button of command `id`: its name, caption and enabled state
    // those of the command's action.
    QPushButton* ToolbarButton(CommandId id, int x, int y, int w, int h);
    void BuildActions();
    // `button` shows its command's caption and enabled state and runs it.
    void BindButton(QAbstractButton* button, CommandId id);
    static std::optional<CommandId> CommandOfControl(CanvasControl control);
    // The whole menu with the shown page as it stands, handed to `write`;
    // the operator is told how many screens went out.
    using MenuWriter = std::function<void(const ScreenRenderer&, const std::vector<MenuScreen>&)>;
    void ExportShownMenu(const MenuWriter& write);
    QLabel* StripLabel(QWidget* parent, const char* name, const QString& text, int x, int y);
    FigureField* StripFigure(QWidget* parent, const char* name, const QString& accessibleName, int x, int y,
                             commands::Figure figure);
    void AlignTo(AlignEdge edge);
    // The status strip's room for the preview addresses: between the page
    // counter's room and the coordinates, a gap on either side.
    QRect PreviewAddressRoom() const;
    commands::CommandContext Context();
    // True (after telling the operator) when the page shown is one whose
    // build failed: it shows only part of its records, so it takes no edits.
    bool RefuseUnbuiltPage();
    // A point of the window (`pos`) in `page`'s pixels.
    QPoint PagePoint(const TMS& page, const QPoint& pos) const;
    // The built page when a drag at `pos` (window coordinates) lies over it.
    TMS* DropTarget(const QPoint& pos) const;

    void Restack(StackMove move);
    bool StackEnabled(StackMove move);
    void NudgeBy(QPoint step);
    // Tab's step to the next (previous) element of the page, or off the page.
    void StepElement(bool forward);
    void ChangeGrid(const std::function<void(GridSetting&)>& change);

    commands::NavigationContext NavigationContext();
    // A handler's body, its failure handed to the exception reporter.
    template <typename F>
    void Guarded(F&& body) {
        ReportFailures(*this, std::forward<F>(body));
    }
    // The command policy around `body` (Run's, and that of the few commands
    // that take an argument: a category label, a hot key, dropped files):
    // refused first where it edits an unbuilt page, failures reported, the
    // actions' enable rules worked out afterwards.
    template <typename F>
    void Apply(CommandPolicy policy, F&& body) {
        if (!BeginCommand(policy)) return;
        Guarded(std::forward<F>(body));
        UpdateActions();
    }
    // False when the command is refused.
    bool BeginCommand(CommandPolicy policy);

    EditorState mState;
    std::unique_ptr<Prompt> mOwnPrompt;
    Prompt* mPrompt;
    CanvasContext mCanvas;
    quint16 mPreviewPort;
    int mPageAreaRows = 0;  // the page control's rows above the status strip
    std::unique_ptr<PreviewServer> mServer;
    GlobalHotKeys* mHotKeys = nullptr;
    AppDialogs mDialogs;
    FailureHandler mFailureHandler;
    commands::EditHistory mHistory;
    commands::ElementClipboard mClipboard;
    QPointer<commands::MenuCheckDialog> mMenuCheck;
    bool mDestroyed = false;
    // The operator chose 不保存 on closing: the end writes nothing.
    bool mEndSettled = false;
    std::vector<QAction*> mActions;  // in CommandId order
    QMetaObject::Connection mFocusFollower;
};

// The window's fixed texts.
QString MainWindowCaption();     // "QV-58电子菜谱界面编辑工具V2.2"
QString AboutButtonCaption();    // "QV-58编辑器" CR LF "V2.2"

} // namespace qv
