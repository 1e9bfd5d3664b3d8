/*
 * Puts the editor's messages and questions to the user through Qt's modal message boxes and file
 * dialogs, and turns what Qt reports back into Prompt's own answers. Every call blocks until the
 * user is done, and nothing is kept between calls but the parent pointer. A cancelled file dialog,
 * which Qt reports as an empty path, becomes nullopt.
 */
#include "platform/desktop/prompt.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFileDialog>
#include <QAbstractButton>
#include <QMessageBox>

namespace qv {

void WidgetPrompt::ShowMessage(const QString& text) {
    // A plain box carries the program's name as its caption.
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, mParent);
    // Qt's default format guesses from the content and would render text that looks like HTML.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

Prompt::Answer WidgetPrompt::MessageBox(const QString& caption, const QString& text, Icon icon, Buttons buttons) {
    QMessageBox::Icon qIcon = QMessageBox::NoIcon;
    switch (icon) {
    case Icon::None: break;
    case Icon::Information: qIcon = QMessageBox::Information; break;
    case Icon::Warning: qIcon = QMessageBox::Warning; break;
    case Icon::Error: qIcon = QMessageBox::Critical; break;
    case Icon::Question: qIcon = QMessageBox::Question; break;
    }
    // Neither switch has a default: an icon or button set added to Prompt without a case here
    // would show as NoIcon or as a lone OK.
    QMessageBox::StandardButtons qButtons = QMessageBox::Ok;
    switch (buttons) {
    case Buttons::Ok: qButtons = QMessageBox::Ok; break;
    case Buttons::OkCancel: qButtons = QMessageBox::Ok | QMessageBox::Cancel; break;
    case Buttons::YesNo: qButtons = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: qButtons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::SaveDiscardCancel: qButtons = QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel; break;
    }
    QMessageBox box(qIcon, caption.isEmpty() ? QCoreApplication::applicationName() : caption, text, qButtons,
                    mParent);
    // Messages carry file, dish and category names from the workspace: never
    // markup.
    box.setTextFormat(Qt::PlainText);
    // These captions are set here and so don't depend on an installed Qt translation. The buttons
    // keep their standard identities, so the results below still match. Enter saves; Escape or
    // closing the box counts as Cancel.
    if (buttons == Buttons::SaveDiscardCancel) {
        box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
        box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
        box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
        box.setDefaultButton(QMessageBox::Save);
        box.setEscapeButton(QMessageBox::Cancel);
    }
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    case QMessageBox::Save: return Answer::Save;
    case QMessageBox::Discard: return Answer::Discard;
    // Ok has no case of its own, so a click on it ends here and gives Answer::Ok. For YesNo, a
    // result not listed above counts as No, the answer that agrees to nothing.
    default:
        if (buttons == Buttons::SaveDiscardCancel) return Answer::Cancel;
        return buttons == Buttons::YesNo ? Answer::No : Answer::Ok;
    }
}

std::optional<QString> WidgetPrompt::OpenFile(const QString& caption, const QString& folder, const QString& filter) {
    QString file = QFileDialog::getOpenFileName(mParent, caption, folder, filter);
    if (file.isEmpty()) return std::nullopt;
    return file;
}

int WidgetPrompt::ExecDialog(QDialog& dialog) {
    return dialog.exec();
}

std::optional<QString> WidgetPrompt::SaveFile(const QString& caption, const QString& file, const QString& filter) {
    QString chosen = QFileDialog::getSaveFileName(mParent, caption, file, filter);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

std::optional<QString> WidgetPrompt::ChooseFolder(const QString& caption, const QString& folder) {
    QString chosen = QFileDialog::getExistingDirectory(mParent, caption, folder);
    if (chosen.isEmpty()) return std::nullopt;
    return chosen;
}

} // namespace qv
