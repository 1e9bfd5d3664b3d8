/*
 * Checks the exception reporter and the assertion log by the exact bytes they write and the boxes
 * they show. The fixture supplies a workspace folder, a fixed time, a fixed screen image and a
 * prompt that records its boxes; a test throws, catches, hands the failure to the reporter and
 * then looks at the files and the recorded boxes. The order expected is log line, screenshot with
 * the same number, then the box, and trouble in an earlier step must never keep the box away.
 * Kinds of exception and causes of file failures are listed in tables that parameterised tests run
 * through. The assertion log is a separate file at the workspace root with its own format and size
 * limit.
 */
#include "report_fixture.h"

#include "platform/errors.h"
#include "platform/workspace.h"

#include "platform/desktop/screen_capture.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QWidget>

#include <fstream>
#include <sys/stat.h>
#include <cerrno>
#include <functional>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;
using qv::Prompt;

// Turns a UTF-8 literal into GBK for comparing with LogBytes; texts from LogText are compared with
// the literals as they are.
std::string Gbk(const char* utf8) {
    return qv::Gbk(utf8);
}

// Really throws the exception, so the report is made inside a handler as in the program. Catching
// by reference keeps the thrown type, which the reporter needs to name the kind.
void ReportConvertError(qv::ExceptionReporter& reporter, const char* message = "abc") {
    try {
        throw qv::EConvertError(message);
    } catch (const std::exception& e) {
        reporter.ReportException(nullptr, e);
    }
}

// ---- the exception log and the screenshot

using ExceptionLog = ReportFixture;

TEST_F(ExceptionLog, FirstFailureCreatesLineOneAndScreenshotOne) {
    ReportConvertError(*mReporter, "'12a' 不是有效的整数");
    // No active window: the report text starts with the blank.
    EXPECT_EQ(LogBytes(), Gbk("    1 2026-12-25 18:55:00  EConvertError '12a' 不是有效的整数\r\n"));

    const QString jpeg = QString::fromStdString((mRoot / "log" / "QVEdit1.JPG").string());
    QImageReader reader(jpeg);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), mScreen.size());
    // The intermediate bitmap must be gone once the JPEG is written.
    EXPECT_FALSE(fs::exists(mRoot / "log" / "QVEdit.BMP"));

    // The screen at quality 20, nothing else: the same image encoded so here
    // gives the same bytes.
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    QImageWriter writer(&expected, "jpeg");
    writer.setQuality(20);
    ASSERT_TRUE(writer.write(mScreen));
    QFile written(jpeg);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected.data());
}

// The number is right-aligned in five columns and followed by a blank, and a larger one widens the
// field instead of being cut: after 99999 lines comes "100000 ".
struct NumberCase {
    int linesBefore;       // non-blank lines already in the log
    const char* prefix;    // how the new line starts
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.linesBefore << " lines before"; }

class RunningNumber : public ReportFixture, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(RunningNumber, OneMoreThanTheNonBlankLines) {
    std::string before;
    for (int i = 0; i < GetParam().linesBefore; ++i) {
        before += "x\r\n";
        // Adds an empty line and one of blanks after every third line. With 9 lines this happens
        // at 0, 3 and 6, so the file has 15 lines and the new one must still be number 10.
        if (i % 3 == 0) before += "\r\n   \r\n"; // blank lines are not counted
    }
    { std::ofstream(mRoot / "log" / "QVEdit.txt", std::ios::binary) << before; }
    ReportConvertError(*mReporter);
    const std::string log = LogBytes();
    // The old content must stay byte for byte. This is asserted first because the next check looks
    // only at what follows it.
    ASSERT_EQ(log.substr(0, before.size()), before);
    EXPECT_EQ(log.substr(before.size()), std::string(GetParam().prefix) + "2026-12-25 18:55:00  EConvertError abc\r\n");
    // The screenshot carries the number of its log line, which is how the two are matched later.
    const int n = GetParam().linesBefore + 1;
    EXPECT_TRUE(fs::exists(mRoot / "log" / ("QVEdit" + std::to_string(n) + ".JPG")));
}

