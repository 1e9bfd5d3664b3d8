#include "commands/Unit3.h"
#include "commands/updown.h"

#include "platform/desktop/scripted_prompt.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace qv;

namespace {

class Form3Test : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '_';
        mRoot = fs::temp_directory_path() / ("qv_form3_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "TXT");
        mWs = std::make_unique<Workspace>(mRoot);
        mForm = std::make_unique<TForm3>(*mWs, mPrompt);
    }
    void TearDown() override {
        mForm.reset();
        fs::remove_all(mRoot);
    }

    fs::path VideoPath() { return mRoot / "TXT" / "video.txt"; }
    void WriteVideo(std::string_view bytes) { std::ofstream(VideoPath(), std::ios::binary) << bytes; }
    std::optional<std::string> VideoBytes() { return TryReadFile(VideoPath()); }

    // Shows the dialog the way the main window does and hides it again.
    void ShowAndHide() {
        mForm->show();
        QCoreApplication::processEvents();
        mForm->hide();
    }

    void ExpectFieldsEnabled(bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{mForm->Edit1, mForm->Edit2, mForm->UpDown1,
                                                          mForm->ComboBox1, mForm->Button1})
            EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
    }

    fs::path mRoot;
    std::unique_ptr<Workspace> mWs;
    ScriptedPrompt mPrompt;
    std::unique_ptr<TForm3> mForm;
};

