/*
 * Displays the notices held in the editor state, with the heading as the group title and one row
 * per line. The state is kept by reference and read at each showing, so it must be filled before
 * the dialog opens and must outlive it.
 */
#include "commands/Unit7.h"

#include "commands/editor_state.h"
#include "platform/desktop/gbk_text.h"
#include "platform/gbk.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>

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

// The rows are filled before the base class handles the event.
void TForm7::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// A line is a file's name, or the workspace check's "<file>第<n>行记录不完整！",
// which is shown in the operator's language.
QString TForm7::NoticeLine(const std::string& gbk) {
    const QString line = FromGbk(gbk);
    static const QRegularExpression incomplete(QStringLiteral("^(.*)第(\\d+)行记录不完整！$"));
    // "a.txt第12行记录不完整！" is split into "a.txt" and "12"; other lines are returned unchanged.
    // Passing both values to one arg() call keeps a "%2" inside a file name from being replaced.
    if (const QRegularExpressionMatch m = incomplete.match(line); m.hasMatch())
        return tr("%1第%2行记录不完整！").arg(m.captured(1), m.captured(2));
    return line;
}

void TForm7::FormShow() {
    // The heading is itself the translation key; without a translation it appears as stored.
    GroupBox1->setTitle(tr(mState.NoticeHeading.toUtf8().constData()));
    ListBox1->clear();
    for (const auto& line : mState.NoticeList) ListBox1->addItem(NoticeLine(line));
}

void TForm7::Button1Click() {
    accept();
}

} // namespace qv