INSTANTIATE_TEST_SUITE_P(Lines, RunningNumber,
                         ::testing::Values(NumberCase{0, "    1 "}, NumberCase{1, "    2 "}, NumberCase{9, "   10 "},
                                           NumberCase{99999, "100000 "}));

TEST_F(ExceptionLog, ConsecutiveFailuresAreNumberedOnwards) {
    ReportConvertError(*mReporter);
    ReportConvertError(*mReporter);
    ReportConvertError(*mReporter);
    EXPECT_EQ(qv::SplitLines(LogBytes()).size(), 3u);
    // Five columns for the number and the blank after it.
    EXPECT_EQ(qv::SplitLines(LogBytes())[2].substr(0, 6), "    3 ");
    for (int n : {1, 2, 3}) EXPECT_TRUE(fs::exists(mRoot / "log" / ("QVEdit" + std::to_string(n) + ".JPG")));
}

TEST_F(ExceptionLog, ALogWithoutFinalLineBreakGetsTheNewLineOnItsOwn) {
    { std::ofstream(mRoot / "log" / "QVEdit.txt", std::ios::binary) << "    1 2026-12-24 10:00:00  x y"; }
    ReportConvertError(*mReporter);
    const auto lines = qv::SplitLines(LogBytes());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].substr(0, 6), "    2 ");
}

TEST_F(ExceptionLog, LineBreaksOfTheMessageBecomeBlanks) {
    ReportConvertError(*mReporter, "第一行\r\n第二行\n第三行");
    // Each character is replaced on its own, so CR LF leaves two blanks and a lone LF one. An
    // entry must stay on a single line, because the next number comes from counting lines.
    EXPECT_EQ(LogText(), "    1 2026-12-25 18:55:00  EConvertError 第一行  第二行 第三行\r\n");
}

// A window title and the text expected in its place in the log line.
struct TitleCase {
    const char* title;
    const char* logged; // what the report text starts with
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << "title \"" << c.title << "\""; }

class ActiveWindowTitle : public ReportFixture, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(ActiveWindowTitle, StartsTheReportText) {
    QWidget window;
    window.setWindowTitle(QString::fromUtf8(GetParam().title));
    window.show();
    QApplication::setActiveWindow(&window);
    // Without this an inactive window would look like a wrong title in the log rather than a
    // failed preparation.
    ASSERT_EQ(QApplication::activeWindow(), &window);
    ReportConvertError(*mReporter);
    EXPECT_EQ(LogText(), std::string("    1 2026-12-25 18:55:00 ") + GetParam().logged + " EConvertError abc\r\n");
}

// A window with an empty title is logged with a placeholder text, unlike the case of no active
// window, where nothing stands between the blanks.
INSTANTIATE_TEST_SUITE_P(Titles, ActiveWindowTitle,
                         ::testing::Values(TitleCase{"QV-58电子菜谱界面编辑工具V2.2", "QV-58电子菜谱界面编辑工具V2.2"},
                                           TitleCase{"", "无标题"}));

TEST_F(ExceptionLog, LongTitleIsCutAt254BytesWithoutSplittingACharacter) {
    QWidget window;
    // The title takes 400 bytes in GBK. The limit of 254 bytes leaves 254 / 2 = 127 whole
    // characters, which the loop below builds as the expected text.
    window.setWindowTitle(QString(200, QChar(0x83DC))); // 菜: two GBK bytes each
    window.show();
    QApplication::setActiveWindow(&window);
    ReportConvertError(*mReporter);
    const std::string line = LogBytes();
    const std::string head = "    1 2026-12-25 18:55:00 ";
    ASSERT_EQ(line.substr(0, head.size()), head);
    std::string title;
    for (int i = 0; i < 127; ++i) title += Gbk("菜");
    EXPECT_EQ(line.substr(head.size()), title + " EConvertError abc\r\n");
}

TEST_F(ExceptionLog, WithoutLogFolderNothingIsWrittenButTheBoxIsShown) {
    fs::remove_all(mRoot / "log");
    ReportConvertError(*mReporter);
    EXPECT_FALSE(fs::exists(mRoot / "log"));
    // The reporter must not create the folder, nor put its files at the root instead.
    EXPECT_TRUE(fs::is_empty(mRoot));
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8("非法的类型转换!"));
}

