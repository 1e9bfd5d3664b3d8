// The editor's languages: Chinese as written and the default, English from
// the built-in translation with no Chinese text left anywhere the operator
// looks.
#include "app/address_window.h"
#include "app/command_table.h"
#include "app/language.h"
#include "app/tests/app_fixture.h"
#include "commands/Unit8.h"
#include "commands/version_commands.h"
#include "commands/Unit9.h"
#include "diagnostics/uErrorProc.h"
#include "platform/desktop/tests/qstring_printer.h"
#include "platform/errors.h"
#include "platform/textfile.h"
#include "versions/version_store.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QTabWidget>
#include <QTranslator>

namespace qv::testing {
namespace {

// Looks at each UTF-16 unit for CJK punctuation, ideographs, compatibility ideographs and
// full-width forms. The punctuation ranges matter as much as the ideographs: a translation that
// keeps the full-width mark ！ (U+FF01) still counts as Chinese.
bool HasChinese(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303f) || (u >= 0x3400 && u <= 0x9fff) || (u >= 0xf900 && u <= 0xfaff) ||
            (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

// Every text `top` and the widgets in it show, each named by where it is:
// titles, captions, labels, tips, tabs, list entries, headers and actions.
QStringList ShownTexts(QWidget& top) {
    QStringList out;
    // Empty texts are dropped, so the size of the list counts only what can be read. The tests
    // match whole lines of this format, such as "Button9 (QPushButton) text: Home  ", trailing
    // spaces included.
    const auto add = [&out](const QObject* o, const char* what, const QString& text) {
        if (!text.isEmpty())
            out << QStringLiteral("%1 (%2) %3: %4").arg(o->objectName(), o->metaObject()->className(), what, text);
    };
    // findChildren goes through all levels below `top` but leaves out `top` itself, so it is put
    // in front to have its own title and actions read.
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    for (QWidget* w : widgets) {
        add(w, "title", w->windowTitle());
        add(w, "tip", w->toolTip());
        add(w, "status tip", w->statusTip());
        if (auto* label = qobject_cast<QLabel*>(w)) add(w, "text", label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(w)) add(w, "text", button->text());
        if (auto* group = qobject_cast<QGroupBox*>(w)) add(w, "title", group->title());
        if (auto* edit = qobject_cast<QLineEdit*>(w)) add(w, "placeholder", edit->placeholderText());
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < tabs->count(); ++i) {
                add(w, "tab", tabs->tabText(i));
                add(w, "tab tip", tabs->tabToolTip(i));
            }
        if (auto* combo = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < combo->count(); ++i) add(w, "item", combo->itemText(i));
        // A view has no model until one is set, so both pointers are checked. Only the model's
        // top-level rows are read; entries nested under a row would not be.
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* model = view->model();
            for (int i = 0; i < model->columnCount(); ++i)
                add(w, "header", model->headerData(i, Qt::Horizontal).toString());
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    add(w, "entry", model->index(row, column).data().toString());
        }
        // An action is listed under each widget that carries it, so the same text can appear more
        // than once.
        for (const QAction* action : w->actions()) {
            add(action, "action", action->text());
            add(action, "action tip", action->toolTip());
        }
    }
    return out;
}

// The lines keep their place prefix, so a failed check names the widget that still shows Chinese.
QStringList WithChinese(const QStringList& texts) {
    QStringList out;
    for (const QString& t : texts)
        if (HasChinese(t)) out << t;
    return out;
}

// Each test gets its own workspace and settings folder; within one test, several calls of
// EveryText share them.
class Languages : public ::testing::Test {
protected:
    void SetUp() override {
        // Category and dish names are the workspace's own data and stay as
        // they are; here they are English so that any Chinese is the editor's.
        ws.Catalogue({"01Cold dishes", "02Hot dishes"}, false);
        ws.WriteLines("TXT/菜品表.txt", {AppWorkspace::DishLine("00001", "01", "Cucumber", "12", "plate")});
        for (const char* name : {"hsy.png", "syj.png", "ydcp.png", "dh_meal.png", "cp_item.png", "enter.png"})
            ws.Picture(name);
        ws.Picture("noimage.jpg");
        // Where the native format is a file, QSettings objects made from here on use the temporary
        // folder, which keeps the language choice out of the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    }

    // The main window at start, in both modes, and every dialog as its
    // command opens it (the rest from their own objects), with every message
    // the commands showed.
    QStringList EveryText() {
        AppUnderTest app(ws);
        TForm1& f = *app.form;
        QStringList texts = ShownTexts(f);
        // Stands in for the operator: it reads the dialog's texts and answers Rejected, as a
        // cancel would.
        const auto walk = [&texts](QDialog& dialog) {
            texts += ShownTexts(dialog);
            return int(QDialog::Rejected);
        };
        f.Run(CommandId::Home);
        texts += ShownTexts(f);
        // The handler has to be queued before the command runs, because the dialog opens and is
        // answered inside Run.
        app.prompt.dialogs.push_back(walk);
        f.Run(CommandId::AdFilm);
        app.prompt.dialogs.push_back(walk);
        f.Run(CommandId::About);
        f.Run(CommandId::Ordering);
        texts += ShownTexts(f);
        for (CommandId id : {CommandId::AddPicture, CommandId::AddTable, CommandId::Font}) {
            app.prompt.dialogs.push_back(walk);
            f.Run(id);
        }
        // Each command must have used up its handler. One left over would mean that a dialog never
        // opened and its texts were never looked at.
        EXPECT_TRUE(app.prompt.dialogs.empty()) << "a command opened no dialog";
        // The version history, empty and then with a version.
        const std::string levels = ws.ReadBytes("TXT/process.txt");
        // A fixed clock keeps the version's time the same in every run, so that the texts of two
        // runs can be compared byte for byte.
        const auto then = std::chrono::system_clock::time_point{std::chrono::minutes(28'000'000)};
        auto store = std::make_shared<versions::VersionStore>(ws.root, [then] { return then; });
        Workspace kept(ws.root);
        kept.SetKeeper(store);
        // The first pass shows the empty history, and the write at its end gives the store the
        // version that the second pass shows. That is why "No versions yet" is expected once and
        // "Restore this version" twice.
        for (int shown = 0; shown < 2; ++shown) {
            commands::VersionsDialog history(*store, kept, app.prompt, &f);
            history.show();
            texts += ShownTexts(history);
            WriteWorkspaceFile(kept, ws.Path("TXT/process.txt"), levels + "\r\n");
        }
        // Puts the records back through a fresh Workspace that was given no keeper, apart from the
        // version store.
        WriteWorkspaceFile(Workspace(ws.root), ws.Path("TXT/process.txt"), levels);
        // The keeper and the store are let go before their folder is removed. Without the removal,
        // the next EveryText in the same test would not begin with an empty history.
        kept.SetKeeper(nullptr);
        store.reset();
        fs::remove_all(ws.Path("log/versions"));
        // Only the addresses are shown: no server listens.
        AnnouncePreviewAddresses(&f, f.Panel2, QRect(0, 0, 200, 20), 6061);
        texts += ShownTexts(f);
        const AppDialogs& d = f.Dialogs();
        for (QDialog* dialog : std::initializer_list<QDialog*>{d.form8, d.form9}) {
            // Opened with show, which returns at once, so no queued handler is needed to close the
            // dialog.
            dialog->show();
            texts += ShownTexts(*dialog);
            dialog->hide();
        }
        // A missing default picture and a record without its picture's name:
        // the notice with its heading and both lines.
        fs::remove(ws.Path("TP/hsy.png"));
        const std::string home = ws.ReadBytes("TXT/process.txt");
        // The appended record ends where its picture's name would stand. `home` keeps the bytes
        // from before it.
        ws.WriteBytes("TXT/process.txt", home + "T0000130000000005 0 0   110 110 \r\n");
        app.prompt.dialogs.push_back(walk);
        f.Run(CommandId::Home);
        // The picture and the records are restored for the next call: ChineseIsTheProgramsOwnText
        // runs EveryText three times on one workspace and expects the first and last to agree.
        ws.Picture("hsy.png");
        ws.WriteBytes("TXT/process.txt", home);
        for (const ScriptedPrompt::Shown& s : app.prompt.shown)
            texts << QStringLiteral("message: ") + s.caption + ' ' + s.text;
        EXPECT_TRUE(app.prompt.dialogs.empty()) << "no notice";
        EXPECT_TRUE(app.failures.empty());
        return texts;
    }

    AppWorkspace ws;
    QTemporaryDir settings;
};

TEST_F(Languages, EnglishLeavesNoChineseTextInTheWindowOrItsDialogs) {
    std::unique_ptr<QTranslator> english = EnglishTranslation();
    ASSERT_NE(english, nullptr);
    // The translator has to be in place before EveryText builds its window, so that texts set
    // during construction are translated too.
    ASSERT_TRUE(QApplication::installTranslator(english.get()));
    const QStringList texts = EveryText();
    QApplication::removeTranslator(english.get());
    // Guards the last check: a walk that found almost nothing would also find no Chinese.
    EXPECT_GT(texts.size(), 100);
    EXPECT_TRUE(texts.contains(QStringLiteral("Button9 (QPushButton) text: Home  "))) << texts.join('\n').toStdString();
    // The one line comes from the notice about the record that EveryText cuts short.
    const QStringList incomplete = texts.filter(QStringLiteral("is incomplete"));
    EXPECT_EQ(incomplete.size(), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.filter(QStringLiteral("No versions yet")).size(), 1);
    EXPECT_EQ(texts.filter(QStringLiteral("Restore this version")).size(), 2);
    EXPECT_EQ(WithChinese(texts), QStringList()) << WithChinese(texts).join('\n').toStdString();
}

// Without a translator the texts are the program's own, byte for byte, and
// the same again after English was installed and taken away.
TEST_F(Languages, ChineseIsTheProgramsOwnText) {
    const QStringList chinese = EveryText();
    EXPECT_TRUE(chinese.contains(QStringLiteral("Button9 (QPushButton) text: 首页  ")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("Button1 (QPushButton) text: 保存 ")));
    EXPECT_TRUE(chinese.contains(QStringLiteral("Label1 (QLabel) text: 当前级数")));
    // The line number is left open, but the text must end right after the message. The doubled
    // escapes match a single backslash, as in TXT\process.txt.
    EXPECT_EQ(chinese.filter(QRegularExpression(QStringLiteral("entry: TXT\\\\process\\.txt第\\d+行记录不完整！$"))).size(), 1)
        << chinese.join('\n').toStdString();
    {
        // The translator lives only in this block. Its destructor takes it out of the application,
        // so the last run is without it again.
        std::unique_ptr<QTranslator> english = EnglishTranslation();
        ASSERT_NE(english, nullptr);
        QApplication::installTranslator(english.get());
        // Shows that the translation took effect; otherwise the equality after the block would
        // prove nothing.
        EXPECT_NE(EveryText().join('\n').toStdString(), chinese.join('\n').toStdString());
    }
    EXPECT_EQ(EveryText().join('\n').toStdString(), chinese.join('\n').toStdString());
}

// The operator's failure messages, as the reporter words them.
TEST_F(Languages, EnglishFailureMessagesKeepOnlyTheFileName) {
    std::unique_ptr<QTranslator> english = EnglishTranslation();
    ASSERT_NE(english, nullptr);
    QApplication::installTranslator(english.get());
    const std::string file = "TXT/菜品表.txt";
    for (FailureCause cause : {FailureCause::ReadOnlyFile, FailureCause::NoPermission, FailureCause::Locked,
                               FailureCause::DiskFull, FailureCause::ReadOnlyDisk, FailureCause::MissingFile,
                               FailureCause::MissingFolder, FailureCause::DeviceGone,
                               FailureCause::UndecodablePicture}) {
        const QString words = ExceptionReporter::OperatorMessage(EFOpenError(FailureDetail{"x", cause, 0, file}));
        ASSERT_FALSE(words.isEmpty()) << int(cause);
        // The file's name is the workspace's own and stays Chinese in an English message, so it is
        // cut from a copy before the check. Any Chinese left, a folder's name included, fails.
        EXPECT_FALSE(HasChinese(QString(words).remove(QStringLiteral("菜品表.txt")))) << words.toStdString();
    }
}

// The program's start installs one language for its own texts and Qt's
// standard buttons alike.
struct InstalledCase {
    Language language;
    // UTF-8 texts expected on the window's Button9 and on the Ok button of a plain Qt button box.
    const char* home;
    const char* ok;
};

class InstalledLanguage : public ::testing::TestWithParam<InstalledCase> {};

// Qt's own text for the button is the English "OK", so 确定 can only come from an installed Qt
// translation; the editor's texts alone would not give it.
TEST_P(InstalledLanguage, CoversTheEditorsTextsAndQtsOwn) {
    ASSERT_TRUE(InstallTranslations(*qApp, GetParam().language));
    ScriptedPrompt prompt;
    AppWorkspace ws;
    // The form is given a pointer to the prompt, which is declared first and so outlives it. A
    // free port avoids a clash with another listener.
    TForm1 form{Workspace(ws.root), &prompt, FreeTcpPort()};
    EXPECT_EQ(form.Button9->text(), QString::fromUtf8(GetParam().home));
    QDialogButtonBox box(QDialogButtonBox::Ok);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QString::fromUtf8(GetParam().ok));
}

// GoogleTest finds this by argument type and prints the language instead of the struct's raw
// bytes.
void PrintTo(const InstalledCase& c, std::ostream* os) { *os << (c.language == Language::English ? "English" : "Chinese"); }

INSTANTIATE_TEST_SUITE_P(Cases, InstalledLanguage,
                         ::testing::Values(InstalledCase{Language::Chinese, "首页  ", "确定"},
                                           InstalledCase{Language::English, "Home  ", "OK"}));

struct LanguageCase {
    // An empty setting means that no choice has been made; `system` is a locale name for QLocale.
    const char* setting;
    const char* system;
    Language expected;
};

void PrintTo(const LanguageCase& c, std::ostream* os) {
    *os << "setting '" << c.setting << "', system " << c.system;
}

class LanguageChoice : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageChoice, FollowsTheSettingElseTheSystem) {
    EXPECT_EQ(ChosenLanguage(QString::fromLatin1(GetParam().setting), QLocale(QString::fromLatin1(GetParam().system))),
              GetParam().expected);
}

