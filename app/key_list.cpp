/*
 * Fills a two-column, read-only table with commands and their keys. The rows are gathered first,
 * from the command table and the window's live actions and then from a few fixed texts, because
 * the table widget is made with its final row count.
 */
#include "app/key_list.h"

#include "app/Unit1.h"
#include "app/command_table.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

namespace {

// What a command without a caption of its own does.
QString UncaptionedText(CommandId id) {
    // Used only when an action's text is blank. A command not named here gets an empty text, so a
    // new one that has keys but no caption needs a case.
    switch (id) {
    case CommandId::DeleteKey: return KeyListDialog::tr("删除选中的图片");
    case CommandId::Deselect: return KeyListDialog::tr("取消选择");
    case CommandId::ZoomIn: return KeyListDialog::tr("放大");
    case CommandId::ZoomOut: return KeyListDialog::tr("缩小");
    case CommandId::ZoomReset: return KeyListDialog::tr("原始大小");
    default: return {};
    }
}

QString KeysText(const QList<QKeySequence>& keys) {
    QStringList texts;
    // Several shortcuts of one command share a cell, as in "Ctrl+Y / Ctrl+Shift+Z".
    for (const QKeySequence& k : keys) texts << k.toString(QKeySequence::NativeText);
    return texts.join(QStringLiteral(" / "));
}

} // namespace

KeyListDialog::KeyListDialog(const TForm1& window, QWidget* parent) : QDialog(parent) {
    setObjectName("KeyListDialog");
    setWindowTitle(tr("快捷键列表"));
    setAccessibleName(windowTitle());
    std::vector<std::pair<QString, QString>> rows;
    for (const CommandRow& row : CommandTable()) {
        const QAction* action = window.Action(row.id);
        // The keys come from the action, not from the row's own shortcuts field, so the list shows
        // what the window has set at the moment the dialog is made.
        if (action->shortcuts().isEmpty()) continue;
        QString text = action->text().trimmed();
        if (text.isEmpty()) text = UncaptionedText(row.id);
        rows.emplace_back(text, KeysText(action->shortcuts()));
    }
    // The nudge hot keys are the window's own, not commands of the table.
    rows.emplace_back(tr("左、上、右、下移 1 像素（任何控件有焦点时）"), tr("Ctrl+方向键"));
    // These rows are plain text, tied to no action: a change to the keys they describe has to be
    // repeated here.
    rows.emplace_back(tr("变窄、变矮、变宽、变高 1 像素"), tr("Shift+方向键"));
    rows.emplace_back(tr("拖动时暂不吸附"), tr("按住 Alt"));
    rows.emplace_back(tr("页面菜单"), tr("菜单键"));

    Keys = new QTableWidget(static_cast<int>(rows.size()), 2, this);
    Keys->setObjectName("Keys");
    Keys->setAccessibleName(tr("快捷键"));
    Keys->setHorizontalHeaderLabels({tr("命令"), tr("按键")});
    Keys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Keys->verticalHeader()->hide();
    for (size_t i = 0; i < rows.size(); ++i) {
        Keys->setItem(static_cast<int>(i), 0, new QTableWidgetItem(rows[i].first));
        Keys->setItem(static_cast<int>(i), 1, new QTableWidgetItem(rows[i].second));
    }
    Keys->resizeColumnsToContents();
    Keys->horizontalHeader()->setStretchLastSection(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setAccessibleName(tr("关闭"));
    // The Close button has the reject role, so pressing it arrives as rejected and ends the dialog
    // just as Escape does.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Keys);
    layout->addWidget(buttons);
    resize(560, 600);
}

} // namespace qv