TEST_F(ExceptionLog, UnwritableLogSkipsTheScreenshotButShowsTheBox) {
    // A folder in the log's place makes opening it fail. The screenshot takes its number from the
    // log line, so without the line there is none.
    fs::create_directory(mRoot / "log" / "QVEdit.txt"); // cannot be opened as a file
    ReportConvertError(*mReporter);
    EXPECT_FALSE(fs::exists(mRoot / "log" / "QVEdit1.JPG"));
    EXPECT_FALSE(fs::exists(mRoot / "log" / "QVEdit.BMP"));
    EXPECT_EQ(mPrompt.shown.size(), 1u);
}

TEST_F(ExceptionLog, WithoutScreenTheLineIsWrittenAndTheBoxShown) {
    // A null image stands for a screen that can't be captured.
    mReporter->SetScreenGrabber([] { return QImage(); });
    ReportConvertError(*mReporter);
    EXPECT_EQ(qv::SplitLines(LogBytes()).size(), 1u);
    // Exactly one entry in the folder, the log itself: neither a screenshot nor a left-over
    // bitmap.
    EXPECT_EQ(std::distance(fs::directory_iterator(mRoot / "log"), fs::directory_iterator()), 1);
    EXPECT_EQ(mPrompt.shown.size(), 1u);
}

TEST_F(ExceptionLog, ScreenshotUnwritableStillShowsTheBox) {
    // Blocks the name of the first screenshot. The log line is already written by then and has to
    // stay, while the intermediate bitmap must still be removed.
    fs::create_directory(mRoot / "log" / "QVEdit1.JPG");
    ReportConvertError(*mReporter);
    EXPECT_EQ(qv::SplitLines(LogBytes()).size(), 1u);
    EXPECT_FALSE(fs::exists(mRoot / "log" / "QVEdit.BMP"));
    EXPECT_EQ(mPrompt.shown.size(), 1u);
}

TEST_F(ExceptionLog, RealScreenIsCapturedAtItsFullSize) {
    // Replaces the fixture's fixed image by the program's own capture function.
    mReporter->SetScreenGrabber(&qv::CaptureScreen);
    ReportConvertError(*mReporter);
    QScreen* screen = QGuiApplication::primaryScreen();
    QImageReader reader(QString::fromStdString((mRoot / "log" / "QVEdit1.JPG").string()));
    // The geometry is in device-independent pixels, so it is multiplied by the ratio: 800 by 600
    // at a ratio of 2 must give a picture of 1600 by 1200.
    EXPECT_EQ(reader.size(), screen->geometry().size() * screen->devicePixelRatio());
}

TEST_F(ExceptionLog, LogFolderNamedInAnotherCaseIsUsed) {
    // Only the letter case of the name changes, so the reporter has to look the folder up without
    // regard to case instead of opening a fixed path.
    fs::rename(mRoot / "log", mRoot / "LOG");
    ReportConvertError(*mReporter);
    EXPECT_TRUE(fs::exists(mRoot / "LOG" / "QVEdit.txt"));
    EXPECT_TRUE(fs::exists(mRoot / "LOG" / "QVEdit1.JPG"));
}

// ---- the message box by kind

class EDerivedConvert : public qv::EConvertError {
public:
    using EConvertError::EConvertError;
    // Gives the log its own kind name, while the box must still show the sentence of
    // EConvertError: the log goes by the name, the box by the class it derives from.
    const char* KindName() const noexcept override { return "EDerivedConvert"; }
};

