// TForm1: construction, layout and every signal connection of the main window.
#include "app/Unit1.h"

#include "app/command_table.h"
#include "app/language.h"
#include "app/shape_button.h"
#include "canvas/page_zoom.h"
#include "canvas/snapping.h"
#include "canvas/captions.h"
#include "canvas/tms.h"
#include "commands/editing_commands.h"
#include "diagnostics/uErrorProc.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/hotkeys.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"
#include "platform/version.h"
#include "preview/preview_server.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QWindow>

namespace qv {

QString MainWindowCaption() {
    // The version is added after translation, so a new version number leaves the translation key
    // unchanged.
    return TForm1::tr("QV-58电子菜谱界面编辑工具") + QString::fromLatin1(kAppVersion);
}

QString AboutButtonCaption() {
    return TForm1::tr("QV-58编辑器") + QStringLiteral("\r\n") + QString::fromLatin1(kAppVersion);
}

namespace {

// The toolbar's and status strip's background: the system's grey-text colour.
const QColor kGrayText(0x6d, 0x6d, 0x6d);

constexpr int kWindowWidth = 1032;
constexpr int kToolbarHeight = 57;
constexpr int kStripHeight = 22;
// The device's screen is the page's top 768 rows (the category band
// included); the page control shows them all above the status strip.
constexpr int kScreenRows = 768;
// A window frame that the window system has not yet put around the window.
const QMargins kAssumedFrame(4, 32, 4, 4);

// A child widget does not fill its own background by default, so the palette colour would not show
// without the auto-fill switch. The palette is copied, changed in one role and set back, which
// keeps the widget's other colours.
void PaintBackground(QWidget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, color);
    widget->setPalette(pal);
}

} // namespace

// ---- PageControl --------------------------------------------------------------

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    setTabPosition(QTabWidget::South);
    setFocusPolicy(Qt::NoFocus);
    tabBar()->setFocusPolicy(Qt::NoFocus);
    // The tab bar is a widget of its own and handles its clicks and wheel turns itself. The filter
    // sees them first, which overriding this class's own event handlers would not achieve.
    tabBar()->installEventFilter(this);
    // Low tabs, so that the status strip covers them completely.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 16px; padding: 0 6px; }"));
}

// Asks the style for the contents rectangle, so the frame's thickness is right for whichever style
// is in use and no page has to exist yet. BuildLayout relies on this before any page is added.
int PageControl::PageTop() const {
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this).top();
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    // Swallow the tab widget's own page switching keys.
    if (event->modifiers() & Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            // Accepting the event also keeps it from travelling on to the parent window.
            event->accept();
            return;
        default: break;
        }
    }
    // QTabWidget's handler is passed over because it is the one that switches pages. QWidget's
    // leaves the event unaccepted, so other keys go on to the parent.
    QWidget::keyPressEvent(event);
}

bool PageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tabBar()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
        case QEvent::KeyPress:
            // True ends the event here, so the tab bar gets neither the press nor its release.
            // Painting, resizing and other events go on through the base class.
            return true;
        default: break;
        }
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---- TForm1 -------------------------------------------------------------------

