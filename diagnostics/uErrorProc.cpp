#include "diagnostics/uErrorProc.h"

#include "platform/desktop/gbk_text.h"
#include "platform/desktop/prompt.h"
#include "platform/desktop/screen_capture.h"
#include "platform/errors.h"
#include "platform/gbk.h"
#include "platform/text.h"
#include "platform/textfile.h"
#include "platform/workspace.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QLocale>
#include <QWidget>

#include <cxxabi.h>

#include <cstdio>
#include <new>
#include <string>
#include <system_error>
#include <typeinfo>
#include <vector>

namespace qv {

namespace {

ExceptionReporter* gInstalled = nullptr;

// The program's own date and time formats, the "regional settings" its logs
// are written in. They start as the desktop locale's.
struct TimeStampFormats {
    QString date = QLocale::system().dateFormat(QLocale::ShortFormat);
    QString time = QLocale::system().timeFormat(QLocale::LongFormat);
};

TimeStampFormats& Formats() {
    static TimeStampFormats formats;
    return formats;
}

// Longest window title the log takes, in GBK bytes.
constexpr std::size_t kTitleLimit = 254;

QString ToQString(const std::filesystem::path& p) {
    return QString::fromStdString(p.string());
}

QString TruncateToGbkBytes(const QString& text, std::size_t limit) {
    QString out;
    std::size_t bytes = 0;
    for (int i = 0; i < text.size();) {
        const int len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString ch = text.mid(i, len);
        const std::size_t n = ToGbk(ch).size();
        if (bytes + n > limit) break;
        bytes += n;
        out += ch;
        i += len;
    }
    return out;
}

QString FoldLineBreaks(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

bool IsBlank(const std::string& line) {
    return line.find_first_not_of(" \t") == std::string::npos;
}

QString ExecutableFilePath() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    std::error_code ec;
    return ToQString(std::filesystem::read_symlink("/proc/self/exe", ec));
}

// Name of the type of the exception being handled, for failures that are not
// std::exceptions.
QString CurrentExceptionTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return QString();
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString out = QString::fromUtf8(status == 0 && name ? name : type->name());
    std::free(name);
    return out;
}

// The seven kinds that have their own explanation, tested in this order; a
// derived kind gets its base's.
struct KnownKind {
    bool (*matches)(const std::exception&);
    const char* text;
};

template <typename Kind>
bool Is(const std::exception& e) {
    return dynamic_cast<const Kind*>(&e) != nullptr;
}

const KnownKind kKnownKinds[] = {
    {Is<EOleException>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", " OLE主键值错误!")},
    {Is<EDivByZero>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "除数不能为零!")},
    {Is<EAccessViolation>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "访问了无效的内存区域!")},
    {Is<EDatabaseError>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "数据库操作出现错误!")},
    {Is<EFOpenError>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "文件不能打开!")},
    {Is<EConvertError>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "非法的类型转换!")},
    {Is<EListError>, QT_TRANSLATE_NOOP("qv::ExceptionReporter", "数组的下标越界!")},
};

// The operator's words for a failure they can mend: what failed and what to
// do. `save` is the verb of a cause that only writing meets.
struct CauseText {
    FailureCause cause;
    bool save;
    const char* text;
};

const CauseText kCauseTexts[] = {
    {FailureCause::ReadOnlyFile, true,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "文件是只读的。请在文件属性中取消只读后再保存。")},
    {FailureCause::NoPermission, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "没有读写它的权限。请让管理员放开这个文件和它所在文件夹的权限后再试。")},
    {FailureCause::Locked, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "文件被锁定或正被其他程序使用。请关闭使用它的程序或解除锁定后再试。")},
    {FailureCause::DiskFull, true,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "磁盘已满。请删除不需要的文件，腾出空间后再保存。")},
    {FailureCause::ReadOnlyDisk, true,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "磁盘是只读的（例如写保护的U盘）。请把工作文件夹复制到可写的磁盘上再编辑。")},
    {FailureCause::MissingFile, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "文件不存在，可能已被移走或删除。请把文件放回原处后再试。")},
    {FailureCause::MissingFolder, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "它所在的文件夹已不存在，可能已被移走、改名或U盘已拔出。请恢复文件夹后再试。")},
    {FailureCause::DeviceGone, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "读写磁盘时出错，U盘或网络磁盘可能已断开。请检查磁盘的连接后再试。")},
    {FailureCause::UndecodablePicture, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "图片格式无法识别或文件已损坏。请换一张完好的 JPG、PNG 或 BMP 图片。")},
    {FailureCause::OutsideWorkspace, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "它指向工作文件夹以外的位置，为安全起见不读也不写。请把真正的文件放进工作文件夹。")},
    {FailureCause::NotRegularFile, false,
     QT_TRANSLATE_NOOP("qv::ExceptionReporter", "它不是普通文件（而是文件夹、管道或设备）。请换成普通文件后再试。")},
};