// One exception kind with the box and the log name expected for it. `raise` is a function, so that
// one table can hold exceptions of unrelated types.
struct KindCase {
    const char* name;
    std::function<void()> raise;
    const char* logKind;     // the kind name in the log line
    const char* caption;     // expected box
    const char* text;
    Prompt::Icon icon;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// Returns a function that throws E when called. It keeps the pointer and not a copy of the text,
// so pass string literals or something else that outlives the table.
template <typename E>
std::function<void()> Raise(const char* message = "出错了") {
    return [message] { throw E(message); };
}

const char* const kError = "错误";

// Two groups: kinds with a sentence of their own show it under the error caption with the error
// icon and drop the message, while the rest show "kind:message" without a caption and with the
// information icon. Similar names may fall into different groups, as EFOpenError and EFCreateError
// do. A standard exception is logged as "Exception", except bad_alloc, which has a kind name of
// its own.
std::vector<KindCase> KindCases() {
    return {
        {"Ole", Raise<qv::EOleException>(), "EOleException", kError, " OLE主键值错误!", Prompt::Icon::Error},
        {"DivByZero", Raise<qv::EDivByZero>(), "EDivByZero", kError, "除数不能为零!", Prompt::Icon::Error},
        {"AccessViolation", Raise<qv::EAccessViolation>(), "EAccessViolation", kError, "访问了无效的内存区域!",
         Prompt::Icon::Error},
        {"Database", Raise<qv::EDatabaseError>(), "EDatabaseError", kError, "数据库操作出现错误!", Prompt::Icon::Error},
        {"FOpen", Raise<qv::EFOpenError>(), "EFOpenError", kError, "文件不能打开!", Prompt::Icon::Error},
        {"Convert", Raise<qv::EConvertError>(), "EConvertError", kError, "非法的类型转换!", Prompt::Icon::Error},
        {"List", Raise<qv::EListError>(), "EListError", kError, "数组的下标越界!", Prompt::Icon::Error},
        {"DerivedConvert", Raise<EDerivedConvert>(), "EDerivedConvert", kError, "非法的类型转换!", Prompt::Icon::Error},
        {"InOut", Raise<qv::EInOutError>("磁盘已满"), "EInOutError", "", "EInOutError:磁盘已满",
         Prompt::Icon::Information},
        {"FCreate", Raise<qv::EFCreateError>("a.txt"), "EFCreateError", "", "EFCreateError:a.txt",
         Prompt::Icon::Information},
        {"Socket", Raise<qv::ESocketError>("端口 6061 已被占用"), "ESocketError", "", "ESocketError:端口 6061 已被占用",
         Prompt::Icon::Information},
        {"OleError", Raise<qv::EOleError>("x"), "EOleError", "", "EOleError:x", Prompt::Icon::Information},
        {"Standard", Raise<std::runtime_error>("boom"), "Exception", "", "Exception:boom", Prompt::Icon::Information},
        {"OutOfMemory", [] { throw std::bad_alloc(); }, "EOutOfMemory", "", "EOutOfMemory:std::bad_alloc",
         Prompt::Icon::Information},
    };
}

class MessageByKind : public ReportFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MessageByKind, ShowsTheKindsBox) {
    const KindCase& c = GetParam();
    try {
        c.raise();
    } catch (const std::exception& e) {
        mReporter->ReportException(nullptr, e);
    }
    // Also catches an entry that throws nothing, since no box would have been recorded then.
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].caption, QString::fromUtf8(c.caption));
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(mPrompt.shown[0].icon, c.icon);
    EXPECT_EQ(mPrompt.shown[0].buttons, Prompt::Buttons::Ok);
    const std::string log = LogText();
    // The two blanks surround the empty title, so the kind is found only where it belongs and not
    // inside the message.
    EXPECT_NE(log.find(std::string("  ") + c.logKind + " "), std::string::npos) << log;
}

// The entry's name becomes part of the test name, so it must be unique in the table and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageByKind, ::testing::ValuesIn(KindCases()),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// ---- failures the operator can mend, in the operator's words

// What lies at "TXT/layout.txt" of the test's workspace before the failure.
enum class Setup { File, ReadOnlyFile, Nothing, NoFolder, Fifo, LinkOut };

// One failure, what must lie on disk before it, and the two texts that have to stay apart: the
// operator's sentence in the box and the technical line in the log.
struct CauseCase {
    const char* name;
    Setup setup;
    // Raises the failure for the prepared path, as the file layer does.
    std::function<void(const fs::path&)> raise;
    const char* text;       // the box's sentence
    const char* technical;  // what the log line keeps
};

