/*
 * Asks for the scope of a background and leaves the answer in BackgroundChoice for the caller to
 * read after closing. A radio button's id is its index in BackgroundScopeItems(), so the order of
 * that list gives the result its meaning.
 */
#include "commands/Unit8.h"

#include "commands/Unit2.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>

namespace qv {

TForm8::TForm8(QWidget* parent) : QDialog(parent) {
    setObjectName("Form8");
    setWindowTitle(tr("图片用途"));
    setFixedSize(378, 208);
    // A single border: no resizing, no minimise or maximise box.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    RadioGroup1 = new QGroupBox(tr("将此图片设置为"), this);
    RadioGroup1->setGeometry(12, 10, 354, 140);
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    const QStringList items = BackgroundScopeItems();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], RadioGroup1);
        // Rows are 34 pixels apart: 28, 62, 96.
        item->setGeometry(14, 28 + 34 * i, 330, 22);
        RadioGroup1Items->addButton(item, i);
    }
    // Needs at least one scope item, since button(0) is null for an empty group.
    RadioGroup1Items->button(0)->setChecked(true);

    Button1 = new QPushButton(tr("确定"), this);
    Button1->setGeometry(190, 166, 75, 26);
    Button2 = new QPushButton(tr("取消"), this);
    Button2->setGeometry(282, 166, 75, 26);

    connect(Button1, &QPushButton::clicked, this, &TForm8::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm8::Button2Click);
}

void TForm8::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore, must not undo the operator's selection.
    if (!event->spontaneous()) FormShow();
}

void TForm8::FormShow() {
    BackgroundChoice = -1;
    RadioGroup1Items->button(0)->setChecked(true);
}

void TForm8::Button1Click() {
    // The group is exclusive and starts with a checked item, so this is a real index, not -1.
    BackgroundChoice = RadioGroup1Items->checkedId();
    accept();
}

void TForm8::Button2Click() {
    BackgroundChoice = -1;
    reject();
}

} // namespace qv
