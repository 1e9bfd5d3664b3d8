#pragma once

#include <QLabel>

class QLineEdit;

namespace qv {

// A figure of the status strip (X, Y, width, height of the selection) that
// the operator may also type: a click or the keyboard focus opens an
// editor over it; Enter or Tab hands the typed number on, Escape (or
// leaving it otherwise) puts the shown figure back. The label's own text is
// always the figure shown.
class FigureField : public QLabel {
    Q_OBJECT
public:
    explicit FigureField(const QString& text, QWidget* parent = nullptr);

    // The editor while it is open; nullptr otherwise.
    QLineEdit* Editor() const { return mEditor; }
    void OpenEditor();

signals:
    // A whole number was typed and confirmed.
    void typed(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CloseEditor();
    // Hands the editor's number on when it is one and differs from the figure.
    void Confirm();
    // Closes the editor and gives the keyboard back to the window.
    void Leave();

    QLineEdit* mEditor = nullptr;
    bool mStepping = false;  // the focus passes through on a Tab
};

} // namespace qv
