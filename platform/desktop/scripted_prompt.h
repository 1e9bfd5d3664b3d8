#pragma once

#include "platform/desktop/prompt.h"

#include <QDialog>
#include <QStringList>

#include <deque>
#include <functional>
#include <stdexcept>

namespace qv {

// A Prompt for tests: records every message and answers from queues. An
// unexpected question fails loudly instead of blocking.
class ScriptedPrompt : public Prompt {
public:
    struct Shown {
        QString caption, text;
        Icon icon;
        Buttons buttons;
    };

    std::vector<Shown> shown;                 // every message and question, in order
    std::deque<Answer> answers;               // for MessageBox with more than an OK button
    std::deque<std::optional<QString>> files; // for OpenFile
    // For ExecDialog: called with the dialog, returns its result. The default
    // rejects.
    std::deque<std::function<int(QDialog&)>> dialogs;
    QStringList openFileFolders;              // the folder each file dialog started in
    // Called as each plain message is shown, to look at the windows while
    // the box would be open.
    std::function<void(const QString&)> onMessage;

    void ShowMessage(const QString& text) override {
        shown.push_back({QString(), text, Icon::None, Buttons::Ok});
        if (onMessage) onMessage(text);
    }

    Answer MessageBox(const QString& caption, const QString& text, Icon icon, Buttons buttons) override {
        shown.push_back({caption, text, icon, buttons});
        if (buttons == Buttons::Ok) return Answer::Ok;
        if (answers.empty()) throw std::logic_error("unanswered question: " + text.toStdString());
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    std::optional<QString> OpenFile(const QString&, const QString& folder, const QString&) override {
        openFileFolders << folder;
        if (files.empty()) throw std::logic_error("unanswered file dialog");
        auto f = files.front();
        files.pop_front();
        return f;
    }

    // Save-file and folder dialogs take their answers from `files` too.
    std::optional<QString> SaveFile(const QString& caption, const QString& file, const QString& filter) override {
        return OpenFile(caption, file, filter);
    }
    std::optional<QString> ChooseFolder(const QString& caption, const QString& folder) override {
        return OpenFile(caption, folder, {});
    }

    int ExecDialog(QDialog& dialog) override {
        if (dialogs.empty()) {
            dialog.show();
            dialog.reject();
            return QDialog::Rejected;
        }
        auto answer = dialogs.front();
        dialogs.pop_front();
        dialog.show();
        int result = answer(dialog);
        dialog.hide();
        return result;
    }

    QStringList Texts() const {
        QStringList out;
        for (const auto& s : shown) out << s.text;
        return out;
    }
};

} // namespace qv
