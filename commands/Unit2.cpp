/*
 * Runs a two-tab dialog that gathers what is needed to put a dish picture, a plain picture or a
 * background on a page. Each time the program shows it, the category list is rebuilt from the
 * catalogue, and the chosen category then fills the dish list. Both lists show decoded text but
 * carry the original GBK bytes as item data, and codes are parsed from those bytes. Confirming
 * acts on the open tab alone: it prepares the picture, hands a PictureChoice and any intake to the
 * mAddImage callback, then accepts. Declined or incomplete input returns early and leaves the
 * dialog open.
 */
#include "commands/Unit2.h"

#include "commands/editor_state.h"
#include "catalogue/QVMem.h"
#include "commands/editing_commands.h"
#include "platform/desktop/chosen_file.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/version.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>

#include <algorithm>
#include <filesystem>

namespace qv {

namespace {

// The parent widget owns the label, so callers need not delete it. Plain text format keeps Qt from
// reading any markup in the text.
QLabel* MakeLabel(const QString& text, QWidget* parent, int x, int y, int w, int h) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(x, y, w, h);
    return label;
}

} // namespace

// The order is significant: a text's position becomes its radio button id, and ConfirmPictureTab
// passes that id on as the scope. Choosing the second text gives scope 1.
QStringList BackgroundScopeItems() {
    return {TForm2::tr("本页面背景"), TForm2::tr("本菜类下所有已创建页面的背景"),
            TForm2::tr("本菜类下所有已创建但未指定背景的页面的背景")};
}

TForm2::TForm2(EditorState& state, Prompt& prompt, QWidget* parent)
    : QDialog(parent), mState(state), mPrompt(prompt) {
    setObjectName("Form2");
    setWindowTitle(tr("编辑"));
    // Children are placed by pixel coordinates without layouts, so they would not follow a change
    // of size.
    setFixedSize(462, 476);

    PageControl1 = new QTabWidget(this);
    PageControl1->setGeometry(8, 8, 446, 420);
    // The pages must exist before the two build methods run, since those parent their widgets to
    // them. addTab gives the pages to the tab widget.
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    PageControl1->addTab(TabSheet1, tr("添加菜品"));
    PageControl1->addTab(TabSheet2, tr("添加图片"));
    BuildDishTab();
    BuildPictureTab();

    Button2 = new QPushButton(tr("确定"), this);
    Button2->setGeometry(290, 440, 75, 26);
    Button3 = new QPushButton(tr("取消"), this);
    Button3->setGeometry(376, 440, 75, 26);

    // activated fires only when the user picks an item, not on changes made by code, so FormShow
    // has to call ComboBox1Change itself.
    connect(ComboBox1, &QComboBox::activated, this, &TForm2::ComboBox1Change);
    connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(Button4, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(CheckBox1, &QCheckBox::toggled, this, &TForm2::CheckBox1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm2::Button3Click);
}

// Tab "添加菜品".
void TForm2::BuildDishTab() {
    Label1 = MakeLabel(tr("在当前页面下添加一张菜品图片。"), TabSheet1, 12, 8, 420, 18);

    GroupBox1 = new QGroupBox(tr("菜品"), TabSheet1);
    GroupBox1->setGeometry(8, 30, 424, 92);
    Label2 = MakeLabel(tr("选择要添加的菜品。"), GroupBox1, 12, 20, 400, 18);
    ComboBox1 = new QComboBox(GroupBox1);
    ComboBox1->setGeometry(12, 50, 160, 24);
    ComboBox2 = new QComboBox(GroupBox1);
    ComboBox2->setGeometry(180, 50, 232, 24);

    GroupBox2 = new QGroupBox(tr("菜品图片"), TabSheet1);
    GroupBox2->setGeometry(8, 128, 424, 152);
    Label3 = MakeLabel(tr("选择一张图片作为菜品的缩略图及详情图。暂时没有菜品\n图片的请选择默认图片。"),
                       GroupBox2, 12, 18, 400, 36);
    RadioButton4 = new QRadioButton(tr("自定义图片"), GroupBox2);
    RadioButton4->setGeometry(12, 60, 100, 20);
    RadioButton4->setChecked(true);
    Edit1 = new QLineEdit(GroupBox2);
    Edit1->setGeometry(116, 58, 220, 24);
    Edit1->setReadOnly(true);
    Button1 = new QPushButton(tr("选择"), GroupBox2);
    Button1->setGeometry(342, 58, 70, 24);
    RadioButton3 = new QRadioButton(tr("默认图片"), GroupBox2);
    RadioButton3->setGeometry(12, 100, 100, 20);
    // This text is also data: ConfirmDishTab resolves it against the workspace to find the default
    // picture. That is why it is not passed through tr.
    Label7 = MakeLabel(QStringLiteral("/TP/noimage.jpg"), GroupBox2, 116, 100, 220, 20);

    GroupBox3 = new QGroupBox(tr("呈现方式"), TabSheet1);
    GroupBox3->setGeometry(8, 286, 424, 96);
    Label4 = MakeLabel(tr("确定是否显示菜品的缩略图。"), GroupBox3, 12, 20, 400, 18);
    RadioButton1 = new QRadioButton(tr("显示缩略图"), GroupBox3);
    RadioButton1->setGeometry(12, 50, 120, 20);
    RadioButton1->setChecked(true);
    RadioButton2 = new QRadioButton(tr("不显示缩略图"), GroupBox3);
    RadioButton2->setGeometry(160, 50, 120, 20);
}

// Tab "添加图片".
void TForm2::BuildPictureTab() {
    Label5 = MakeLabel(tr("在当前页面下添加一张图片。"), TabSheet2, 12, 8, 420, 18);
    GroupBox4 = new QGroupBox(tr("图片选择"), TabSheet2);
    GroupBox4->setGeometry(8, 30, 424, 340);
    Label6 = MakeLabel(tr("选择一张图片添加到当前界面。图片名称不要与菜品名称冲突。"), GroupBox4, 12, 20,
                       400, 18);
    Edit2 = new QLineEdit(GroupBox4);
    Edit2->setGeometry(12, 50, 324, 24);
    Edit2->setReadOnly(true);
    Button4 = new QPushButton(tr("选择"), GroupBox4);
    Button4->setGeometry(342, 50, 70, 24);
    CheckBox1 = new QCheckBox(tr("把所选图片设为背景"), GroupBox4);
    CheckBox1->setGeometry(12, 90, 300, 20);
    RadioGroup1 = new QGroupBox(tr("将此图片设置为"), GroupBox4);
    RadioGroup1->setGeometry(12, 120, 400, 120);
    // The group box only draws the frame; this button group supplies the ids that checkedId later
    // returns.
    RadioGroup1Items = new QButtonGroup(RadioGroup1);
    const QStringList items = BackgroundScopeItems();
    for (int i = 0; i < items.size(); ++i) {
        auto* item = new QRadioButton(items[i], RadioGroup1);
        item->setGeometry(12, 24 + 30 * i, 380, 20);
        RadioGroup1Items->addButton(item, i);
    }
    RadioGroup1Items->button(0)->setChecked(true);
    // Matches CheckBox1, which starts unchecked; from then on CheckBox1Click keeps the two in
    // step.
    RadioGroup1->setEnabled(false);
}

// Gives an empty string for an index out of range, including the -1 that an empty box reports as
// its current index.
std::string TForm2::ItemGbk(const QComboBox& box, int index) {
    if (index < 0 || index >= box.count()) return {};
    return box.itemData(index).toByteArray().toStdString();
}

std::string TForm2::CurrentGbk(const QComboBox& box) { return ItemGbk(box, box.currentIndex()); }

void TForm2::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Refilling then would throw away the operator's category and dish.
    if (!event->spontaneous()) FormShow();
}

