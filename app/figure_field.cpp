#include "app/figure_field.h"

#include <QFocusEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>

#include <utility>

namespace qv {

FigureField::FigureField(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
}

void FigureField::mousePressEvent(QMouseEvent* event) {
    QLabel::mousePressEvent(event);
    OpenEditor();
}

void FigureField::focusInEvent(QFocusEvent* event) {
    QLabel::focusInEvent(event);
    if (!mStepping) OpenEditor();
}

void FigureField::OpenEditor() {
    if (mEditor) return;
    mEditor = new QLineEdit(text(), this);
    mEditor->setObjectName(objectName() + QStringLiteral("Editor"));
    mEditor->setAccessibleName(accessibleName());
    mEditor->setValidator(new QIntValidator(0, 9999, mEditor));
    mEditor->setFrame(false);
    mEditor->setGeometry(rect());
    mEditor->installEventFilter(this);
    mEditor->show();
    mEditor->selectAll();
    mEditor->setFocus(Qt::OtherFocusReason);
}

void FigureField::CloseEditor() {
    if (!mEditor) return;
    QLineEdit* editor = std::exchange(mEditor, nullptr);
    editor->removeEventFilter(this);
    editor->hide();
    editor->deleteLater();
}

void FigureField::Confirm() {
    bool ok = false;
    const int value = mEditor->text().toInt(&ok);
    // The figure shown stays until the command shows the new one.
    if (ok && mEditor->text() != text()) emit typed(value);
}

void FigureField::Leave() {
    // The window takes the keyboard back; losing it closes the editor.
    window()->setFocus(Qt::OtherFocusReason);
    CloseEditor();
}

bool FigureField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != mEditor) return QLabel::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // The window's own Escape (deselect) waits while a figure is typed.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Escape: Leave(); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Confirm();
            Leave();
            return true;
        // Tab applies and goes on along the focus chain.
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            Confirm();
            // The chain is stepped from the field, not from its editor.
            mStepping = true;
            setFocus(Qt::OtherFocusReason);
            mStepping = false;
            CloseEditor();
            focusNextPrevChild(key->key() == Qt::Key_Tab);
            return true;
        default: break;
        }
        break;
    }
    case QEvent::FocusOut: CloseEditor(); break;
    default: break;
    }
    return QLabel::eventFilter(watched, event);
}

} // namespace qv
