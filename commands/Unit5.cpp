/*
 * Collects dishes from one category at a time into an ordered list and passes their ids to the
 * table callback. Showing the dialog reloads the categories and lists the first one's dishes;
 * picking another category refills only the left list. Each row carries its GBK bytes beside the
 * displayed text, and category codes and dish ids are parsed from those bytes, never from the
 * display. Button5Click reads the right list from top to bottom, so the order of moving sets the
 * order of the ids.
 */
#include "commands/Unit5.h"

#include "commands/editor_state.h"
#include "catalogue/QVMem.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"
#include "platform/version.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

#include <string_view>

namespace qv {

namespace {

QString Ui(std::string_view gbk) { return FromGbk(gbk); }

constexpr int kEntryWidth = 240;
constexpr int kMaxRows = 10;

} // namespace

TForm5::TForm5(EditorState& state, Prompt& prompt, QWidget* parent)
    : QDialog(parent), mState(state), mPrompt(prompt) {
    setObjectName("Form5");
    setWindowTitle(tr("添加菜品"));
    setFixedSize(614, 385);

    Label1 = new QLabel(tr("菜品类别"), this);
    Label1->setGeometry(24, 20, 60, 22);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setGeometry(90, 18, 200, 24);
    ListBox1 = new QListWidget(this);
    ListBox1->setGeometry(24, 60, 260, 225);
    ListBox2 = new QListWidget(this);
    ListBox2->setGeometry(330, 60, 260, 225);

    auto button = [this](const QString& text, int x, int y, int w) {
        auto* b = new QPushButton(text, this);
        b->setGeometry(x, y, w, 26);
        return b;
    };
    Button1 = button(QStringLiteral(">"), 292, 90, 30);
    Button2 = button(QStringLiteral("<"), 292, 130, 30);
    Button3 = button(QStringLiteral(">>"), 292, 170, 30);
    Button4 = button(QStringLiteral("<<"), 292, 210, 30);
    Button5 = button(tr("确定"), 410, 320, 75);
    Button6 = button(tr("取消"), 500, 320, 75);

    Label2 = new QLabel(QStringLiteral(" "), this);
    Label2->setGeometry(24, 320, 8, 20);

    // activated fires only for the operator's own choice, so refilling the box in FormShow does
    // not trigger it; FormShow calls the handler itself.
    connect(ComboBox1, &QComboBox::activated, this, &TForm5::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm5::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm5::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm5::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TForm5::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm5::Button5Click);
    connect(Button6, &QPushButton::clicked, this, &TForm5::Button6Click);
}

void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring a minimised window is a spontaneous show and must not reset the chosen category.
    if (!event->spontaneous()) FormShow();
}

// A row outside the list has no item and gives an empty string.
std::string TForm5::EntryGbk(const QListWidget& list, int row) {
    const QListWidgetItem* item = list.item(row);
    return item ? item->data(Qt::UserRole).toByteArray().toStdString() : std::string();
}

void TForm5::AddEntry(QListWidget& list, const std::string& gbk) {
    auto* item = new QListWidgetItem(Ui(gbk));
    item->setData(Qt::UserRole, QByteArray::fromStdString(gbk));
    // The list takes ownership of the item.
    list.addItem(item);
}

void TForm5::FormShow() {
    catalogue::Catalogue cat(mState.workspace, kAppVersion);
    ComboBox1->clear();
    for (const catalogue::CategoryEntry& category : cat.Categories()) {
        const std::string label = category.Label();
        ComboBox1->addItem(Ui(label), QByteArray::fromStdString(label));
    }
    // Without categories the index is -1, and ComboBox1Change then just empties the left list.
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);
    ComboBox1Change();
}

