#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace qv {

namespace catalogue {
struct DishEntry;
}

namespace commands {
struct PictureChoice;
}

struct EditorState;
class PictureIntoTp;
class Prompt;

// The edit dialog "编辑" of the add-picture command: a dish picture (tab
// "添加菜品") or a plain picture or background (tab "添加图片"). Created once and
// reused, so its controls keep their state between uses; only the two combo
// boxes are refilled when it is shown.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    TForm2(EditorState& state, Prompt& prompt, QWidget* parent = nullptr);

    // Called by "确定" with the operator's choice and the chosen picture on
    // its way into TP (nullptr when there is none to copy); the add-picture
    // command points it at AddImage for the shown page.
    using AddImageFunction = std::function<bool(const commands::PictureChoice&, PictureIntoTp*)>;
    void SetAddImage(AddImageFunction addImage) { mAddImage = std::move(addImage); }

    // Handlers.
    void FormShow();
    void ComboBox1Change();
    void Button1Click();  // "选择" of either tab
    void CheckBox1Click();
    void Button2Click();  // "确定"
    void Button3Click();  // "取消"

    // The GBK text of an entry of the combo boxes (what the codes are cut from).
    static std::string ItemGbk(const QComboBox& box, int index);
    static std::string CurrentGbk(const QComboBox& box);
    // A dish's entry in the dish list (GBK): id, name field, whole price.
    static std::string DishChooserEntry(const catalogue::DishEntry& dish);

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "添加菜品"
    QWidget* TabSheet2;  // "添加图片"

    QGroupBox* GroupBox1;  // "菜品"
    QGroupBox* GroupBox2;  // "菜品图片"
    QGroupBox* GroupBox3;  // "呈现方式"
    QGroupBox* GroupBox4;  // "图片选择"
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;  // "/TP/noimage.jpg", the default picture
    QComboBox* ComboBox1;
    QComboBox* ComboBox2;
    QRadioButton* RadioButton4;  // "自定义图片"
    QRadioButton* RadioButton3;  // "默认图片"
    QLineEdit* Edit1;
    QPushButton* Button1;
    QRadioButton* RadioButton1;  // "显示缩略图"
    QRadioButton* RadioButton2;  // "不显示缩略图"
    QLineEdit* Edit2;
    QPushButton* Button4;
    QCheckBox* CheckBox1;
    QGroupBox* RadioGroup1;  // "将此图片设置为"
    QButtonGroup* RadioGroup1Items;
    QPushButton* Button2;
    QPushButton* Button3;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildDishTab();
    void BuildPictureTab();
    void ConfirmPictureTab();
    void ConfirmDishTab();
    void Finish();

    EditorState& mState;
    Prompt& mPrompt;
    AddImageFunction mAddImage;
};

// The radio group items shared by the edit dialog and the picture-usage
// dialog, in scope order.
QStringList BackgroundScopeItems();

} // namespace qv
