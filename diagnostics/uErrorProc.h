#pragma once

#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QString>

#include <exception>
#include <filesystem>
#include <functional>

class QObject;

namespace qv {

class Prompt;

// The editor's central answer to failures nobody handles: each one leaves a
// numbered line in "<workspace>/log/<program>.txt" (GBK, CR LF), a JPEG of the
// screen named after that number ("<workspace>/log/<program><n>.JPG") and a
// message box in the operator's language: for a failure the operator can mend, a sentence of what
// failed and what to do (the log keeps the technical text); otherwise the
// message chosen by the failure's kind. It also keeps the
// assertion log "<workspace>/<program>.txt".
class ExceptionReporter {
    Q_DECLARE_TR_FUNCTIONS(qv::ExceptionReporter)

public:
    using ScreenGrabber = std::function<QImage()>;

    // `workspace` is the editor's folder, `programName` the executable's name
    // without extension ("QVEdit"). The prompt must outlive the reporter.
    ExceptionReporter(std::filesystem::path workspace, QString programName, Prompt& prompt);

    // The reporter of the running program, for QVApplication, the free
    // functions below and QV_ASSERT. Install(nullptr) removes it.
    static void Install(ExceptionReporter* reporter);
    static ExceptionReporter* Installed();

    // Log line, screenshot, message box. `sender` is the object whose event
    // handler failed (may be null). Never throws.
    void ReportException(QObject* sender, const std::exception& e) noexcept;
    // For a failure that is not a std::exception (call from catch (...)).
    void ReportUnknownException(QObject* sender) noexcept;

    // Appends "message file--line" to the assertion log. Never throws.
    void LogAssertion(const QString& message, const char* file, int line) noexcept;

    void SetPrompt(Prompt& prompt) { mPrompt = &prompt; }
    // Replaces the screen capture (tests; default: the primary screen).
    void SetScreenGrabber(ScreenGrabber grabber) { mGrab = std::move(grabber); }
    // Section name of the assertion log; default the executable's full path.
    void SetExecutablePath(const QString& path) { mExecutable = path; }
    // The clock of the time stamps (tests); default the current local time.
    void SetClock(std::function<QDateTime()> clock) { mClock = std::move(clock); }

    std::filesystem::path ExceptionLogPath() const;
    std::filesystem::path ScreenshotPath(int number) const;
    std::filesystem::path TemporaryBitmapPath() const;
    std::filesystem::path AssertionLogPath() const;

    // The report text of a failure: active window title (empty title:
    // "无标题"; no active window: empty), kind name and message joined by
    // blanks, CR and LF turned into blanks.
    static QString ReportText(const QString& kindName, const QString& message);
    // The operator's sentence for a failure they caused and can mend (a
    // read-only or locked file, a full disk, a missing file or folder, a
    // picture that cannot be decoded, ...): what failed and what to do. Empty
    // for every other failure, a fault of the program, which keeps the
    // message of its kind.
    static QString OperatorMessage(const std::exception& e);
    // "Exception" for a failure outside the editor's own kinds.
    static QString KindName(const std::exception& e);

    // Assertion logs of this size or more are emptied before the next entry.
    static constexpr qint64 kAssertionLogLimit = 401 * 128; // 51 328 bytes

    // The executable's file name without its extension ("QVEdit").
    static QString ProgramName();

private:
    void Report(const QString& kindName, const QString& message, const std::exception* e) noexcept;
    int AppendLogLine(const QString& reportText); // the running number; 0 on failure
    void WriteScreenshot(int number);
    void ShowMessage(const QString& kindName, const QString& message, const std::exception* e);

    std::filesystem::path mWorkspace;
    QString mProgram;
    Prompt* mPrompt;
    ScreenGrabber mGrab;
    QString mExecutable;
    std::function<QDateTime()> mClock;
};

// The application object of the editor: every exception escaping an event
// handler (also inside a modal dialog's event loop) goes to the installed
// reporter, with the receiver as sender, and the program goes on.
class QVApplication : public QApplication {
    Q_OBJECT
public:
    QVApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Through the installed reporter (or, if none, one for the executable's
// folder showing real message boxes).
void ReportException(QObject* sender, const std::exception& e) noexcept;
void ReportException(QObject* sender) noexcept; // unknown failure, from catch (...)
void LogAssertion(const QString& message, const char* file, int line) noexcept;

// Fixes the program's own date and time formats, used by its logs, to
// "yyyy-MM-dd" and "HH:mm:ss". The desktop's settings are left alone.
void ApplyRegionalSettings();
// The time stamp of the logs: date, a blank, time, in the program's formats.
QString FormatTimeStamp(const QDateTime& when);

} // namespace qv

// A failed condition is logged to the assertion log and the program goes on.
#define QV_ASSERT(cond, message) \
    ((cond) ? void(0) : ::qv::LogAssertion(QString(message), __FILE__, __LINE__))
