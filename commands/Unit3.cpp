/*
 * Binds the ad-film controls to the stored settings in both directions. Showing the dialog reads
 * the settings file into the controls, and Button2Click gathers them into one record, writes it
 * and closes. In between, Button1Click can put another film name into its field after checking the
 * file and its name. The check box only enables or disables the other controls; their values are
 * saved either way. Text from the file is held as raw bytes plus shown text, and FieldBytes picks
 * between those bytes and a fresh encoding when saving.
 */
#include "commands/Unit3.h"

#include "commands/updown.h"
#include "adfilm/video_settings.h"
#include "platform/desktop/chosen_file.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/gbk.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

namespace qv {

namespace {

// As written into the settings file; the list shows them translated.
const char* const kUnits[] = {QT_TRANSLATE_NOOP("qv::TForm3", "时"), QT_TRANSLATE_NOOP("qv::TForm3", "分"),
                              QT_TRANSLATE_NOOP("qv::TForm3", "秒")};

} // namespace

TForm3::TForm3(const Workspace& workspace, Prompt& prompt, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      mWorkspace(workspace), mPrompt(prompt) {
    setObjectName("Form3");
    setWindowTitle(tr("广告片设置"));
    setModal(true);
    setFixedSize(332, 180);

    CheckBox1 = new QCheckBox(tr("启用广告片   "), this);
    CheckBox1->setGeometry(24, 14, 160, 24);
    Label1 = new QLabel(tr("广告片名称"), this);
    Label1->setGeometry(24, 52, 72, 20);
    Edit2 = new QLineEdit(this);
    // Read-only, so a name gets in only from the settings file or through the checks in
    // Button1Click.
    Edit2->setReadOnly(true);
    Edit2->setGeometry(100, 50, 150, 24);
    Button1 = new QPushButton(tr("选择"), this);
    Button1->setGeometry(258, 49, 56, 26);
    Label3 = new QLabel(tr("延迟时间"), this);
    Label3->setGeometry(24, 90, 72, 20);
    Edit1 = new QLineEdit("1", this);
    Edit1->setReadOnly(true);
    Edit1->setGeometry(100, 88, 44, 24);
    UpDown1 = new UpDown(this);
    UpDown1->setGeometry(144, 88, 17, 24);
    UpDown1->SetRange(1, 60);
    UpDown1->SetPosition(1);
    UpDown1->SetAssociate(Edit1);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    // The item data holds the untranslated unit, which Button2Click encodes, so the saved bytes do
    // not depend on the interface language.
    for (const char* unit : kUnits) ComboBox1->addItem(tr(unit), QString::fromUtf8(unit));
    ComboBox1->setGeometry(170, 88, 64, 24);
    Button2 = new QPushButton(tr("确定"), this);
    Button2->setGeometry(72, 134, 75, 28);
    Button3 = new QPushButton(tr("取消"), this);
    Button3->setGeometry(184, 134, 75, 28);

    CheckBox1->setObjectName("CheckBox1");
    Label1->setObjectName("Label1");
    Edit2->setObjectName("Edit2");
    Button1->setObjectName("Button1");
    Label3->setObjectName("Label3");
    Edit1->setObjectName("Edit1");
    UpDown1->setObjectName("UpDown1");
    ComboBox1->setObjectName("ComboBox1");
    Button2->setObjectName("Button2");
    Button3->setObjectName("Button3");

    connect(CheckBox1, &QCheckBox::toggled, this, &TForm3::CheckBox1Click);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TForm3::Button3Click);

    // Has to come last: it uses the widget pointers assigned above.
    FormCreate();
}

// Qt separates patterns with blanks, so "Film|*.mp4;*.avi" becomes "Film (*.mp4 *.avi)". A last
// description without a pattern is dropped.
QString TForm3::QtFilter(const QString& vclFilter) {
    // "description|patterns|description|patterns" -> "description (patterns);;..."
    QStringList parts = vclFilter.split('|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + " (" + QString(parts[i + 1]).replace(';', ' ') + ")";
    return out.join(";;");
}

// Index 2 is "秒". The controls are disabled by hand because the check box starts unchecked and has
// sent no signal yet.
void TForm3::FormCreate() {
    ComboBox1->setCurrentIndex(2);
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, UpDown1, ComboBox1, Button1}) w->setEnabled(false);
}