void PrintTo(const CauseCase& c, std::ostream* os) { *os << c.name; }

// Builds the failure from a chosen error number, so a full disk or an unplugged stick can be
// tested without bringing one about.
template <typename E>
std::function<void(const fs::path&)> RaiseErrno(int err) {
    return [err](const fs::path& path) { throw E(qv::FileFailure(path, err)); };
}

std::vector<CauseCase> CauseCases() {
    using qv::EFCreateError;
    using qv::EFOpenError;
    using qv::EInOutError;
    // The sentence depends on more than the error number. EACCES on a file without write
    // permission says it is read-only, and on a writable file it says permission is lacking;
    // ENOENT tells a missing file from a missing folder. The verb changes as well: EFCreateError
    // speaks of creating where EInOutError speaks of saving. Entries that call WriteFileAtomic or
    // WriteWorkspaceFile fail for real on the prepared path.
    return {
        {"ReadOnlyFileOnSave", Setup::ReadOnlyFile, [](const fs::path& path) { qv::WriteFileAtomic(path, "x\r\n"); },
         "无法保存 layout.txt：文件是只读的。请在文件属性中取消只读后再保存。",
         "layout.txt: read-only file (no write permission bits)"},
        {"ReadOnlyFileRefusedByTheSystem", Setup::ReadOnlyFile, RaiseErrno<EInOutError>(EACCES),
         "无法保存 layout.txt：文件是只读的。请在文件属性中取消只读后再保存。", "layout.txt: Permission denied"},
        {"NoPermission", Setup::File, RaiseErrno<EInOutError>(EACCES),
         "无法读写 layout.txt：没有读写它的权限。请让管理员放开这个文件和它所在文件夹的权限后再试。",
         "layout.txt: Permission denied"},
        {"Immutable", Setup::File, RaiseErrno<EInOutError>(EPERM),
         "无法读写 layout.txt：文件被锁定或正被其他程序使用。请关闭使用它的程序或解除锁定后再试。",
         "layout.txt: Operation not permitted"},
        {"Busy", Setup::File, RaiseErrno<EInOutError>(ETXTBSY),
         "无法读写 layout.txt：文件被锁定或正被其他程序使用。请关闭使用它的程序或解除锁定后再试。",
         "layout.txt: Text file busy"},
        {"DiskFull", Setup::File, RaiseErrno<EInOutError>(ENOSPC),
         "无法保存 layout.txt：磁盘已满。请删除不需要的文件，腾出空间后再保存。", "layout.txt: No space left on device"},
        {"QuotaFull", Setup::File, RaiseErrno<EFCreateError>(EDQUOT),
         "无法创建 layout.txt：磁盘已满。请删除不需要的文件，腾出空间后再保存。", "layout.txt: Disk quota exceeded"},
        {"ReadOnlyDisk", Setup::File, RaiseErrno<EInOutError>(EROFS),
         "无法保存 layout.txt：磁盘是只读的（例如写保护的U盘）。请把工作文件夹复制到可写的磁盘上再编辑。",
         "layout.txt: Read-only file system"},
        {"MissingFile", Setup::Nothing, RaiseErrno<EFOpenError>(ENOENT),
         "无法打开 layout.txt：文件不存在，可能已被移走或删除。请把文件放回原处后再试。",
         "layout.txt: No such file or directory"},
        {"VanishedFolderOnSave", Setup::NoFolder,
         [](const fs::path& path) { qv::WriteFileAtomic(path, "x\r\n"); },
         "无法读写 layout.txt：它所在的文件夹已不存在，可能已被移走、改名或U盘已拔出。请恢复文件夹后再试。",
         "layout.txt: No such file or directory"},
        {"StickPulledOut", Setup::File, RaiseErrno<EInOutError>(EIO),
         "无法读写 layout.txt：读写磁盘时出错，U盘或网络磁盘可能已断开。请检查磁盘的连接后再试。",
         "layout.txt: Input/output error"},
        {"PipeOnSave", Setup::Fifo, [](const fs::path& path) { qv::WriteFileAtomic(path, "x\r\n"); },
         "无法打开 layout.txt：它不是普通文件（而是文件夹、管道或设备）。请换成普通文件后再试。",
         "layout.txt: not a regular file"},
        {"PipeRefusedByTheSystem", Setup::Fifo, RaiseErrno<EInOutError>(ENXIO), // a pipe without a reader
         "无法读写 layout.txt：它不是普通文件（而是文件夹、管道或设备）。请换成普通文件后再试。",
         "layout.txt: No such device or address"},
        {"UndecodablePicture", Setup::File,
         [](const fs::path&) {
             // The picture need not exist, as the failure carries all that is needed. The box
             // shows just the file name, while the log keeps the whole path.
             throw qv::EInvalidGraphic(qv::FailureDetail{"cannot decode picture /w/TP/30003.jpg",
                                                         qv::FailureCause::UndecodablePicture, 0, "/w/TP/30003.jpg"});
         },
         "无法显示图片 30003.jpg：图片格式无法识别或文件已损坏。请换一张完好的 JPG、PNG 或 BMP 图片。",
         "cannot decode picture /w/TP/30003.jpg"},
        {"LinkOutOfTheWorkspaceOnSave", Setup::LinkOut,
         [](const fs::path& path) {
             // Going up twice from TXT/layout.txt gives the workspace root, against which the
             // link's target is judged.
             qv::WriteWorkspaceFile(qv::Workspace(path.parent_path().parent_path()), path, "x\r\n");
         },
         "无法打开 layout.txt：它指向工作文件夹以外的位置，为安全起见不读也不写。请把真正的文件放进工作文件夹。",
         "outside the workspace"},
    };
}