// What failed, by the failure's kind: "无法打开", "无法保存" and so on.
QString FailedVerb(const std::exception& e, bool save) {
    if (Is<EInvalidGraphic>(e)) return ExceptionReporter::tr("无法显示图片");
    if (Is<EFCreateError>(e)) return ExceptionReporter::tr("无法创建");
    if (save) return ExceptionReporter::tr("无法保存");
    if (Is<EFOpenError>(e)) return ExceptionReporter::tr("无法打开");
    return ExceptionReporter::tr("无法读写");
}

// A report shown while another report's box is open is only logged: a
// failure that repeats on every repaint would otherwise stack boxes without
// end.
int gBoxesOpen = 0;

} // namespace

// ---- regional settings

void ApplyRegionalSettings() {
    Formats().date = QStringLiteral("yyyy-MM-dd");
    Formats().time = QStringLiteral("HH:mm:ss");
}

QString FormatTimeStamp(const QDateTime& when) {
    // The C locale, so that month and day names (if a format had them) do not
    // depend on the desktop's language.
    const QLocale c = QLocale::c();
    return c.toString(when.date(), Formats().date) + QLatin1Char(' ') + c.toString(when.time(), Formats().time);
}

// ---- reporter

ExceptionReporter::ExceptionReporter(std::filesystem::path workspace, QString programName, Prompt& prompt)
    : mWorkspace(std::move(workspace)), mProgram(std::move(programName)), mPrompt(&prompt),
      mGrab(&CaptureScreen), mExecutable(ExecutableFilePath()), mClock(&QDateTime::currentDateTime) {}

void ExceptionReporter::Install(ExceptionReporter* reporter) {
    gInstalled = reporter;
}

ExceptionReporter* ExceptionReporter::Installed() {
    return gInstalled;
}

QString ExceptionReporter::ProgramName() {
    return QFileInfo(ExecutableFilePath()).completeBaseName();
}

std::filesystem::path ExceptionReporter::ExceptionLogPath() const {
    return Workspace(mWorkspace).Resolve("log/" + mProgram.toStdString() + ".txt");
}

std::filesystem::path ExceptionReporter::ScreenshotPath(int number) const {
    return Workspace(mWorkspace).Resolve("log/" + mProgram.toStdString() + std::to_string(number) + ".JPG");
}

std::filesystem::path ExceptionReporter::TemporaryBitmapPath() const {
    return Workspace(mWorkspace).Resolve("log/" + mProgram.toStdString() + ".BMP");
}

std::filesystem::path ExceptionReporter::AssertionLogPath() const {
    return Workspace(mWorkspace).Resolve(mProgram.toStdString() + ".txt");
}

QString ExceptionReporter::KindName(const std::exception& e) {
    if (auto* own = dynamic_cast<const Exception*>(&e)) return QString::fromUtf8(own->KindName());
    if (dynamic_cast<const std::bad_alloc*>(&e)) return QStringLiteral("EOutOfMemory");
    return QStringLiteral("Exception");
}

QString ExceptionReporter::ReportText(const QString& kindName, const QString& message) {
    QString title;
    if (QWidget* active = QApplication::activeWindow()) {
        title = active->windowTitle();
        if (title.isEmpty()) title = QStringLiteral("无标题");
        title = TruncateToGbkBytes(title, kTitleLimit);
    }
    return FoldLineBreaks(title + QLatin1Char(' ') + kindName + QLatin1Char(' ') + message);
}

void ExceptionReporter::ReportException(QObject*, const std::exception& e) noexcept {
    try {
        Report(KindName(e), QString::fromUtf8(e.what()), &e);
    } catch (...) {
        // The reporter is the last resort; nothing is left to tell.
    }
}