TForm1::TForm1(Workspace workspace, Prompt* prompt, quint16 previewPort, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      mState(std::move(workspace)),
      mOwnPrompt(prompt ? nullptr : std::make_unique<WidgetPrompt>(this)),
      mPrompt(prompt ? prompt : mOwnPrompt.get()),
      mCanvas{mState, *this, *mPrompt},
      mPreviewPort(previewPort) {
    setObjectName("Form1");
    mState.StopPreviewServer = [this] { StopPreviewServer(); };
    // An undo or redo step uses this to bring up the page it belongs to. If ShowLocation fails,
    // Guarded takes the failure and shown is still null, so the history is handed nullptr instead
    // of a page.
    mHistory.SetPageShower([this](const commands::StepPlace& place) {
        TMS* shown = nullptr;
        Guarded([&] {
            auto ctx = NavigationContext();
            shown = commands::ShowLocation(ctx, place.at, place.parent, false);
        });
        return shown;
    });
    // The public widget pointers have no initial value, so nothing may read them before
    // BuildLayout has set them. ConnectSignals already needs Strip, which is made there.
    BuildLayout();
    ConnectSignals();
    FormCreate();
}

// The child widgets are deleted in QWidget's destructor, after TForm1's own members are gone,
// while a connection to this object would last until QObject's destructor. A focus change in
// between would call FollowFocus on a window already partly destroyed.
TForm1::~TForm1() {
    // The window's own teardown moves the focus once its parts are gone.
    disconnect(mFocusFollower);
    FormDestroy();
}

QPushButton* TForm1::ToolbarButton(CommandId id, int x, int y, int w, int h) {
    auto* button = new QPushButton(Panel1);
    button->setObjectName(CommandRowOf(id).name);
    button->setGeometry(x, y, w, h);
    // Tab can reach the button, but a click leaves the keyboard focus where it was, so working
    // with the toolbar by mouse does not take the focus from the page and switch off the page's
    // keys.
    button->setFocusPolicy(Qt::TabFocus);
    BindButton(button, id);
    return button;
}

FigureField* TForm1::StripFigure(QWidget* parent, const char* name, const QString& accessibleName, int x, int y,
                                 commands::Figure figure) {
    auto* field = new FigureField(QStringLiteral("0"), parent);
    field->setObjectName(name);
    field->setAccessibleName(accessibleName);
    field->move(x, y);
    field->adjustSize();
    // The lambda fixes which figure the field stands for: typing 120 into Labelw calls TypeFigure
    // with Figure::Width and 120.
    connect(field, &FigureField::typed, this, [this, figure](int value) { TypeFigure(figure, value); });
    return field;
}

QLabel* TForm1::StripLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->move(x, y);
    // The size fits the text given here and does not follow later changes, so a label whose text
    // grows must be resized by its maker, as Label2 is.
    label->adjustSize();
    return label;
}