class OperatorWords : public ReportFixture, public ::testing::WithParamInterface<CauseCase> {};

// Prepares the disk for the case, raises the failure and checks that each text went to its own
// place.
TEST_P(OperatorWords, BoxSaysWhatFailedAndWhatToDoAndTheLogKeepsTheTechnicalLine) {
    const CauseCase& c = GetParam();
    const fs::path txt = mRoot / "TXT";
    const fs::path path = txt / "layout.txt";
    // NoFolder leaves out TXT altogether; Nothing creates the folder but no file, so the two cases
    // differ only here.
    if (c.setup != Setup::NoFolder) fs::create_directory(txt);
    if (c.setup == Setup::File || c.setup == Setup::ReadOnlyFile) std::ofstream(path) << "V\r\n";
    // Sets exactly these permission bits, which removes every write bit. The file is written and
    // closed one line earlier because it couldn't be opened for writing by an ordinary user
    // afterwards.
    if (c.setup == Setup::ReadOnlyFile) fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    // Declared outside the branch so that the link's target still exists when the failure is
    // raised; the folder is deleted at the end of the test.
    QTemporaryDir outside;
    if (c.setup == Setup::LinkOut) {
        std::ofstream(outside.filePath("notes.txt").toStdString()) << "notes\r\n";
        fs::create_symlink(outside.filePath("notes.txt").toStdString(), path);
    }
    if (c.setup == Setup::Fifo) {
        // Opening a pipe for writing can block until a reader comes, so a writer that simply
        // opened it would hang here instead of failing.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    }
    try {
        c.raise(path);
        FAIL() << "nothing failed";
    } catch (const std::exception& e) {
        mReporter->ReportException(nullptr, e);
    }
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(mPrompt.shown[0].caption, QString::fromUtf8(kError));
    // The warning icon sets failures the operator can mend apart from the error and information
    // boxes chosen by kind.
    EXPECT_EQ(mPrompt.shown[0].icon, Prompt::Icon::Warning);
    const std::string log = LogText();
    EXPECT_NE(log.find(c.technical), std::string::npos) << log;
    // Every sentence in the table begins with this word, so its absence shows that the operator's
    // wording didn't get into the log.
    EXPECT_EQ(log.find("无法"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Causes, OperatorWords, ::testing::ValuesIn(CauseCases()),
                         [](const ::testing::TestParamInfo<CauseCase>& info) { return std::string(info.param.name); });

// Faults of the program keep their kind's message even when they carry an
// errno nobody words.
TEST_F(ExceptionLog, AFailureWithACauseNobodyWordsKeepsItsKindsMessage) {
    try {
        // EINVAL has no sentence for the operator, so the box falls back to "kind:message" with
        // the full path and the information icon.
        throw qv::EInOutError(qv::FileFailure(mRoot / "a.txt", EINVAL));
    } catch (const std::exception& e) {
        mReporter->ReportException(nullptr, e);
    }
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromStdString("EInOutError:" + (mRoot / "a.txt").string() +
                                                            ": Invalid argument"));
    EXPECT_EQ(mPrompt.shown[0].icon, Prompt::Icon::Information);
}

TEST_F(ExceptionLog, UnknownFailureIsReportedWithItsType) {
    try {
        throw 42;
    } catch (...) {
        // No exception object is passed on, so this must be called inside the handler, where the
        // type of the current exception can still be found out. That is where the "(int)" comes
        // from.
        mReporter->ReportUnknownException(nullptr);
    }
    ASSERT_EQ(mPrompt.shown.size(), 1u);
    EXPECT_EQ(mPrompt.shown[0].icon, Prompt::Icon::Information);
    EXPECT_EQ(mPrompt.shown[0].text, QString::fromUtf8("Exception:未知错误 (int)"));
    EXPECT_EQ(LogText(), "    1 2026-12-25 18:55:00  Exception 未知错误 (int)\r\n");
}

TEST_F(ExceptionLog, TheBoxComesAfterTheLogAndScreenshot) {
    // A prompt that looks at the files when the box appears.
    struct Checking : qv::ScriptedPrompt {
        fs::path root;
        bool filesThere = false;
        Answer MessageBox(const QString& c, const QString& t, Icon i, Buttons b) override {
            // Looks at the files at the moment the box is asked for. A check after the report
            // would find them there in either order.
            filesThere = fs::exists(root / "log" / "QVEdit.txt") && fs::exists(root / "log" / "QVEdit1.JPG");
            return ScriptedPrompt::MessageBox(c, t, i, b);
        }
    } prompt;
    prompt.root = mRoot;
    mReporter->SetPrompt(prompt);
    ReportConvertError(*mReporter);
    EXPECT_TRUE(prompt.filesThere);
}

// ---- time stamps

TEST(RegionalSettings, LogTimeStampIsIsoDateAnd24HourTime) {
    // The format relies on these settings, so they are applied before the first time stamp is
    // made.
    qv::ApplyRegionalSettings();
    EXPECT_EQ(qv::FormatTimeStamp(QDateTime(QDate(2026, 12, 25), QTime(18, 55, 0))), QStringLiteral("2026-12-25 18:55:00"));
    // Single digits are padded, so every stamp has the same length and sorts by time as plain
    // text.
    EXPECT_EQ(qv::FormatTimeStamp(QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5))), QStringLiteral("2027-01-02 03:04:05"));
}

