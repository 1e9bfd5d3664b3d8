#pragma once

#include <QString>

#include <optional>

class QDialog;
class QWidget;

namespace qv {

// Every message box, question, file dialog and modal form of the editor goes
// through this interface, so that tests can answer them.
class Prompt {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // SaveDiscardCancel: "保存", "不保存" and "取消", answered Save, Discard
    // or Cancel (also when the box is closed otherwise).
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, SaveDiscardCancel };
    enum class Answer { Ok, Cancel, Yes, No, Save, Discard };

    virtual ~Prompt() = default;

    // A plain message: the text and an OK button.
    virtual void ShowMessage(const QString& text) = 0;

    // A box with a caption (empty: the platform's standard caption), an icon
    // and buttons.
    virtual Answer MessageBox(const QString& caption, const QString& text, Icon icon, Buttons buttons) = 0;

    // An open-file dialog starting in `folder`; nullopt when cancelled.
    virtual std::optional<QString> OpenFile(const QString& caption, const QString& folder,
                                            const QString& filter) = 0;

    // Shows one of the editor's own forms modally; returns QDialog's result.
    virtual int ExecDialog(QDialog& dialog) = 0;

    // A save-file dialog starting at `file` (a folder or a proposed name);
    // nullopt when cancelled, as a prompt without file dialogs answers.
    virtual std::optional<QString> SaveFile(const QString& caption, const QString& file, const QString& filter) {
        (void)caption, (void)file, (void)filter;
        return std::nullopt;
    }
    // A folder dialog starting in `folder`; nullopt when cancelled, likewise.
    virtual std::optional<QString> ChooseFolder(const QString& caption, const QString& folder) {
        (void)caption, (void)folder;
        return std::nullopt;
    }
};

// The real thing: Qt's message boxes and file dialogs, parented to `parent`.
// Texts are shown as plain text, whatever they hold.
class WidgetPrompt : public Prompt {
public:
    explicit WidgetPrompt(QWidget* parent = nullptr) : mParent(parent) {}
    void SetParent(QWidget* parent) { mParent = parent; }

    void ShowMessage(const QString& text) override;
    Answer MessageBox(const QString& caption, const QString& text, Icon icon, Buttons buttons) override;
    std::optional<QString> OpenFile(const QString& caption, const QString& folder,
                                    const QString& filter) override;
    int ExecDialog(QDialog& dialog) override;
    std::optional<QString> SaveFile(const QString& caption, const QString& file, const QString& filter) override;
    std::optional<QString> ChooseFolder(const QString& caption, const QString& folder) override;

private:
    QWidget* mParent;
};

} // namespace qv