void TForm1::BuildLayout() {
    // The pages take the window's look; a page drawn on its own takes it too.
    TakeMainWindowLook(*this);

    // The page area first, so that the toolbar and the status strip lie above
    // it; its tabs lie under the status strip. It shows the page's rows from
    // the top down to the last screen row, below the tab widget's frame.
    PageControl1 = new PageControl(this);
    PageControl1->setObjectName("PageControl1");
    // With a frame of 2 pixels above the page this is 2 + 768 = 770 rows, and the window becomes
    // 57 + 770 + 22 + 1 = 850 pixels high.
    mPageAreaRows = PageControl1->PageTop() + kScreenRows;
    const int windowHeight = kToolbarHeight + mPageAreaRows + kStripHeight + 1;
    setFixedSize(kWindowWidth, windowHeight);
    // The page control runs on to the window's bottom edge, 23 pixels past the page area. That is
    // where its tabs lie, behind the status strip.
    PageControl1->setGeometry(0, kToolbarHeight, kWindowWidth, windowHeight - kToolbarHeight);
    // The first rectangle starts at the page control's own origin; the second is the same area in
    // window coordinates, below the toolbar.
    Zoom = new PageZoom(this, PageControl1, QRect(0, 0, kWindowWidth, mPageAreaRows),
                        QRect(0, kToolbarHeight, kWindowWidth, mPageAreaRows));
    BuildStartHint();

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(2, 58, 1024, 61);
    Image1->hide();

    // The actions must exist before the toolbar, the status strip and the page menu are built,
    // since buttons and menu entries are tied to them.
    BuildActions();
    BuildToolbar();
    BuildStatusStrip();

    Strip = new CategoryStrip(this);

    PageMenu = new QMenu(this);
    PageMenu->setObjectName("PageMenu");
    // These members point at the command table's own actions, not at copies. Enabling one or
    // changing its text therefore shows in the menu and on a button bound to the same command.
    MenuUndo = Action(CommandId::Undo);
    MenuRedo = Action(CommandId::Redo);
    MenuCopy = Action(CommandId::Copy);
    MenuPaste = Action(CommandId::Paste);
    MenuDelete = Action(CommandId::Delete);
    MenuSnap = Action(CommandId::Snap);
    PageMenu->addActions({MenuUndo, MenuRedo});
    PageMenu->addSeparator();
    PageMenu->addActions({MenuCopy, MenuPaste, MenuDelete});
    PageMenu->addSeparator();
    PageMenu->addAction(MenuSnap);
    PageMenu->addSeparator();
    PageMenu->addAction(Action(CommandId::SelectAll));
    QMenu* align = PageMenu->addMenu(tr("对齐与分布"));
    align->setObjectName("AlignMenu");
    for (CommandId id : {CommandId::AlignLeft, CommandId::AlignCentre, CommandId::AlignRight, CommandId::AlignTop,
                         CommandId::AlignMiddle, CommandId::AlignBottom})
        align->addAction(Action(id));
    align->addSeparator();
    for (CommandId id : {CommandId::DistributeHorizontally, CommandId::DistributeVertically, CommandId::SameWidth,
                         CommandId::SameHeight})
        align->addAction(Action(id));
    PageMenu->addAction(Action(CommandId::Versions));
    MenuExportPdf = Action(CommandId::ExportPdf);
    MenuExportPng = Action(CommandId::ExportPng);
    MenuPrint = Action(CommandId::Print);
    PageMenu->addSeparator();
    PageMenu->addActions({MenuExportPdf, MenuExportPng, MenuPrint});
    PageMenu->addSeparator();
    PageMenu->addActions({Action(CommandId::StackToFront), Action(CommandId::StackForward),
                          Action(CommandId::StackBackward), Action(CommandId::StackToBack)});
    PageMenu->addSeparator();
    PageMenu->addActions({Action(CommandId::Duplicate), Action(CommandId::Lock)});
    PageMenu->addSeparator();
    PageMenu->addActions(
        {Action(CommandId::GridShow), Action(CommandId::GridSnap), Action(CommandId::GridCoarse)});
    PageMenu->addSeparator();
    PageMenu->addAction(Action(CommandId::KeyList));
    // A stacking command that is off says why when hovered.
    PageMenu->setToolTipsVisible(true);
    PageMenu->setAccessibleName(tr("页面菜单"));
    PageMenu->addAction(Action(CommandId::English));
    // The tick follows the language worked out from the setting together with the system's locale,
    // not the setting alone. setChecked does not emit triggered, so setting the tick is not taken
    // for a click.
    Action(CommandId::English)->setChecked(ChosenLanguage(LanguageSetting(), QLocale::system()) == Language::English);
    PageMenu->addSeparator();
    PageMenu->addAction(Action(CommandId::MenuCheck));
    // The Delete key has a command apart from the menu's Delete, so the two can be enabled by
    // different rules.
    Action1 = Action(CommandId::DeleteKey);
    setAcceptDrops(true);


    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // With a free area of 1920 by 1040 at the origin the centre is (959, 519), and a window of
        // 1032 by 850 goes to (443, 94). The window frame is not counted here; FitToScreen allows
        // for it.
        QRect desk = screen->availableGeometry();
        move(desk.center() - QPoint(width() / 2, height() / 2));
    }
}

