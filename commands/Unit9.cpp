/*
 * Paints the editor's icon and builds the about dialog that displays it. The constructor lays out
 * a white panel with the icon, the title label and the fixed version text; the title's own text is
 * filled in at each showing. DrawEditorIcon depends on nothing in the dialog and can be called for
 * other sizes.
 */
#include "commands/Unit9.h"

#include "platform/version.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace qv {

QPixmap DrawEditorIcon(int width, int height) {
    QPixmap pixmap(width, height);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset leaves room for the outline, which is 2 pixels wide and centred on the
    // card's edge. At 49 x 48 the card runs from (2, 2) to (47, 46).
    QRectF card(2, 2, width - 4, height - 4);
    QPainterPath path;
    path.addRoundedRect(card, 7, 7);
    QLinearGradient fill(card.topLeft(), card.bottomRight());
    fill.setColorAt(0, QColor(0xd8, 0x3a, 0x2e));
    fill.setColorAt(1, QColor(0x8e, 0x16, 0x10));
    // Filled before the outline is drawn, or the fill would cover its inner half.
    p.fillPath(path, fill);
    p.setPen(QPen(QColor(0xf6, 0xc3, 0x4a), 2));
    p.drawPath(path);
    // Three menu lines above the letters.
    p.setPen(QPen(QColor(255, 255, 255, 170), 2, Qt::SolidLine, Qt::RoundCap));
    // At 49 x 48 the lines lie at y = 10, 15 and 20, start at x = 11 and end at x = 38, 32 and 26,
    // each shorter than the one above.
    for (int i = 0; i < 3; ++i) {
        qreal y = card.top() + 8 + i * 5;
        p.drawLine(QPointF(card.left() + 9, y), QPointF(card.right() - 9 - i * 6, y));
    }
    QFont font;
    font.setFamily("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(height / 3);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box scales with the height: at 48 it starts at 20.24, just under the last line, and
    // is 24 high for letters of 16 pixels.
    p.drawText(QRectF(card.left(), card.top() + height * 0.38, card.width(), height * 0.5), Qt::AlignCenter,
               QStringLiteral("QV"));
    return pixmap;
}

// The indent is added outside tr(), so translations need not repeat it.
QStringList TForm9::AboutLines() {
    const QString indent(4, QChar(' '));
    return {
        tr("编辑器V2.0适用版本:"),
        indent + tr("3.0；4.0；4.1；4.3；4.4；4.6；5.0；5.4；5.5；"),
        indent + tr("6.0x；6.1x；6.3x；6.4x；6.8x；"),
        tr("编辑器V2.1适用版本："),
        indent + tr("5.1；5.2；5.3；6.6；6.7；"),
        tr("编辑器V2.2适用版本:"),
        indent + tr("4.2；4.7；6.2；6.5；"),
    };
}

TForm9::TForm9(QWidget* parent) : QDialog(parent) {
    setObjectName("Form9");
    setWindowTitle(tr("关于"));
    setFixedSize(402, 273);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 402, 226);
    // Without this the panel would not paint its own background and the white palette would have
    // no effect.
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName("Image1");
    Image1->setGeometry(16, 16, 49, 48);
    Image1->setScaledContents(true);
    // Drawn at the label's exact size, so scaled contents do not blur it.
    Image1->setPixmap(DrawEditorIcon(49, 48));

    Label1 = new QLabel(Panel1);
    Label1->setObjectName("Label1");
    Label1->setGeometry(80, 28, 314, 24);
    QFont titleFont = Label1->font();
    titleFont.setPixelSize(16);
    Label1->setFont(titleFont);

    fcLabel1 = new QLabel(Panel1);
    fcLabel1->setObjectName("fcLabel1");
    fcLabel1->setGeometry(80, 66, 314, 150);
    QFont textFont = fcLabel1->font();
    textFont.setPixelSize(13);
    fcLabel1->setFont(textFont);
    fcLabel1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text keeps the line breaks and stops Qt from interpreting the text as markup.
    fcLabel1->setTextFormat(Qt::PlainText);
    fcLabel1->setText(AboutLines().join('\n'));

    Button1 = new QPushButton(tr("确定"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(163, 237, 75, 27);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm9::Button1Click);
}

// The title is set before the base class handles the event.
void TForm9::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm9::FormShow() {
    // The version is joined on outside tr(), so a new version needs no new translation.
    Label1->setText(tr("QV-58电子菜谱界面编辑工具") + QString::fromLatin1(kAppVersion) +
                    QString(12, QChar(' ')));
}

void TForm9::Button1Click() {
    accept();
}

} // namespace qv