TEST_F(Form3Test, ControlsAtCreation) {
    EXPECT_EQ(mForm->windowTitle(), "广告片设置");
    EXPECT_TRUE(mForm->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(mForm->minimumSize(), mForm->maximumSize());
    EXPECT_EQ(mForm->CheckBox1->text().trimmed(), "启用广告片");
    EXPECT_NE(mForm->CheckBox1->text(), "启用广告片");
    EXPECT_EQ(mForm->Label1->objectName(), "Label1");
    EXPECT_EQ(mForm->Button1->text(), "选择");
    EXPECT_EQ(mForm->Button2->text(), "确定");
    EXPECT_EQ(mForm->Button3->text(), "取消");
    EXPECT_TRUE(mForm->Edit1->isReadOnly());
    EXPECT_TRUE(mForm->Edit2->isReadOnly());
    EXPECT_EQ(mForm->ComboBox1->count(), 3);
    EXPECT_EQ(mForm->ComboBox1->itemText(0), "时");
    EXPECT_EQ(mForm->ComboBox1->itemText(1), "分");
    EXPECT_EQ(mForm->ComboBox1->currentText(), "秒");
    EXPECT_EQ(mForm->UpDown1->Minimum(), 1);
    EXPECT_EQ(mForm->UpDown1->Maximum(), 60);
    EXPECT_EQ(mForm->Edit1->text(), "1");
    EXPECT_FALSE(mForm->CheckBox1->isChecked());
    ExpectFieldsEnabled(false);
    EXPECT_EQ(TForm3::QtFilter(TForm3::kFilmFilter), "*.mp4 (*.mp4)");
}

TEST_F(Form3Test, MissingFileIsCreatedEmptyAndDefaultsStay) {
    ShowAndHide();
    EXPECT_EQ(VideoBytes(), "");
    EXPECT_FALSE(mForm->CheckBox1->isChecked());
    EXPECT_EQ(mForm->Edit2->text(), "");
    EXPECT_EQ(mForm->Edit1->text(), "1");
    EXPECT_EQ(mForm->ComboBox1->currentText(), "秒");
    ExpectFieldsEnabled(false);
}

TEST_F(Form3Test, ShowsTheFileAndSavesItBackUnchanged) {
    const std::string bytes = "1\r\n" + Gbk("新品推荐.mp4") + "\r\n5\r\n" + Gbk("分") + "\r\n";
    WriteVideo(bytes);
    ShowAndHide();
    EXPECT_TRUE(mForm->CheckBox1->isChecked());
    ExpectFieldsEnabled(true);
    EXPECT_EQ(mForm->Edit2->text(), "新品推荐.mp4");
    EXPECT_EQ(mForm->Edit1->text(), "5");
    EXPECT_EQ(mForm->ComboBox1->currentText(), "分");
    // Saved through the modal road the main window takes.
    mPrompt.dialogs.push_back([&](QDialog& d) {
        // Changed behind the dialog's back: saving writes the shown values anew.
        WriteVideo("0\r\nother.mp4\r\n");
        QTest::mouseClick(static_cast<TForm3&>(d).Button2, Qt::LeftButton);
        return d.result();
    });
    EXPECT_EQ(mPrompt.ExecDialog(*mForm), QDialog::Accepted);
    EXPECT_EQ(VideoBytes(), bytes);
}

TEST_F(Form3Test, UntouchedFieldsKeepTheirBytes) {
    // A name that is no valid GBK is written back byte for byte.
    const std::string bytes = "0\r\nbad\x81\x20name.mp4\r\n07\r\n" + Gbk("时") + "\r\n";
    WriteVideo(bytes);
    ShowAndHide();
    mForm->Button2Click();
    EXPECT_EQ(VideoBytes(), bytes);
}

struct FirstLineCase {
    const char* name;
    std::string line;
    bool checked;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FirstLineCase& c, std::ostream* os) { *os << c.name; }

class Form3FirstLineTest : public Form3Test, public ::testing::WithParamInterface<FirstLineCase> {};

TEST_P(Form3FirstLineTest, OnlyExactlyOneEnables) {
    // Start from the opposite state, so that the line has to change it.
    mForm->CheckBox1->setChecked(!GetParam().checked);
    WriteVideo(GetParam().line + "\r\na.mp4\r\n");
    ShowAndHide();
    EXPECT_EQ(mForm->CheckBox1->isChecked(), GetParam().checked);
    ExpectFieldsEnabled(GetParam().checked);
}

INSTANTIATE_TEST_SUITE_P(Lines, Form3FirstLineTest,
                         ::testing::Values(FirstLineCase{"One", "1", true}, FirstLineCase{"TrailingBlank", "1 ", false},
                                           FirstLineCase{"LeadingBlank", " 1", false}, FirstLineCase{"Zero", "0", false},
                                           FirstLineCase{"Empty", "", false}, FirstLineCase{"Two", "2", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form3Test, ShortFileLeavesTheOtherFieldsAsTheyWere) {
    WriteVideo("1\r\nfirst.mp4\r\n9\r\n" + Gbk("时") + "\r\n");
    ShowAndHide();
    WriteVideo("0\r\nsecond.mp4\r\n");
    ShowAndHide();
    EXPECT_FALSE(mForm->CheckBox1->isChecked());
    EXPECT_EQ(mForm->Edit2->text(), "second.mp4");
    EXPECT_EQ(mForm->Edit1->text(), "9");
    EXPECT_EQ(mForm->ComboBox1->currentText(), "时");
    // An unknown unit leaves the unit; lines past the fourth are ignored.
    WriteVideo("1\r\nthird.mp4\r\n3\r\nminutes\r\n" + Gbk("秒") + "\r\n");
    ShowAndHide();
    EXPECT_EQ(mForm->Edit1->text(), "3");
    EXPECT_EQ(mForm->ComboBox1->currentText(), "时");
    // An empty file changes nothing at all.
    WriteVideo("");
    ShowAndHide();
    EXPECT_TRUE(mForm->CheckBox1->isChecked());
    EXPECT_EQ(mForm->Edit2->text(), "third.mp4");
}

TEST_F(Form3Test, SavingDisabledStillWritesNameAmountAndUnit) {
    WriteVideo("1\r\nfilm.mp4\r\n12\r\n" + Gbk("时") + "\r\n");
    mForm->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(mForm->CheckBox1, Qt::LeftButton);
    EXPECT_FALSE(mForm->CheckBox1->isChecked());
    ExpectFieldsEnabled(false);
    EXPECT_EQ(mForm->Edit2->text(), "film.mp4");
    QTest::mouseClick(mForm->Button2, Qt::LeftButton);
    EXPECT_EQ(VideoBytes(), "0\r\nfilm.mp4\r\n12\r\n" + Gbk("时") + "\r\n");
    EXPECT_FALSE(mForm->isVisible());
    EXPECT_EQ(mForm->result(), QDialog::Accepted);
}

TEST_F(Form3Test, ChoosingAFilmStoresOnlyItsName) {
    fs::path films = mRoot.parent_path() / (mRoot.filename().string() + "_films");
    fs::create_directories(films / "广告");
    std::ofstream(films / "广告" / "春节促销.mp4") << "x";
    ShowAndHide();
    QTest::mouseClick(mForm->CheckBox1, Qt::LeftButton);
    mPrompt.files.push_back(QString::fromStdString((films / "广告" / "春节促销.mp4").string()));
    QTest::mouseClick(mForm->Button1, Qt::LeftButton);
    EXPECT_EQ(mForm->Edit2->text(), "春节促销.mp4");
    // The first dialog starts in the workspace, the next in the folder used.
    mPrompt.files.push_back(std::nullopt);
    mForm->Button1Click();
    ASSERT_EQ(mPrompt.openFileFolders.size(), 2);
    EXPECT_EQ(mPrompt.openFileFolders[0], QString::fromStdString(mRoot.string()));
    EXPECT_EQ(mPrompt.openFileFolders[1], QString::fromStdString((films / "广告").string()));
    EXPECT_EQ(mForm->Edit2->text(), "春节促销.mp4");  // cancelling changes nothing
    EXPECT_TRUE(mPrompt.shown.empty());
    mForm->Button2Click();
    EXPECT_EQ(VideoBytes(), "1\r\n" + Gbk("春节促销.mp4") + "\r\n1\r\n" + Gbk("秒") + "\r\n");
    fs::remove_all(films);
}

TEST_F(Form3Test, PickedFileThatDoesNotExistIsRefused) {
    mForm->Edit2->setText("keep.mp4");
    mPrompt.files.push_back(QString::fromStdString((mRoot / "gone.mp4").string()));
    mForm->Button1Click();
    ASSERT_EQ(mPrompt.Texts(), QStringList{"文件不存在!"});
    EXPECT_EQ(mForm->Edit2->text(), "keep.mp4");
}

struct FilmNameCase {
    const char* name;
    const char* file;     // the picked film's file name
    const char* message;  // after the name; "" when accepted
};

void PrintTo(const FilmNameCase& c, std::ostream* os) { *os << c.name; }

class Form3FilmNameTest : public Form3Test, public ::testing::WithParamInterface<FilmNameCase> {};

// The name becomes the second line of video.txt, in GBK.
TEST_P(Form3FilmNameTest, ANameVideoTxtCannotHoldIsRefusedWhenPicked) {
    const FilmNameCase& c = GetParam();
    std::ofstream(mRoot / c.file) << "x";
    mForm->Edit2->setText("keep.mp4");
    mPrompt.files.push_back(QString::fromStdString((mRoot / c.file).string()));
    mForm->Button1Click();
    if (*c.message == 0) {
        EXPECT_TRUE(mPrompt.shown.empty()) << mPrompt.Texts().join("|").toStdString();
        EXPECT_EQ(mForm->Edit2->text(), QString::fromUtf8(c.file));
    } else {
        EXPECT_EQ(mPrompt.Texts(), QStringList{QString::fromUtf8(c.file) + QString::fromUtf8(c.message)});
        EXPECT_EQ(mForm->Edit2->text(), "keep.mp4");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, Form3FilmNameTest,
    ::testing::Values(FilmNameCase{"OutsideGbk", "ő广告.mp4", "广告片名称含有不能保存的字符，请改名后再选择！"},
                      FilmNameCase{"LineFeed", "a\nb.mp4", "广告片名称不能含有换行符或控制字符！"},
                      FilmNameCase{"CarriageReturn", "a\rb.mp4", "广告片名称不能含有换行符或控制字符！"},
                      // A film name has no 20-byte limit: nothing reads it through a window.
                      FilmNameCase{"LongChinese", "春节促销广告片第二版高清.mp4", ""},
                      FilmNameCase{"Plain", "film.mp4", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Form3Test, WriteFailureKeepsTheDialogOpen) {
    mForm->show();
    fs::remove_all(mRoot / "TXT");
    EXPECT_THROW(mForm->Button2Click(), EInOutError);
    EXPECT_TRUE(mForm->isVisible());
    EXPECT_FALSE(fs::exists(mRoot / "TXT"));
    mForm->hide();
}

TEST_F(Form3Test, CancelLeavesTheFileAlone) {
    WriteVideo("0\r\n");
    mForm->show();
    QCoreApplication::processEvents();
    QTest::mouseClick(mForm->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(mForm->Button3, Qt::LeftButton);
    EXPECT_FALSE(mForm->isVisible());
    EXPECT_EQ(mForm->result(), QDialog::Rejected);
    EXPECT_EQ(VideoBytes(), "0\r\n");
}

TEST_F(Form3Test, UpDownStepsWithinOneToSixtyWithoutWrapping) {
    WriteVideo("1\r\n\r\n58\r\n");
    ShowAndHide();
    mForm->show();
    QToolButton* up = mForm->UpDown1->UpButton();
    QToolButton* down = mForm->UpDown1->DownButton();
    // Steps start from the amount the file put in the field.
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(mForm->Edit1->text(), "59");
    for (int i = 0; i < 3; ++i) QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(mForm->Edit1->text(), "60");
    mForm->UpDown1->SetPosition(2);
    QTest::mouseClick(down, Qt::LeftButton);
    QTest::mouseClick(down, Qt::LeftButton);
    EXPECT_EQ(mForm->Edit1->text(), "1");
    QTest::keyClick(mForm->Edit1, Qt::Key_Up);
    EXPECT_EQ(mForm->Edit1->text(), "2");
    mForm->Button2Click();
    EXPECT_EQ(VideoBytes(), "1\r\n\r\n2\r\n" + Gbk("秒") + "\r\n");
    // Disabled with the box cleared: no step.
    mForm->show();
    QTest::mouseClick(mForm->CheckBox1, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    EXPECT_EQ(mForm->Edit1->text(), "2");
    mForm->hide();
}

TEST(UpDown, OutOfRangeOrForeignTextStartsFromTheRange) {
    QLineEdit edit;
    UpDown ud;
    ud.SetRange(1, 60);
    ud.SetPosition(7);
    ud.SetAssociate(&edit);
    EXPECT_EQ(edit.text(), "7");
    edit.setText("75");
    ud.StepUp();
    EXPECT_EQ(edit.text(), "60");
    edit.setText("abc");
    ud.StepDown();
    EXPECT_EQ(edit.text(), "59");
    edit.setText("-4");
    ud.StepDown();
    EXPECT_EQ(edit.text(), "1");
}

} // namespace