// ---- the assertion log

using AssertionLog = ReportFixture;

// The section heading expected in these tests. It holds Chinese characters, so it goes through Gbk
// before it is compared.
const char* const kSection = "[/opt/菜谱/QVEdit]\r\n";

TEST_F(AssertionLog, FirstEntryCreatesTheSection) {
    // Only the last part of the source path is logged, followed by "--" and the line number.
    mReporter->LogAssertion(QStringLiteral("页面不存在"), "/work/src/canvas/page.cpp", 120);
    EXPECT_EQ(qv::TryReadFile(mRoot / "QVEdit.txt").value_or(""),
              Gbk(kSection) + Gbk("2026-12-25 18:55:00=页面不存在 page.cpp--120\r\n"));
    EXPECT_FALSE(fs::exists(mRoot / "log" / "QVEdit.txt")); // a separate file from the exception log
}

TEST_F(AssertionLog, EntriesGoUnderTheSectionAndTheSameSecondReplaces) {
    int second = 0;
    // The clock reads `second` through the reference, so the test moves time on by assigning to
    // it.
    mReporter->SetClock([&] { return QDateTime(QDate(2026, 12, 25), QTime(18, 55, second)); });
    { std::ofstream(mRoot / "QVEdit.txt", std::ios::binary) << "[other]\r\nk=v\r\n"; }
    mReporter->LogAssertion(QStringLiteral("a"), "x.cpp", 1);
    second = 1;
    // A backslash ends a folder name too, so this would be logged as y.cpp.
    mReporter->LogAssertion(QStringLiteral("b"), "dir\\y.cpp", 2);
    // Falls in the same second as the entry before. The time is the key, so this one replaces it
    // and "b" is absent from the expected text. The line break turns into two blanks.
    mReporter->LogAssertion(QStringLiteral("c\r\nd"), "z.cpp", 3);
    EXPECT_EQ(qv::TryReadFile(mRoot / "QVEdit.txt").value_or(""),
              "[other]\r\nk=v\r\n" + Gbk(kSection) +
                  "2026-12-25 18:55:00=a x.cpp--1\r\n"
                  "2026-12-25 18:55:01=c  d z.cpp--3\r\n");
}