void TForm1::BuildToolbar() {
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 0, kWindowWidth, kToolbarHeight);
    PaintBackground(Panel1, kGrayText);

    // Beneath the buttons: the page-step label and the measuring label.
    Label5 = new QLabel(Panel1);
    Label5->setObjectName("Label5");
    Label5->setTextFormat(Qt::PlainText); // level ids read from process.txt
    Label5->move(816, 32);
    Label6 = new QLabel(QStringLiteral(" "), Panel1);
    Label6->setObjectName("Label6");
    Label6->move(808, 32);
    Label6->setFont(DefaultCaptionFont());
    Label6->adjustSize();
    Label6->hide();

    Button9 = ToolbarButton(CommandId::Home, 0, 0, 70, 57);
    Button10 = ToolbarButton(CommandId::Ordering, 70, 0, 70, 57);
    // This button covers columns 140 to 219, and the two picture buttons start at 218. They are
    // made later and so lie above it, hiding its last two columns.
    Button7 = ToolbarButton(CommandId::AdFilm, 140, 0, 80, 57);
    btnAddImage = ToolbarButton(CommandId::AddPicture, 218, 0, 72, 28);
    Button3 = ToolbarButton(CommandId::DeletePicture, 218, 28, 72, 29);
    Button11 = ToolbarButton(CommandId::AddTable, 290, 0, 99, 28);
    Button12 = ToolbarButton(CommandId::DeleteTable, 290, 28, 99, 29);
    Button16 = ToolbarButton(CommandId::Thumbnail, 389, 0, 66, 57);
    Button13 = ToolbarButton(CommandId::Font, 389, 0, 66, 28);
    Button2 = ToolbarButton(CommandId::SetBackground, 455, 0, 70, 57);
    BtnDelBackImg = ToolbarButton(CommandId::DeleteBackground, 525, 0, 70, 57);
    Button8 = ToolbarButton(CommandId::AddAdmin, 595, 0, 80, 57);
    Button6 = ToolbarButton(CommandId::PreviousPage, 675, 0, 71, 57);
    Button5 = ToolbarButton(CommandId::NextPage, 746, -3, 71, 60);
    Button1 = ToolbarButton(CommandId::Save, 816, 0, 70, 57);
    Button4 = ToolbarButton(CommandId::Preview, 886, 0, 70, 57);
    // "不显示" shares the font button's place: the font button keeps the top
    // half so that both commands stay reachable, and the switch's caption
    // sits in the half that shows.
    Button16->setStyleSheet(QStringLiteral("QPushButton { padding-top: 28px; }"));
    Button13->raise();

    fcShapeBtn1 = new ShapeButton(Panel1);
    fcShapeBtn1->setObjectName("fcShapeBtn1");
    // The button starts where Button4 ends (886 + 70 = 956) and is one column wider than the space
    // left in the panel, which clips it.
    fcShapeBtn1->setGeometry(956, 0, 77, 56);
    fcShapeBtn1->SetCornerBias(25);
    BindButton(fcShapeBtn1, CommandId::About);
}

void TForm1::BuildStatusStrip() {
    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::Box);
    Panel2->setLineWidth(1);
    // PlaceWindowParts works out the strip's place by the same sum when the page area shrinks, so
    // a change here must be made there too.
    Panel2->setGeometry(0, kToolbarHeight + mPageAreaRows, kWindowWidth, kStripHeight);
    PaintBackground(Panel2, kGrayText);

    Button14 = new QPushButton(Panel2);
    Button14->setObjectName("Button14");
    BindButton(Button14, CommandId::StripLeft);
    Button14->setGeometry(0, -2, 22, 22);
    // Unlike the toolbar buttons, the arrows take the focus neither by Tab nor by a click.
    Button14->setFocusPolicy(Qt::NoFocus);
    // The trailing blanks belong to the translation key: without them, a translation entered for
    // this text would no longer be found.
    Label9 = StripLabel(Panel2, "Label9", tr("菜品类别     "), 33, 3);
    Button15 = new QPushButton(Panel2);
    Button15->setObjectName("Button15");
    BindButton(Button15, CommandId::StripRight);
    Button15->setGeometry(101, -2, 22, 22);
    Button15->setFocusPolicy(Qt::NoFocus);
    Label10 = StripLabel(Panel2, "Label10", tr("图片名称：  "), 127, 2);
    tpname = new QLabel(Panel2);
    tpname->setObjectName("tpname");
    tpname->setTextFormat(Qt::PlainText); // a picture's file name, never markup
    // As tall as a line of its font: 13 pixels cut off the descenders and
    // the underscores of file names such as "dh_meal.png".
    tpname->setGeometry(196, 2, 140, std::max(13, tpname->fontMetrics().height()));
    Label1 = StripLabel(Panel2, "Label1", tr("当前页面"), 351, 3);
    Label2 = StripLabel(Panel2, "Label2", QStringLiteral("0"), 410, -1);
    // As wide as the longest counter, so that what follows has its own room.
    Label2->resize(Label2->fontMetrics().horizontalAdvance(QStringLiteral("999/999")) + 2, 20);
    Label3 = StripLabel(Panel2, "Label3", tr("图片左上角坐标X:        "), 590, -1);
    Labelx = StripFigure(Panel2, "Labelx", tr("X"), 746, -1, commands::Figure::X);
    Label4 = StripLabel(Panel2, "Label4", QStringLiteral("Y:"), 790, -1);
    Labely = StripFigure(Panel2, "Labely", tr("Y"), 807, -1, commands::Figure::Y);
    Label7 = StripLabel(Panel2, "Label7", tr("宽:"), 862, -1);
    Labelw = StripFigure(Panel2, "Labelw", tr("宽"), 881, -1, commands::Figure::Width);
    Label8 = StripLabel(Panel2, "Label8", tr("高:"), 932, -1);
    LabelH = StripFigure(Panel2, "LabelH", tr("高"), 951, -1, commands::Figure::Height);
    for (QLabel* value : {Labelx, Labely, Labelw, LabelH}) {
        QPalette pal = value->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        value->setPalette(pal);
        // StripFigure fitted each field to its first text, "0". The fixed width leaves room for
        // longer numbers and still ends before the next label: Labelx covers 746 to 785 and Label4
        // starts at 790.
        value->resize(40, 20);
    }
    HistoryLine = new QLabel(Panel2);
    HistoryLine->setObjectName("HistoryLine");
    HistoryLine->setTextFormat(Qt::PlainText);
    // The room is measured from Label2 and Label3, so this must come after both are placed and
    // after Label2 has its final width.
    HistoryLine->setGeometry(PreviewAddressRoom());
    HistoryLine->hide();
}

