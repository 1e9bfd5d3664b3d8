#include "commands/Unit6.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace qv {

TForm6::TForm6(QWidget* parent) : QDialog(parent) {
    setObjectName("Form6");
    setWindowTitle(QStringLiteral("字体"));
    setFixedSize(306, 166);

    GroupBox1 = new QGroupBox(QStringLiteral("菜品字体"), this);
    GroupBox1->setGeometry(12, 10, 282, 90);
    Label1 = new QLabel(QStringLiteral("更换字体"), GroupBox1);
    Label1->setGeometry(16, 38, 64, 22);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setGeometry(90, 36, 170, 24);
    ComboBox1->addItems({QStringLiteral("默认"), QStringLiteral("隶书"), QStringLiteral("楷体")});
    ComboBox1->setCurrentIndex(0);

    Button1 = new QPushButton(QStringLiteral("确定"), this);
    Button1->setGeometry(120, 120, 75, 26);
    Button2 = new QPushButton(QStringLiteral("取消"), this);
    Button2->setGeometry(210, 120, 75, 26);

    connect(Button1, &QPushButton::clicked, this, &TForm6::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm6::Button2Click);
}

void TForm6::Button1Click() { accept(); }
void TForm6::Button2Click() { reject(); }
QString TForm6::Choice() const { return ComboBox1->currentText(); }

} // namespace qv