void ExceptionReporter::ReportUnknownException(QObject*) noexcept {
    try {
        QString message = QStringLiteral("未知错误");
        const QString type = CurrentExceptionTypeName();
        if (!type.isEmpty()) message += QStringLiteral(" (") + type + QLatin1Char(')');
        Report(QStringLiteral("Exception"), message, nullptr);
    } catch (...) {
    }
}

void ExceptionReporter::Report(const QString& kindName, const QString& message, const std::exception* e) noexcept {
    try {
        const int number = AppendLogLine(ReportText(kindName, message));
        if (number > 0) WriteScreenshot(number);
    } catch (...) {
        // Logging failed (disk full, no log folder): the box still tells.
    }
    if (gBoxesOpen > 0) return;
    try {
        ++gBoxesOpen;
        ShowMessage(kindName, message, e);
    } catch (...) {
    }
    --gBoxesOpen;
}

int ExceptionReporter::AppendLogLine(const QString& reportText) {
    const std::filesystem::path path = ExceptionLogPath();
    int number = 1;
    bool needsLineBreak = false;
    if (auto existing = TryReadFile(path)) {
        for (const std::string& line : SplitLines(*existing))
            if (!IsBlank(line)) ++number;
        needsLineBreak = !existing->empty() && existing->back() != '\n' && existing->back() != '\r';
    }
    const QString line = QStringLiteral("%1").arg(number, 5) + QLatin1Char(' ') + FormatTimeStamp(mClock()) +
                         QLatin1Char(' ') + reportText;
    std::string bytes = (needsLineBreak ? "\r\n" : "") + ToGbk(line) + "\r\n";

    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool closed = std::fclose(f) == 0;
    return written && closed ? number : 0;
}

void ExceptionReporter::WriteScreenshot(int number) {
    const QImage screen = mGrab ? mGrab() : QImage();
    if (screen.isNull()) return;
    const QString bitmap = ToQString(TemporaryBitmapPath());
    if (screen.save(bitmap, "BMP")) {
        const QImage reloaded(bitmap, "BMP");
        if (!reloaded.isNull()) {
            QImageWriter writer(ToQString(ScreenshotPath(number)), "jpeg");
            writer.setQuality(20);
            writer.write(reloaded);
        }
    }
    QFile::remove(bitmap);
}

QString ExceptionReporter::OperatorMessage(const std::exception& e) {
    auto* own = dynamic_cast<const Exception*>(&e);
    if (!own) return QString();
    // The refusals' kinds say their cause; other failures carry it.
    FailureCause cause = own->Cause();
    if (Is<EReadOnlyFile>(e)) cause = FailureCause::ReadOnlyFile;
    else if (Is<ENotRegularFile>(e)) cause = FailureCause::NotRegularFile;
    else if (Is<EOutsideWorkspace>(e)) cause = FailureCause::OutsideWorkspace;
    else if (cause == FailureCause::Unknown && Is<EInvalidGraphic>(e)) cause = FailureCause::UndecodablePicture;
    for (const auto& row : kCauseTexts) {
        if (row.cause != cause) continue;
        const std::string name = std::filesystem::path(own->File()).filename().string();
        const QString subject = name.empty() ? tr("文件") : QFile::decodeName(QByteArray::fromStdString(name));
        return FailedVerb(e, row.save) + QLatin1Char(' ') + subject + tr("：") + tr(row.text);
    }
    return QString();
}

void ExceptionReporter::ShowMessage(const QString& kindName, const QString& message, const std::exception* e) {
    if (const QString words = e ? OperatorMessage(*e) : QString(); !words.isEmpty()) {
        mPrompt->MessageBox(tr("错误"), words, Prompt::Icon::Warning, Prompt::Buttons::Ok);
        return;
    }
    if (e) {
        for (const auto& kind : kKnownKinds) {
            if (kind.matches(*e)) {
                mPrompt->MessageBox(tr("错误"), tr(kind.text), Prompt::Icon::Error,
                                    Prompt::Buttons::Ok);
                return;
            }
        }
    }
    mPrompt->MessageBox(QString(), kindName + QLatin1Char(':') + message, Prompt::Icon::Information,
                        Prompt::Buttons::Ok);
}

// ---- assertion log