void TForm1::BuildStartHint() {
    // The hint is a plain child of the page control and is not added as a tab, so it does not
    // count among the pages.
    StartHint = new QLabel(tr("点击「首页」编辑首页画面，点击「点菜」编辑点菜画面"), PageControl1);
    StartHint->setObjectName("StartHint");
    StartHint->setTextFormat(Qt::PlainText);
    StartHint->setAlignment(Qt::AlignCenter);
    QFont font = StartHint->font();
    font.setPixelSize(20);
    StartHint->setFont(font);
    QPalette pal = StartHint->palette();
    pal.setColor(QPalette::WindowText, kGrayText);
    StartHint->setPalette(pal);
    StartHint->setGeometry(0, 0, kWindowWidth, mPageAreaRows);
}

// For an area of 600 rows the window is 57 + 600 + 22 + 1 = 680 pixels high and the strip starts
// at 657. mPageAreaRows is left alone: it remains the unscaled height that FitToScreen compares
// with the screen.
void TForm1::PlaceWindowParts(int pageAreaRows) {
    setFixedSize(kWindowWidth, kToolbarHeight + pageAreaRows + kStripHeight + 1);
    Panel2->move(0, kToolbarHeight + pageAreaRows);
    Zoom->SetArea(QRect(0, kToolbarHeight, kWindowWidth, pageAreaRows));
}

void TForm1::FitToScreen(const QRect& available) {
    // The window system's frame once the window has one, else a usual one.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // The start-up calls this before the window is shown, when there may be no native window or
    // its margins are still zero. Counting no frame then would let the title bar push the window
    // past the free area.
    if (frame.isNull()) frame = kAssumedFrame;
    // The last term is what the toolbar, the strip and the spare row take, 850 - 770 = 80 with a
    // 2-pixel page frame. A free area of 1366 by 728 with the assumed frame leaves 1358 by 612,
    // too low for a page of 1032 by 770, so the page is scaled.
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom() - (height() - Zoom->Area().height()));
    const QSize page(kWindowWidth, mPageAreaRows);
    if (room.width() >= page.width() && room.height() >= page.height()) return;
    Zoom->SetScale(PageZoom::FitScale(page, room));
    // Only the height shrinks; the window keeps its full width. The cap keeps the area from
    // growing beyond the page's own rows.
    PlaceWindowParts(std::min(Zoom->ScaledShownSize().height(), mPageAreaRows));
    // Must follow PlaceWindowParts, which has just changed the window's size.
    const QSize outer = size().grownBy(frame);
    const QPoint corner = available.center() - QPoint(outer.width() / 2, outer.height() / 2);
    // The maximum keeps the top left corner, and with it the title bar, inside the free area even
    // when the window is still larger than that area. In a free width of 1366 from 0, an outer
    // width of 1040 gives 682 - 520 = 162.
    move(std::max(available.left(), corner.x()), std::max(available.top(), corner.y()));
}