void TForm2::FormShow() {
    catalogue::Catalogue cat(mState.workspace, kAppVersion);
    ComboBox1->clear();
    // The label is decoded for display only. The bytes are stored beside it so that parsing never
    // depends on converting the text back.
    auto add = [this](const std::string& gbk) { ComboBox1->addItem(FromGbk(gbk), QByteArray::fromStdString(gbk)); };
    ComboBox1->addItem(tr("全部类别"), QByteArray::fromStdString(Gbk("全部类别")));
    if (cat.HasSetMeals()) add(catalogue::SetMealCategory().Label());
    for (const catalogue::CategoryEntry& category : cat.Categories()) add(category.Label());
    ComboBox1->setCurrentIndex(0);
    ComboBox1Change();
}

// Puts a space before the price only when the name does not already end in one. Id "001", name
// "Tea" and price "12" give "001Tea 12", and so does the name "Tea " with its trailing space. With
// an empty name or price no space is added, so "001" and "Tea" alone give "001Tea".
std::string TForm2::DishChooserEntry(const catalogue::DishEntry& dish) {
    const std::string_view price = TrimBlanks(dish.Price);
    const bool apart = dish.Name.empty() || dish.Name.back() == ' ' || price.empty();
    return dish.Id + dish.Name + (apart ? "" : " ") + std::string(price);
}