namespace {


bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Sets key=value in [section] of INI text, as Windows does: an existing key
// of the section gets the new value, a new key goes after the section's last
// entry, a missing section is added at the end.
std::vector<std::string> SetIniValue(std::vector<std::string> lines, const std::string& section,
                                     const std::string& key, const std::string& value) {
    const std::string entry = key + "=" + value;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string t(TrimBlanks(lines[i]));
        if (t.size() >= 2 && t.front() == '[' && t.back() == ']' &&
            EqualsIgnoringAsciiCase(std::string(TrimBlanks(t.substr(1, t.size() - 2))), section))
            break;
    }
    if (i == lines.size()) {
        lines.push_back("[" + section + "]");
        lines.push_back(entry);
        return lines;
    }
    std::size_t insertAt = i + 1;
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
        const std::string t(TrimBlanks(lines[j]));
        if (!t.empty() && t.front() == '[') break;
        if (t.empty() || t.front() == ';') continue;
        const auto eq = t.find('=');
        if (eq != std::string::npos && EqualsIgnoringAsciiCase(std::string(TrimBlanks(t.substr(0, eq))), key)) {
            lines[j] = entry;
            return lines;
        }
        insertAt = j + 1;
    }
    lines.insert(lines.begin() + std::ptrdiff_t(insertAt), entry);
    return lines;
}

} // namespace

void ExceptionReporter::LogAssertion(const QString& message, const char* file, int line) noexcept {
    try {
        const std::filesystem::path path = AssertionLogPath();
        std::string text;
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) {
            const auto size = std::filesystem::file_size(path, ec);
            if (!ec && size < std::uintmax_t(kAssertionLogLimit)) text = TryReadFile(path).value_or(std::string());
        }
        std::string fileName = file ? file : "";
        if (const auto slash = fileName.find_last_of("/\\"); slash != std::string::npos)
            fileName = fileName.substr(slash + 1);
        const QString value = FoldLineBreaks(message) + QLatin1Char(' ') + QString::fromUtf8(fileName.c_str()) +
                              QStringLiteral("--") + QString::number(line);
        const auto lines = SetIniValue(SplitLines(text), ToGbk(FoldLineBreaks(mExecutable)),
                                       ToGbk(FormatTimeStamp(mClock())),
                                       ToGbk(value));
        WriteFileAtomic(path, JoinLinesCrlf(lines));
    } catch (...) {
        // An assertion never reports anything else.
    }
}

// ---- application object and free functions

QVApplication::QVApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool QVApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (const std::exception& e) {
        qv::ReportException(receiver, e);
    } catch (...) {
        qv::ReportException(receiver);
    }
    return false;
}

namespace {

// Without a widget application there is nobody to show a box to.
class StderrPrompt : public Prompt {
public:
    void ShowMessage(const QString& text) override { std::fprintf(stderr, "%s\n", text.toUtf8().constData()); }
    Answer MessageBox(const QString&, const QString& text, Icon, Buttons) override {
        ShowMessage(text);
        return Answer::Ok;
    }
    std::optional<QString> OpenFile(const QString&, const QString&, const QString&) override { return std::nullopt; }
    int ExecDialog(QDialog&) override { return 0; }
};

template <typename Fn>
void WithReporter(Fn&& fn) {
    if (ExceptionReporter* r = ExceptionReporter::Installed()) {
        fn(*r);
        return;
    }
    WidgetPrompt widgets(QApplication::activeWindow());
    StderrPrompt console;
    Prompt& prompt = qobject_cast<QApplication*>(QCoreApplication::instance()) ? static_cast<Prompt&>(widgets)
                                                                               : static_cast<Prompt&>(console);
    ExceptionReporter fallback(std::filesystem::path(QFileInfo(ExecutableFilePath()).absolutePath().toStdString()),
                               ExceptionReporter::ProgramName(), prompt);
    fn(fallback);
}

} // namespace

void ReportException(QObject* sender, const std::exception& e) noexcept {
    try {
        WithReporter([&](ExceptionReporter& r) { r.ReportException(sender, e); });
    } catch (...) {
    }
}

void ReportException(QObject* sender) noexcept {
    try {
        WithReporter([&](ExceptionReporter& r) { r.ReportUnknownException(sender); });
    } catch (...) {
    }
}

void LogAssertion(const QString& message, const char* file, int line) noexcept {
    try {
        WithReporter([&](ExceptionReporter& r) { r.LogAssertion(message, file, line); });
    } catch (...) {
    }
}

} // namespace qv