QRect TForm1::PreviewAddressRoom() const {
    constexpr int kGap = 8;
    // QRect's right() is the last column inside the rectangle, hence the added 1. If Label2 covers
    // 410 to 469, the room starts at 478 and, with Label3 at 590, is 104 pixels wide.
    const int left = Label2->geometry().right() + 1 + kGap;
    return QRect(left, 3, Label3->x() - kGap - left, 16);
}

// The toolbar, the status strip's arrows, the page menu and the shortcuts
// are bound to the command table as they are made (BindButton, BuildActions).
void TForm1::ConnectSignals() {
    connect(Strip, &CategoryStrip::categoryClicked, this, &TForm1::updatePage);
    // The page's own keys (arrows, Tab) hold only while it has the focus.
    mFocusFollower = connect(qApp, &QApplication::focusChanged, this, &TForm1::FollowFocus);
}

// ---- commands::CommandHost ------------------------------------------------------

bool TForm1::IsControlEnabled(CanvasControl control) const {
    const std::optional<CommandId> id = CommandOfControl(control);
    // A control that has no command counts as disabled. The state is read from the action, which
    // is also what SetControlEnabled changes.
    return id && Action(*id)->isEnabled();
}

void TForm1::SetThumbSwitchCaption(const QString& caption) {
    // The caption is set on the action, and the button bound to it takes its text from there.
    Action(CommandId::Thumbnail)->setText(caption);
}

void TForm1::SetServerButtonCaption(const QString& caption) {
    Action(CommandId::Preview)->setText(caption);
}

void TForm1::RestoreDefaultCursor() {
    unsetCursor();
}

void TForm1::RepaintWindow() {
    update();
}

// ---- CanvasHost -------------------------------------------------------------------

void TForm1::SetControlEnabled(CanvasControl control, bool enabled) {
    // A control without a command is passed over, but the rules below are still worked out.
    if (const std::optional<CommandId> id = CommandOfControl(control)) Action(*id)->setEnabled(enabled);
    // The rules of the Delete key and the page menu follow the selection
    // and the buttons.
    UpdateActions();
}

void TForm1::ShowElementBounds(const QRect& bounds) {
    ShowSharedFigures({bounds.left(), bounds.top(), bounds.width(), bounds.height()});
}

void TForm1::ShowSharedFigures(const StatusFigures& figures) {
    auto show = [](QLabel* label, const std::optional<int>& value) {
        // A figure without a value leaves its field empty, so it cannot be mistaken for a real 0.
        label->setText(value ? QString::number(*value) : QString());
    };
    show(Labelx, figures.x);
    show(Labely, figures.y);
    show(Labelw, figures.width);
    show(LabelH, figures.height);
}

void TForm1::ShowPictureName(const QString& name) {
    tpname->setText(name);
}

void TForm1::ShowStatusLine(const QString& line) {
    // The room is narrow: the whole line stays in the tooltip.
    HistoryLine->setText(HistoryLine->fontMetrics().elidedText(line, Qt::ElideRight, HistoryLine->width()));
    HistoryLine->setToolTip(line);
    // BuildStatusStrip leaves the line hidden, so the first message is what makes it appear.
    // Nothing here hides it again; a later message replaces the text.
    HistoryLine->show();
    HistoryLine->raise();
}

void TForm1::ShowPageCounter(int pageNo, int pageCount) {
    Label2->setText(QString::number(pageNo) + '/' + QString::number(pageCount));
}

Qt::CursorShape TForm1::WindowCursor() const {
    return cursor().shape();
}

void TForm1::ReportFailure(std::exception_ptr failure) {
    // An empty pointer must be stopped here, because rethrow_exception requires one that holds an
    // exception.
    if (!failure) return;
    if (mFailureHandler) {
        // A handler that has been set replaces the usual report instead of adding to it.
        mFailureHandler(failure);
        return;
    }
    try {
        // The type behind an exception_ptr can be learnt only by throwing it again. The second
        // catch takes what does not derive from std::exception, which is reported without an
        // exception object.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ReportException(this, e);
    } catch (...) {
        ReportException(this);
    }
}

} // namespace qv
