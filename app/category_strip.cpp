/*
 * Draws a row of clickable category slots along the top of a page, each a picture with a text
 * label over it. Build makes the slots from the category lines; MoveToPage and Shift then work on
 * the same widgets through two parallel arrays of guarded pointers, which turn null when a page is
 * deleted with its children. A label's click, by mouse or keyboard, is passed on as
 * categoryClicked. Each label keeps its GBK bytes beside the text shown, because the selected
 * category is found by comparing those bytes.
 */
#include "app/category_strip.h"

#include "platform/desktop/gbk_text.h"
#include "platform/text.h"
#include "platform/workspace.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

namespace qv {

namespace {

const QColor kStripMaroon(0x80, 0x00, 0x00);

} // namespace

// ---- ClickLabel ---------------------------------------------------------------

ClickLabel::ClickLabel(QWidget* parent) : QWidget(parent), mLabel(new QLabel(this)) {
    mLabel->setAlignment(Qt::AlignCenter);
    mLabel->setTextFormat(Qt::PlainText);
    // The inner label covers the whole widget, so the mouse has to pass through it to the handlers
    // of ClickLabel.
    mLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Tab reaches a category and Space or Enter opens it, as a click does.
    setFocusPolicy(Qt::TabFocus);
}

void ClickLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        emit clicked(this);
        return;
    default: QWidget::keyPressEvent(event);
    }
}

void ClickLabel::focusInEvent(QFocusEvent* event) {
    mLabel->setFrameStyle(QFrame::Box | QFrame::Plain);
    QWidget::focusInEvent(event);
}

void ClickLabel::focusOutEvent(QFocusEvent* event) {
    mLabel->setFrameStyle(QFrame::NoFrame);
    QWidget::focusOutEvent(event);
}

void ClickLabel::SetTextGbk(const std::string& text) {
    // The bytes are kept as given, CR LF included; only the text shown gets plain line feeds. For
    // the accessible name the line break becomes a space: "ABCD\r\nEF" is read as "ABCD EF".
    mTextGbk = text;
    QString shown = this->text();
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    mLabel->setText(shown);
    setAccessibleName(shown.simplified());
}

QString ClickLabel::text() const {
    return FromGbk(mTextGbk);
}

void ClickLabel::SetFontColor(const QColor& color) {
    QPalette pal = mLabel->palette();
    pal.setColor(QPalette::WindowText, color);
    mLabel->setPalette(pal);
}

QColor ClickLabel::fontColor() const {
    return mLabel->palette().color(QPalette::WindowText);
}

void ClickLabel::mousePressEvent(QMouseEvent* event) {
    // Accepting the press keeps it from going on to the page and makes this widget the one that
    // gets the release, even when the mouse has left it by then.
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click, as on a button: released over the label.
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked(this);
}

void ClickLabel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // No layout manages the inner label, so it has to follow the size here.
    mLabel->setGeometry(rect());
}

// ---- CategoryStrip --------------------------------------------------------------

CategoryStrip::CategoryStrip(QObject* parent) : QObject(parent) {}

// The line "01ABCDEF" gives the name "ABCDEF" and the label "ABCD", CR LF, "EF". A line of two
// bytes or fewer gives an empty label.
std::string CategoryStrip::LabelText(const std::string& categoryLine) {
    std::string line(TrimBlanks(categoryLine));
    std::string name = line.size() > 2 ? line.substr(2) : std::string();
    if (TrimBlanks(name).size() <= 4) return name;
    // At most 4 bytes on the first line, never half of a double-byte character.
    size_t cut = 0;
    while (cut < name.size()) {
        // A byte from 0x81 up leads a two-byte character, unless it is the last byte. One ASCII
        // letter and two such characters make 5 bytes: the cut goes to 1, then 3, and stops there
        // because 5 is over 4.
        size_t step = static_cast<unsigned char>(name[cut]) >= 0x81 && cut + 1 < name.size() ? 2 : 1;
        if (cut + step > 4) break;
        cut += step;
    }
    return name.substr(0, cut) + "\r\n" + name.substr(cut);
}

void CategoryStrip::Clear() {
    for (auto& picture : CategoryButtons) delete picture.data();
    for (auto& label : CategoryLabels) delete label.data();
}

void CategoryStrip::Build(QWidget* page, const Workspace& workspace, const std::vector<std::string>& categoryLines) {
    // Clearing comes before the page check, so a null page leaves the strip empty.
    Clear();
    if (!page) return;
    QPixmap item;
    if (auto path = workspace.Find("TP\\cp_item.PNG")) item.load(QString::fromStdString(path->string()));
    QFont font(QStringLiteral("幼圆"), 12);
    font.setBold(true);
    const int count = std::min<int>(kSlots, static_cast<int>(categoryLines.size()));
    for (int n = 0; n < count; ++n) {
        auto* picture = new QLabel(page);
        picture->setObjectName(QStringLiteral("CategoryButton%1").arg(n));
        picture->setScaledContents(true);
        picture->setPixmap(item);
        // Slots are 60 pixels apart and the label sits 10 pixels inside its picture: slot 3 has
        // its picture at x 180 and its label at 190.
        picture->setGeometry(60 * n, 0, 60, 60);
        picture->show();
        picture->raise();
        CategoryButtons[n] = picture;

        auto* label = new ClickLabel(page);
        label->setObjectName(QStringLiteral("CategoryLabel%1").arg(n));
        label->setGeometry(60 * n + 10, 10, 40, 40);
        label->setAutoFillBackground(true);
        QPalette pal = label->palette();
        pal.setColor(QPalette::Window, kStripMaroon);
        label->setPalette(pal);
        label->label()->setFont(font);
        label->SetFontColor(Qt::white);
        label->setCursor(Qt::PointingHandCursor);
        label->hint = n;
        label->SetTextGbk(LabelText(categoryLines[n]));
        connect(label, &ClickLabel::clicked, this, &CategoryStrip::categoryClicked);
        label->show();
        label->raise();
        CategoryLabels[n] = label;
    }
    if (CategoryLabels[0]) CategoryLabels[0]->SetFontColor(Qt::yellow);
}

void CategoryStrip::MoveToPage(QWidget* page, const std::string& selectedText) {
    for (int i = 0; i < kSlots; ++i) {
        if (!CategoryButtons[i]) continue;
        // Changing the parent hides a widget, so each one has to be shown again afterwards.
        CategoryButtons[i]->setParent(page);
        CategoryButtons[i]->show();
        if (ClickLabel* label = CategoryLabels[i]) {
            label->setParent(page);
            label->show();
            label->raise();
            // The comparison is byte for byte, so selectedText must hold the CR LF of a split
            // name. Labels with equal text are all marked.
            label->SetFontColor(label->textGbk() == selectedText ? Qt::yellow : Qt::white);
        }
    }
}

void CategoryStrip::Shift(int dx) {
    for (int i = 0; i < kSlots; ++i) {
        QLabel* picture = CategoryButtons[i];
        if (!picture) continue;
        // The picture is raised first and its label after it; the other way round the picture
        // would cover the text.
        picture->raise();
        ClickLabel* label = CategoryLabels[i];
        if (label) label->raise();
        picture->move(picture->x() + dx, picture->y());
        if (label) label->move(label->x() + dx, label->y());
    }
}

} // namespace qv
