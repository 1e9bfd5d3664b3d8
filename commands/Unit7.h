#pragma once

#include <QDialog>

#include <string>

class QGroupBox;
class QListWidget;
class QPushButton;

namespace qv {

struct EditorState;

// The notice dialog "提示": the heading of the last failed workspace check and
// the files it named, read from the editor state each time it is shown.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(const EditorState& state, QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QListWidget* ListBox1;
    QPushButton* Button1;

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    static QString NoticeLine(const std::string& gbk);

    const EditorState& mState;
};

} // namespace qv
