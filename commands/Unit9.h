#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

namespace qv {

// The about dialog "关于": the editor's name and version and the device
// software versions each editor version suits.
class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(QWidget* parent = nullptr);

    QWidget* Panel1;
    QLabel* Image1;
    QLabel* Label1;
    QLabel* fcLabel1;
    QPushButton* Button1;

    // The fixed about text, one entry per line.
    static QStringList AboutLines();

    void FormShow();
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};

// The editor's icon, drawn rather than shipped: a menu card with "QV".
QPixmap DrawEditorIcon(int width, int height);

} // namespace qv