void TForm3::CheckBox1Click() {
    bool on = CheckBox1->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{Edit1, Edit2, UpDown1, ComboBox1, Button1}) w->setEnabled(on);
}

void TForm3::ShowLoaded(QLineEdit* edit, std::optional<LoadedText>& loaded, const std::string& bytes) {
    loaded = LoadedText{bytes, FromGbk(bytes)};
    edit->setText(loaded->shown);
}

// Each setting is optional: one missing from the file leaves its control as it was.
void TForm3::FormShow() {
    auto stored = adfilm::ReadVideoSettings(mWorkspace);
    if (!stored) {
        // With no file to read, the controls keep their present values, which on a first showing
        // are the constructor's defaults.
        adfilm::CreateVideoSettingsIfMissing(mWorkspace);
        return;
    }
    if (stored->Enabled) CheckBox1->setChecked(*stored->Enabled == "1");
    // toggled fires only when the state changes, so the enabling is brought in line here even if
    // setChecked changed nothing.
    CheckBox1Click();
    if (stored->FileName) ShowLoaded(Edit2, mLoadedName, *stored->FileName);
    if (stored->Delay) ShowLoaded(Edit1, mLoadedDelay, *stored->Delay);
    if (stored->Unit) {
        // The comparison is on GBK bytes; an unknown unit matches nothing and leaves the selection
        // alone.
        for (int i = 0; i < 3; ++i)
            if (*stored->Unit == Gbk(kUnits[i])) ComboBox1->setCurrentIndex(i);
    }
}

QString TForm3::FilmFolder() const {
    // A remembered folder that no longer exists is passed over.
    if (!mLastFolder.isEmpty() && QFileInfo(mLastFolder).isDir()) return mLastFolder;
    return QString::fromStdString(mWorkspace.Root().string());
}

void TForm3::Button1Click() {
    auto picked = mPrompt.OpenFile(QString(), FilmFolder(), QtFilter(kFilmFilter));
    if (!picked || picked->isEmpty()) return;
    QFileInfo info(*picked);
    // Remembered before the file itself is checked, so the next dialog opens in this folder even
    // if the name is refused.
    if (info.dir().exists()) mLastFolder = info.absolutePath();
    if (!info.isFile()) {
        mPrompt.ShowMessage(tr("文件不存在!"));
        return;
    }
    // The name becomes a line of video.txt.
    if (!CheckChosenName(info.fileName(), NameUse::Film, mPrompt)) return;
    // Only the bare name is kept, without its folder.
    Edit2->setText(info.fileName());
}

// Compares text, not edit history: a delay loaded as "1", moved to "5" and back to "1", yields the
// loaded bytes again, while "5" is encoded anew.
std::string TForm3::FieldBytes(const QLineEdit* edit, const std::optional<LoadedText>& loaded) const {
    if (loaded && edit->text() == loaded->shown) return loaded->bytes;
    return ToGbk(edit->text());
}

void TForm3::Button2Click() {
    adfilm::VideoSettings settings;
    settings.Enabled = CheckBox1->isChecked();
    settings.FileName = FieldBytes(Edit2, mLoadedName);
    settings.Delay = FieldBytes(Edit1, mLoadedDelay);
    settings.Unit = ToGbk(ComboBox1->currentData().toString());
    adfilm::WriteVideoSettings(mWorkspace, settings);
    // Reached only if the write did not throw.
    accept();
}

void TForm3::Button3Click() { reject(); }

void TForm3::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window;
    // reloading then would discard unsaved changes.
    if (event->spontaneous()) return;
    // Subtracting half the dialog's size centres it: an available area of 1920 x 1040 at the
    // origin gives (959, 519) - (165, 89) = (794, 430).
    if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
    FormShow();
}

} // namespace qv
