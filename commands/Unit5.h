#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace qv {

namespace catalogue {
struct DishEntry;
}
struct EditorState;
class Prompt;

// The dish picker "添加菜品" of the add-table command: the dishes of a
// category on the left, the chosen ones on the right, in table order. The
// chosen list survives a Cancel and is emptied only when a table was made.
class TForm5 : public QDialog {
    Q_OBJECT
public:
    TForm5(EditorState& state, Prompt& prompt, QWidget* parent = nullptr);

    // Makes the table of the first `count` ids; false when it was refused.
    // The add-table command points it at AddTable for the shown page.
    using AddTableFunction = std::function<bool(const std::vector<std::string>& ids, int count)>;
    void SetAddTable(AddTableFunction addTable) { mAddTable = std::move(addTable); }

    void FormShow();
    void ComboBox1Change();
    void Button1Click();  // ">"
    void Button2Click();  // "<"
    void Button3Click();  // ">>"
    void Button4Click();  // "<<"
    void Button5Click();  // "确定"
    void Button6Click();  // "取消"

    // An available-list entry of a dish: id, category code and name, blanks
    // until the measured width plus 5 reaches 240 pixels, price and unit (GBK).
    std::string ListEntry(const catalogue::DishEntry& dish) const;
    // The GBK text of an entry of either list.
    static std::string EntryGbk(const QListWidget& list, int row);

    QLabel* Label1;  // "菜品类别"
    QComboBox* ComboBox1;
    QListWidget* ListBox1;
    QListWidget* ListBox2;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QPushButton* Button6;
    QLabel* Label2;  // " ": the padding unit and the measuring font

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddEntry(QListWidget& list, const std::string& gbk);
    void MoveEntry(QListWidget& from, QListWidget& to, int row);

    EditorState& mState;
    Prompt& mPrompt;
    AddTableFunction mAddTable;
};

} // namespace qv