// Bytes and display text are padded in step, so the stored entry has the same blanks as the shown
// one. With a blank 4 pixels wide and 100 pixels of text, 34 blanks are added: 236 + 5 is the
// first sum not below 240. Text of 235 pixels or more gets none.
std::string TForm5::ListEntry(const catalogue::DishEntry& dish) const {
    std::string head = dish.Id + dish.CategoryCode + dish.Name;
    const std::string tail = dish.Price + dish.Unit;
    const QFontMetrics metrics(Label2->font());
    const std::string unit = ToGbk(Label2->text());
    const QString tailUi = Ui(tail);
    QString headUi = Ui(head);
    // Ends only because each pass widens the text, so Label2 must keep a text of non-zero width.
    while (metrics.horizontalAdvance(headUi + tailUi) + 5 < kEntryWidth) {
        head += unit;
        headUi += Label2->text();
    }
    return head + tail;
}

void TForm5::ComboBox1Change() {
    // Cleared before the index check, so no selection means an empty list.
    ListBox1->clear();
    const int index = ComboBox1->currentIndex();
    if (index < 0) return;
    const std::string code = catalogue::ParseCategoryLine(ComboBox1->itemData(index).toByteArray().toStdString()).Code;
    catalogue::Catalogue cat(mState.workspace, kAppVersion);
    // Only dishes whose code columns are all there: a label too short to hold
    // a code lists nothing.
    for (const catalogue::DishEntry& dish : cat.Dishes(code))
        if (dish.CategoryCode.size() == 2) AddEntry(*ListBox1, ListEntry(dish));
}

// currentRow() is -1 when nothing is selected, which makes the move a no-op. A moved entry goes to
// the end of the target list.
void TForm5::MoveEntry(QListWidget& from, QListWidget& to, int row) {
    if (row < 0 || row >= from.count()) return;
    const std::string gbk = EntryGbk(from, row);
    AddEntry(to, gbk);
    // takeItem only detaches the item, so it has to be deleted here.
    delete from.takeItem(row);
}

void TForm5::Button1Click() { MoveEntry(*ListBox1, *ListBox2, ListBox1->currentRow()); }
void TForm5::Button2Click() { MoveEntry(*ListBox2, *ListBox1, ListBox2->currentRow()); }
// Each move removes row 0 and the next entry takes its place, so the loop ends and the order is
// kept.
void TForm5::Button3Click() {
    while (ListBox1->count() > 0) MoveEntry(*ListBox1, *ListBox2, 0);
}
void TForm5::Button4Click() {
    while (ListBox2->count() > 0) MoveEntry(*ListBox2, *ListBox1, 0);
}

void TForm5::Button5Click() {
    std::vector<std::string> ids;
    for (int row = 0; row < ListBox2->count(); ++row) ids.emplace_back(catalogue::LeadingDishId(EntryGbk(*ListBox2, row)));
    // Nothing chosen closes the dialog without calling the callback.
    if (ids.empty()) {
        accept();
        return;
    }
    // The id list is never shortened; the limit travels in count. Twelve chosen dishes give twelve
    // ids and a count of 10.
    int count = static_cast<int>(ids.size());
    if (count > kMaxRows) {
        Prompt::Answer answer = mPrompt.MessageBox(tr("提示"), tr("当前菜品条数大于10条，只取前10条。"),
                                                   Prompt::Icon::Information, Prompt::Buttons::OkCancel);
        // Declining leaves the dialog open with the list intact, so entries can be moved back.
        if (answer != Prompt::Answer::Ok) return;
        count = kMaxRows;
    }
    bool made = false;
    try {
        // With no callback set, made stays false and the choice is kept.
        made = mAddTable && mAddTable(ids, count);
    } catch (...) {
        // The table was made but its first layout failed (a price that is
        // not a number): it stays on the page, so the choice is used up.
        ListBox2->clear();
        // The dialog is closed before the same exception goes on to the caller.
        accept();
        throw;
    }
    // A refused table (full page) keeps the choice for another page.
    if (made) ListBox2->clear();
    accept();
}

void TForm5::Button6Click() { reject(); }

} // namespace qv
