#include "commands/Unit7.h"

#include "canvas/editor_state.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>

namespace qv {

TForm7::TForm7(const EditorState& state, QWidget* parent) : QDialog(parent), mState(state) {
    setObjectName("Form7");
    setWindowTitle(tr("提示"));
    setFixedSize(462, 287);
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 8, 446, 228);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName("ListBox1");
    ListBox1->setGeometry(10, 22, 426, 196);
    Button1 = new QPushButton(tr("确定"), this);
    Button1->setObjectName("Button1");
    Button1->setGeometry(193, 248, 75, 27);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &TForm7::Button1Click);
}

void TForm7::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm7::FormShow() {
    GroupBox1->setTitle(tr(mState.NoticeHeading.toUtf8().constData()));
    ListBox1->clear();
    for (const auto& line : mState.NoticeList) ListBox1->addItem(FromGbk(line));
}

void TForm7::Button1Click() {
    accept();
}

} // namespace qv
