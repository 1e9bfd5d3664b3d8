// TForm1: construction, layout and every signal connection of the main window.
#include "app/Unit1.h"

#include "app/shape_button.h"
#include "canvas/page_zoom.h"
#include "canvas/snapping.h"
#include "canvas/captions.h"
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
#include <QShortcut>
#include <QStyleOptionTabWidgetFrame>
#include <QTabBar>
#include <QWindow>

namespace qv {

QString MainWindowCaption() {
    return QStringLiteral("QV-58电子菜谱界面编辑工具") + QString::fromLatin1(kAppVersion);
}

QString AboutButtonCaption() {
    return QStringLiteral("QV-58编辑器") + QStringLiteral("\r\n") + QString::fromLatin1(kAppVersion);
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
    tabBar()->installEventFilter(this);
    // Low tabs, so that the status strip covers them completely.
    tabBar()->setStyleSheet(QStringLiteral("QTabBar::tab { height: 16px; padding: 0 6px; }"));
}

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
            event->accept();
            return;
        default: break;
        }
    }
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
    BuildLayout();
    ConnectSignals();
    FormCreate();
}

TForm1::~TForm1() {
    FormDestroy();
}

QPushButton* TForm1::ToolbarButton(const char* name, const QString& caption, int x, int y, int w, int h,
                                   bool enabled) {
    auto* button = new QPushButton(caption, Panel1);
    button->setObjectName(name);
    button->setGeometry(x, y, w, h);
    button->setEnabled(enabled);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* TForm1::StripLabel(QWidget* parent, const char* name, const QString& text, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

void TForm1::BuildLayout() {
    PaintBackground(this, Qt::white);
    QFont base = font();
    base.setPixelSize(12);
    setFont(base);

    // The page area first, so that the toolbar and the status strip lie above
    // it; its tabs lie under the status strip. It shows the page's rows from
    // the top down to the last screen row, below the tab widget's frame.
    PageControl1 = new PageControl(this);
    PageControl1->setObjectName("PageControl1");
    mPageAreaRows = PageControl1->PageTop() + kScreenRows;
    const int windowHeight = kToolbarHeight + mPageAreaRows + kStripHeight + 1;
    setFixedSize(kWindowWidth, windowHeight);
    PageControl1->setGeometry(0, kToolbarHeight, kWindowWidth, windowHeight - kToolbarHeight);
    Zoom = new PageZoom(this, PageControl1, QRect(0, 0, kWindowWidth, mPageAreaRows),
                        QRect(0, kToolbarHeight, kWindowWidth, mPageAreaRows));
    BuildStartHint();

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setGeometry(2, 58, 1024, 61);
    Image1->hide();

    BuildToolbar();
    BuildStatusStrip();

    Strip = new CategoryStrip(this);

    Action1 = new QShortcut(QKeySequence(Qt::Key_Delete), this);
    Action1->setContext(Qt::WindowShortcut);
    auto shortcut = [this](QKeyCombination keys) {
        auto* s = new QShortcut(QKeySequence(keys), this);
        s->setContext(Qt::WindowShortcut);
        return s;
    };
    UndoShortcut = shortcut(Qt::CTRL | Qt::Key_Z);
    RedoShortcut = shortcut(Qt::CTRL | Qt::Key_Y);
    RedoShiftShortcut = shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
    CopyShortcut = shortcut(Qt::CTRL | Qt::Key_C);
    PasteShortcut = shortcut(Qt::CTRL | Qt::Key_V);
    EscapeShortcut = shortcut(Qt::Key_Escape);
    ZoomInShortcut = shortcut(Qt::CTRL | Qt::Key_Equal);
    ZoomInPlusShortcut = shortcut(Qt::CTRL | Qt::Key_Plus);
    ZoomOutShortcut = shortcut(Qt::CTRL | Qt::Key_Minus);
    ZoomResetShortcut = shortcut(Qt::CTRL | Qt::Key_0);

    PageMenu = new QMenu(this);
    PageMenu->setObjectName("PageMenu");
    MenuUndo = PageMenu->addAction(QStringLiteral("撤销"));
    MenuRedo = PageMenu->addAction(QStringLiteral("重做"));
    PageMenu->addSeparator();
    MenuCopy = PageMenu->addAction(QStringLiteral("复制"));
    MenuPaste = PageMenu->addAction(QStringLiteral("粘贴"));
    MenuDelete = PageMenu->addAction(QStringLiteral("删除"));
    PageMenu->addSeparator();
    MenuSnap = PageMenu->addAction(QStringLiteral("对齐吸附"));
    MenuSnap->setCheckable(true);
    setAcceptDrops(true);


    // Centred on the desktop.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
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

    Button9 = ToolbarButton("Button9", QStringLiteral("首页  "), 0, 0, 70, 57, true);
    Button10 = ToolbarButton("Button10", QStringLiteral("点菜  "), 70, 0, 70, 57, true);
    Button7 = ToolbarButton("Button7", QStringLiteral("广告片   "), 140, 0, 80, 57, true);
    btnAddImage = ToolbarButton("btnAddImage", QStringLiteral("添加图片"), 218, 0, 72, 28, false);
    Button3 = ToolbarButton("Button3", QStringLiteral("删除图片"), 218, 28, 72, 29, false);
    Button11 = ToolbarButton("Button11", QStringLiteral("添加菜品列表"), 290, 0, 99, 28, false);
    Button12 = ToolbarButton("Button12", QStringLiteral("删除菜品列表"), 290, 28, 99, 29, false);
    Button16 = ToolbarButton("Button16", QStringLiteral("不显示"), 389, 0, 66, 57, false);
    Button13 = ToolbarButton("Button13", QStringLiteral("字体"), 389, 0, 66, 28, true);
    Button2 = ToolbarButton("Button2", QStringLiteral("设为背景"), 455, 0, 70, 57, false);
    BtnDelBackImg = ToolbarButton("BtnDelBackImg", QStringLiteral("删除背景"), 525, 0, 70, 57, false);
    Button8 = ToolbarButton("Button8", QStringLiteral("添加管理员"), 595, 0, 80, 57, false);
    Button6 = ToolbarButton("Button6", QStringLiteral("上一页"), 675, 0, 71, 57, false);
    Button5 = ToolbarButton("Button5", QStringLiteral("下一页"), 746, -3, 71, 60, false);
    Button1 = ToolbarButton("Button1", QStringLiteral("保存 "), 816, 0, 70, 57, false);
    Button4 = ToolbarButton("Button4", commands::kServerStartCaption, 886, 0, 70, 57, true);
    // "不显示" shares the font button's place: the font button keeps the top
    // half so that both commands stay reachable, and the switch's caption
    // sits in the half that shows.
    Button16->setStyleSheet(QStringLiteral("QPushButton { padding-top: 28px; }"));
    Button13->raise();

    fcShapeBtn1 = new ShapeButton(Panel1);
    fcShapeBtn1->setObjectName("fcShapeBtn1");
    fcShapeBtn1->setGeometry(956, 0, 77, 56);
    fcShapeBtn1->SetCornerBias(25);
    fcShapeBtn1->setText(QStringLiteral("fcShapeBtn1"));
}

void TForm1::BuildStatusStrip() {
    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFrameShape(QFrame::Box);
    Panel2->setLineWidth(1);
    Panel2->setGeometry(0, kToolbarHeight + mPageAreaRows, kWindowWidth, kStripHeight);
    PaintBackground(Panel2, kGrayText);

    Button14 = new QPushButton(QStringLiteral("←"), Panel2);
    Button14->setObjectName("Button14");
    Button14->setGeometry(0, -2, 22, 22);
    Button14->setFocusPolicy(Qt::NoFocus);
    Label9 = StripLabel(Panel2, "Label9", QStringLiteral("菜品类别     "), 33, 3);
    Button15 = new QPushButton(QStringLiteral("→"), Panel2);
    Button15->setObjectName("Button15");
    Button15->setGeometry(101, -2, 22, 22);
    Button15->setFocusPolicy(Qt::NoFocus);
    Label10 = StripLabel(Panel2, "Label10", QStringLiteral("图片名称：  "), 127, 2);
    tpname = new QLabel(Panel2);
    tpname->setObjectName("tpname");
    tpname->setTextFormat(Qt::PlainText); // a picture's file name, never markup
    // As tall as a line of its font: 13 pixels cut off the descenders and
    // the underscores of file names such as "dh_meal.png".
    tpname->setGeometry(196, 2, 140, std::max(13, tpname->fontMetrics().height()));
    Label1 = StripLabel(Panel2, "Label1", QStringLiteral("当前页面"), 351, 3);
    Label2 = StripLabel(Panel2, "Label2", QStringLiteral("0"), 410, -1);
    // As wide as the longest counter, so that what follows has its own room.
    Label2->resize(Label2->fontMetrics().horizontalAdvance(QStringLiteral("999/999")) + 2, 20);
    Label3 = StripLabel(Panel2, "Label3", QStringLiteral("图片左上角坐标X:        "), 590, -1);
    Labelx = StripLabel(Panel2, "Labelx", QStringLiteral("0"), 746, -1);
    Label4 = StripLabel(Panel2, "Label4", QStringLiteral("Y:"), 790, -1);
    Labely = StripLabel(Panel2, "Labely", QStringLiteral("0"), 807, -1);
    Label7 = StripLabel(Panel2, "Label7", QStringLiteral("宽:"), 862, -1);
    Labelw = StripLabel(Panel2, "Labelw", QStringLiteral("0"), 881, -1);
    Label8 = StripLabel(Panel2, "Label8", QStringLiteral("高:"), 932, -1);
    LabelH = StripLabel(Panel2, "LabelH", QStringLiteral("0"), 951, -1);
    for (QLabel* value : {Labelx, Labely, Labelw, LabelH}) {
        QPalette pal = value->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        value->setPalette(pal);
        value->resize(40, 20);
    }
}

void TForm1::BuildStartHint() {
    StartHint = new QLabel(QStringLiteral("点击「首页」编辑首页画面，点击「点菜」编辑点菜画面"), PageControl1);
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

void TForm1::PlaceWindowParts(int pageAreaRows) {
    setFixedSize(kWindowWidth, kToolbarHeight + pageAreaRows + kStripHeight + 1);
    Panel2->move(0, kToolbarHeight + pageAreaRows);
    Zoom->SetArea(QRect(0, kToolbarHeight, kWindowWidth, pageAreaRows));
}

void TForm1::FitToScreen(const QRect& available) {
    // The window system's frame once the window has one, else a usual one.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull()) frame = kAssumedFrame;
    const QSize room(available.width() - frame.left() - frame.right(),
                     available.height() - frame.top() - frame.bottom() - (height() - Zoom->Area().height()));
    const QSize page(kWindowWidth, mPageAreaRows);
    if (room.width() >= page.width() && room.height() >= page.height()) return;
    Zoom->SetScale(PageZoom::FitScale(page, room));
    PlaceWindowParts(std::min(Zoom->ScaledShownSize().height(), mPageAreaRows));
    const QSize outer = size().grownBy(frame);
    const QPoint corner = available.center() - QPoint(outer.width() / 2, outer.height() / 2);
    move(std::max(available.left(), corner.x()), std::max(available.top(), corner.y()));
}

QRect TForm1::PreviewAddressRoom() const {
    constexpr int kGap = 8;
    const int left = Label2->geometry().right() + 1 + kGap;
    return QRect(left, 3, Label3->x() - kGap - left, 16);
}

void TForm1::ConnectSignals() {
    connect(Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    connect(Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(btnAddImage, &QPushButton::clicked, this, &TForm1::btnAddImageClick);
    connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(Button11, &QPushButton::clicked, this, &TForm1::Button11Click);
    connect(Button12, &QPushButton::clicked, this, &TForm1::Button12Click);
    connect(Button13, &QPushButton::clicked, this, &TForm1::Button13Click);
    connect(Button16, &QPushButton::clicked, this, &TForm1::Button16Click);
    connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(BtnDelBackImg, &QPushButton::clicked, this, &TForm1::BtnDelBackImgClick);
    connect(Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(fcShapeBtn1, &ShapeButton::clicked, this, &TForm1::fcShapeBtn1Click);
    connect(Button14, &QPushButton::clicked, this, &TForm1::Button14Click);
    connect(Button15, &QPushButton::clicked, this, &TForm1::Button15Click);
    connect(Action1, &QShortcut::activated, this, &TForm1::Action1Execute);
    connect(Strip, &CategoryStrip::categoryClicked, this, &TForm1::updatePage);
    connect(UndoShortcut, &QShortcut::activated, this, &TForm1::EditUndo);
    connect(RedoShortcut, &QShortcut::activated, this, &TForm1::EditRedo);
    connect(RedoShiftShortcut, &QShortcut::activated, this, &TForm1::EditRedo);
    connect(CopyShortcut, &QShortcut::activated, this, &TForm1::EditCopy);
    connect(PasteShortcut, &QShortcut::activated, this, &TForm1::EditPaste);
    connect(EscapeShortcut, &QShortcut::activated, this, &TForm1::EditDeselect);
    connect(ZoomInShortcut, &QShortcut::activated, Zoom, &PageZoom::ZoomIn);
    connect(ZoomInPlusShortcut, &QShortcut::activated, Zoom, &PageZoom::ZoomIn);
    connect(ZoomOutShortcut, &QShortcut::activated, Zoom, &PageZoom::ZoomOut);
    connect(ZoomResetShortcut, &QShortcut::activated, Zoom, [this] { Zoom->SetScale(1.0); });
    connect(MenuUndo, &QAction::triggered, this, &TForm1::EditUndo);
    connect(MenuRedo, &QAction::triggered, this, &TForm1::EditRedo);
    connect(MenuCopy, &QAction::triggered, this, &TForm1::EditCopy);
    connect(MenuPaste, &QAction::triggered, this, &TForm1::EditPaste);
    connect(MenuDelete, &QAction::triggered, this, &TForm1::EditDelete);
    connect(MenuSnap, &QAction::triggered, this, [this](bool on) { SetSnapToGuides(mState, on); });
}

// ---- commands::CommandHost ------------------------------------------------------

bool TForm1::IsControlEnabled(CanvasControl control) const {
    QPushButton* button = CanvasButton(control);
    return button && button->isEnabled();
}

void TForm1::SetThumbSwitchCaption(const QString& caption) {
    Button16->setText(caption);
}

void TForm1::SetServerButtonCaption(const QString& caption) {
    Button4->setText(caption);
}

void TForm1::RestoreDefaultCursor() {
    unsetCursor();
}

void TForm1::RepaintWindow() {
    update();
}

// ---- CanvasHost -------------------------------------------------------------------

QPushButton* TForm1::CanvasButton(CanvasControl control) const {
    switch (control) {
    case CanvasControl::SetBackground: return Button2;
    case CanvasControl::DeletePicture: return Button3;
    case CanvasControl::NextPage: return Button5;
    case CanvasControl::PreviousPage: return Button6;
    case CanvasControl::DeleteTable: return Button12;
    case CanvasControl::ThumbSwitch: return Button16;
    case CanvasControl::DeleteBackground: return BtnDelBackImg;
    case CanvasControl::AddPicture: return btnAddImage;
    case CanvasControl::AddTable: return Button11;
    case CanvasControl::AddAdmin: return Button8;
    case CanvasControl::Save: return Button1;
    }
    return nullptr;
}

void TForm1::SetControlEnabled(CanvasControl control, bool enabled) {
    if (QPushButton* button = CanvasButton(control)) button->setEnabled(enabled);
}

void TForm1::ShowElementBounds(const QRect& bounds) {
    Labelx->setText(QString::number(bounds.left()));
    Labely->setText(QString::number(bounds.top()));
    Labelw->setText(QString::number(bounds.width()));
    LabelH->setText(QString::number(bounds.height()));
}

void TForm1::ShowPictureName(const QString& name) {
    tpname->setText(name);
}

void TForm1::ShowPageCounter(int pageNo, int pageCount) {
    Label2->setText(QString::number(pageNo) + '/' + QString::number(pageCount));
}

Qt::CursorShape TForm1::WindowCursor() const {
    return cursor().shape();
}

void TForm1::ReportFailure(std::exception_ptr failure) {
    if (!failure) return;
    if (mFailureHandler) {
        mFailureHandler(failure);
        return;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ReportException(this, e);
    } catch (...) {
        ReportException(this);
    }
}

} // namespace qv
