/*
 * Offers three font faces and reports the selected one through Choice(). The buttons only close
 * the dialog with a result; no font is changed here.
 */
#include "commands/Unit6.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace qv {

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName("Form6");
    setWindowTitle(tr("字体"));
    setFixedSize(306, 166);

    GroupBox1 = new QGroupBox(tr("菜品字体"), this);
    GroupBox1->setGeometry(12, 10, 282, 90);
    Label1 = new QLabel(tr("更换字体"), GroupBox1);
    Label1->setGeometry(16, 38, 64, 22);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setGeometry(90, 36, 170, 24);
    // The item's data is the choice as the font command knows it.
    for (const char* face : {QT_TR_NOOP("默认"), QT_TR_NOOP("隶书"), QT_TR_NOOP("楷体")})
        ComboBox1->addItem(tr(face), QString::fromUtf8(face));
    // Set once here and not on showing, so a later showing starts from the previous selection.
    ComboBox1->setCurrentIndex(0);

    Button1 = new QPushButton(tr("确定"), this);
    Button1->setGeometry(120, 120, 75, 26);
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setGeometry(210, 120, 75, 26);

    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
}

void TForm6::Button1Click() { accept(); }
void TForm6::Button2Click() { reject(); }
// Returns the untranslated face, so callers can compare it in any interface language. It reflects
// the current selection even after "取消", so the dialog's result has to be checked first.
QString TForm6::Choice() const { return ComboBox1->currentData().toString(); }

} // namespace qv