// A log size and whether the next entry finds the log emptied first.
struct SizeCase {
    std::uintmax_t size;
    bool emptied;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.size << " bytes"; }

class AssertionLogSize : public ReportFixture, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(AssertionLogSize, EmptiedFromTheLimitOn) {
    // The heading takes 10 bytes and the last line break 2, so size - 12 letters fill the file to
    // the exact size. Sizes below 12 would make the unsigned subtraction wrap around.
    const std::string filler = "[filler]\r\n" + std::string(GetParam().size - 12, 'x') + "\r\n";
    ASSERT_EQ(filler.size(), GetParam().size);
    { std::ofstream(mRoot / "QVEdit.txt", std::ios::binary) << filler; }
    mReporter->LogAssertion(QStringLiteral("m"), "f.cpp", 7);
    const std::string entry = Gbk(kSection) + "2026-12-25 18:55:00=m f.cpp--7\r\n";
    // Either the new entry is all that is left, or it follows the old content as a section of its
    // own.
    EXPECT_EQ(qv::TryReadFile(mRoot / "QVEdit.txt").value_or(""), GetParam().emptied ? entry : filler + entry);
}

// The middle two sizes pin the limit down: 51328 bytes are emptied, one byte less is kept.
INSTANTIATE_TEST_SUITE_P(Sizes, AssertionLogSize,
                         ::testing::Values(SizeCase{60000, true}, SizeCase{51328, true}, SizeCase{51327, false},
                                           SizeCase{1000, false}));

TEST_F(AssertionLog, NeverThrowsAndTheProgramGoesOn) {
    fs::create_directory(mRoot / "QVEdit.txt"); // cannot be written
    EXPECT_NO_THROW(mReporter->LogAssertion(QStringLiteral("m"), "f.cpp", 7));
    EXPECT_TRUE(fs::is_directory(mRoot / "QVEdit.txt"));
    // Unlike a reported exception, a failed assertion never brings up a box, not even when its log
    // can't be written.
    EXPECT_TRUE(mPrompt.shown.empty());
}

TEST_F(AssertionLog, MacroLogsOnlyAFailedCondition) {
    // The macro has no reporter argument and uses the installed one, which is taken out again
    // below before the fixture destroys it.
    qv::ExceptionReporter::Install(mReporter.get());
    QV_ASSERT(1 + 1 == 2, "never");
    EXPECT_FALSE(fs::exists(mRoot / "QVEdit.txt"));
    // Must stay directly above the failing assertion: a line put between the two makes the
    // expected number wrong. The text compared below also contains this source file's name.
    const int line = __LINE__ + 1;
    QV_ASSERT(1 + 1 == 3, "算错了");
    qv::ExceptionReporter::Install(nullptr);
    EXPECT_EQ(qv::TryReadFile(mRoot / "QVEdit.txt").value_or(""),
              Gbk(kSection) + Gbk("2026-12-25 18:55:00=算错了 diagnostics_tests.cpp--") + std::to_string(line) + "\r\n");
}

} // namespace
