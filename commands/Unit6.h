#pragma once

#include <QDialog>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace qv {

// The font dialog "字体": the face of dish captions and table rows. Created
// once; the list keeps its last choice.
class TForm6 : public QDialog {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    void Button1Click();  // "确定": closes, the font command then applies the choice
    void Button2Click();  // "取消"

    QString Choice() const;

    QGroupBox* GroupBox1;  // "菜品字体"
    QLabel* Label1;        // "更换字体"
    QComboBox* ComboBox1;  // "默认", "隶书", "楷体"
    QPushButton* Button1;
    QPushButton* Button2;
};

} // namespace qv
