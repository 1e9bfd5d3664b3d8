#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QPushButton;

namespace qv {

// The picture-usage dialog "图片用途": the scope of a new background. Each
// showing starts with the first item and no choice, so closing the window
// counts as "取消".
class TForm8 : public QDialog {
    Q_OBJECT
public:
    explicit TForm8(QWidget* parent = nullptr);

    void FormShow();
    void Button1Click();  // "确定"
    void Button2Click();  // "取消"

    // -1 when nothing was chosen, else the scope index.
    int BackgroundChoice = -1;

    QGroupBox* RadioGroup1;  // "将此图片设置为"
    QButtonGroup* RadioGroup1Items;
    QPushButton* Button1;
    QPushButton* Button2;

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace qv