// Refills the dish list from the category's code, with set meals read from their own list. It
// reads ComboBox1's current item, so that must be set first.
void TForm2::ComboBox1Change() {
    ComboBox2->clear();
    catalogue::Catalogue cat(mState.workspace, kAppVersion);
    const std::string key = catalogue::ParseCategoryLine(CurrentGbk(*ComboBox1)).Code;
    auto add = [this](const std::string& gbk) { ComboBox2->addItem(FromGbk(gbk), QByteArray::fromStdString(gbk)); };
    if (key != catalogue::kSetMealCategoryCode) {
        // "全" is the first two bytes of "全部类别".
        const bool all = key == Gbk("全");
        // A dish shows as its id, its name field as it stands (the prices
        // line up) and its whole price.
        for (const catalogue::DishEntry& dish : cat.Dishes(all ? "all" : key))
            add(DishChooserEntry(dish));
    } else {
        for (const catalogue::SetMealEntry& meal : cat.SetMeals()) add(meal.Label());
    }
    // A category without entries leaves no current item, a case ConfirmDishTab turns away.
    if (ComboBox2->count() > 0) ComboBox2->setCurrentIndex(0);
}

// Serves the buttons of both tabs; the open tab decides which path field is filled. Cancelling the
// choice or failing the check keeps the earlier path.
void TForm2::Button1Click() {
    std::optional<QString> chosen = commands::ChoosePictureFile(mState, mPrompt, commands::StandardPictureFilter());
    if (!chosen) return;
    // A dish picture is recorded under the dish's code; its name is checked
    // when the dialog is confirmed.
    const bool dishTab = PageControl1->currentIndex() == 0;
    if (!commands::CheckPictureFile(*chosen, mPrompt, !dishTab)) return;
    (dishTab ? Edit1 : Edit2)->setText(*chosen);
}

void TForm2::CheckBox1Click() { RadioGroup1->setEnabled(CheckBox1->isChecked()); }

void TForm2::Button2Click() {
    if (PageControl1->currentIndex() != 0)
        ConfirmPictureTab();
    else
        ConfirmDishTab();
}

void TForm2::Button3Click() { reject(); }

void TForm2::ConfirmPictureTab() {
    const QString source = Edit2->text();
    // checkedId returns -1 when nothing is checked, and max turns that into 0, the first scope.
    // The scope is filled in for a plain picture too.
    commands::PictureChoice choice{.use = CheckBox1->isChecked() ? commands::PictureChoice::Use::Background
                                                                 : commands::PictureChoice::Use::Plain,
                                   .path = source.toStdString(),
                                   .scope = std::max(0, RadioGroup1Items->checkedId())};
    // A background that cannot be loaded raises before the dialog closes, so
    // the operator can choose another picture.
    std::optional<PictureIntoTp> intake;
    // With no file chosen, preparation is skipped and the callback receives an empty path and a
    // null intake.
    if (!source.isEmpty() &&
        commands::PreparePlainPicture(mState, mPrompt, source, intake) == PictureIntoTp::Outcome::Declined)
        return;
    // The intake is a local of this method, so the pointer is valid only during the call; the
    // callback must not keep it.
    if (mAddImage) mAddImage(choice, intake ? &*intake : nullptr);
    Finish();
}

void TForm2::ConfirmDishTab() {
    // An empty dish list would give an empty code and a copy named by the
    // extension alone.
    if (ComboBox2->count() == 0 || CurrentGbk(*ComboBox2).empty()) {
        mPrompt.MessageBox(tr("提示"), tr("请选择菜品！"), Prompt::Icon::Information,
                           Prompt::Buttons::Ok);
        return;
    }
    const std::string dish = CurrentGbk(*ComboBox2);
    // Set meals and dishes have separate id parsers, so the category has to be known before the
    // code is cut from the entry.
    const bool setMeal =
        catalogue::ParseCategoryLine(CurrentGbk(*ComboBox1)).Code == catalogue::kSetMealCategoryCode;
    const std::string code(setMeal ? catalogue::LeadingSetMealId(dish) : catalogue::LeadingDishId(dish));

    QString source;
    if (RadioButton4->isChecked()) {
        if (Edit1->text().isEmpty()) {
            mPrompt.MessageBox(tr("提示"), tr("请选择菜品图片！"), Prompt::Icon::Information,
                               Prompt::Buttons::Ok);
            return;
        }
        source = Edit1->text();
    } else {
        // The default picture goes through the same preparation below as a chosen one; only the
        // source path differs.
        source = QString::fromStdString(mState.workspace.Resolve(Label7->text().toStdString()).string());
    }
    const commands::PictureChoice choice{.use = commands::PictureChoice::Use::Dish,
                                         .path = source.toStdString(),
                                         .code = code,
                                         .showThumb = RadioButton1->isChecked()};

    std::optional<PictureIntoTp> intake;
    // A false result leaves the dialog open with its fields intact, and mAddImage is not called.
    if (!commands::PrepareDishPicture(mState, mPrompt, code, source, intake)) return;
    // Nothing is copied before the element stands on the page.
    if (mAddImage) mAddImage(choice, intake ? &*intake : nullptr);
    Finish();
}

// Accepting hides the dialog without clearing it. If the same object is shown again, FormShow
// resets the two lists, while picture paths and option buttons keep their last values.
void TForm2::Finish() { accept(); }

} // namespace qv
