#pragma once

#include "commands/editor_state.h"
#include "commands/editing_commands.h"
#include "commands/recording_command_host.h"
#include "platform/desktop/scripted_prompt.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::commands::testing {

// A dish line of the current catalogue layout (GBK): id, category, name
// padded to 18 bytes, price padded to 9, 23 unread bytes, unit.
std::string DishLine(std::string_view id, std::string_view category, std::string_view nameUtf8,
                     std::string_view price, std::string_view unitUtf8);

// A generated workspace (TXT, TP with the default pictures, the catalogue,
// empty record files), the editor state on it, a scripted prompt, a recording
// host and a page control.
class CommandTest : public ::testing::Test {
protected:
    CommandTest();
    ~CommandTest() override;

    std::filesystem::path Path(std::string_view relativeUtf8) const;
    QString QPath(std::string_view relativeUtf8) const;
    void WriteBytes(std::string_view relativeUtf8, std::string_view bytes) const;
    // Lines joined with CR LF after each, taken as GBK bytes as they stand.
    void WriteLines(std::string_view relativeUtf8, const std::vector<std::string>& lines) const;
    std::string ReadBytes(std::string_view relativeUtf8) const;
    std::vector<std::string> ReadLines(std::string_view relativeUtf8) const;
    bool Exists(std::string_view relativeUtf8) const;
    // A small picture drawn by QImage, in the format of the name's extension.
    void MakePicture(std::string_view relativeUtf8, int width = 40, int height = 30, Qt::GlobalColor colour = Qt::red) const;
    // A file of exactly `size` bytes.
    void MakeSized(std::string_view relativeUtf8, qint64 size) const;

    // Enters a mode the way the mode commands do, builds the shown page and
    // returns it. Ordering: one page per category line, `category` shown.
    TMS* EnterOrdering(int category = 0);
    TMS* EnterHome(const std::string& level = "00001");

    CommandContext Ctx(TMS* page) { return CommandContext{state, host, prompt, page}; }

    QTemporaryDir dir;
    std::filesystem::path root;
    EditorState state;
    ScriptedPrompt prompt;
    RecordingCommandHost host;
    std::unique_ptr<QTabWidget> pageControl;
    std::vector<TMS*> pages;
};

// The GBK bytes of a UTF-8 literal.
std::string G(std::string_view utf8);

// Shown texts of the prompt, for readable failures.
std::vector<std::string> Texts(const ScriptedPrompt& prompt);

} // namespace qv::commands::testing