// A setting wins over the system: "zh" on en_US gives Chinese. Without one, only the English
// locales give English, and de_DE and C fall back to Chinese.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageChoice,
    ::testing::Values(LanguageCase{"", "C", Language::Chinese}, LanguageCase{"", "zh_CN", Language::Chinese},
                      LanguageCase{"", "de_DE", Language::Chinese}, LanguageCase{"", "en_US", Language::English},
                      LanguageCase{"", "en_GB", Language::English}, LanguageCase{"zh", "en_US", Language::Chinese},
                      LanguageCase{"en", "zh_CN", Language::English}, LanguageCase{"en", "C", Language::English}));

// The page menu's switch keeps the choice for the next start and says so.
TEST_F(Languages, TheMenuSwitchKeepsTheChoiceForTheNextStart) {
    AppUnderTest app(ws);
    QAction* english = app.form->Action(CommandId::English);
    EXPECT_TRUE(app.form->PageMenu->actions().contains(english));
    EXPECT_FALSE(english->isChecked());
    english->trigger();
    // The C locale alone would give Chinese, so English here can only come from the stored choice.
    EXPECT_EQ(ChosenLanguage(LanguageSetting(), QLocale::c()), Language::English);
    ASSERT_EQ(app.prompt.shown.size(), 1u);
    english->trigger();
    // The reverse check: en_US alone would give English, so switching back must store Chinese and
    // not merely clear the setting.
    EXPECT_EQ(ChosenLanguage(LanguageSetting(), QLocale(QStringLiteral("en_US"))), Language::Chinese);
    // A second window stands for the next start and takes its check mark from the stored choice.
    AppUnderTest again(ws);
    EXPECT_FALSE(again.form->Action(CommandId::English)->isChecked());
}

} // namespace
} // namespace qv::testing
