#pragma once

#include "canvas/canvas_state.h"
#include "canvas/document/page.h"
#include "canvas/recording_canvas_host.h"
#include "canvas/tms.h"
#include "platform/desktop/scripted_prompt.h"

#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qv::testing {

// GBK bytes of a UTF-8 literal.
std::string G(std::string_view utf8);

// The record of an element a test makes: of `kind`, nothing else set.
inline Element RecordOfKind(std::string kind) {
    Element record;
    record.kind = std::move(kind);
    return record;
}

// A dish line of the current layout: id 1-5, category 6-7, name 8-25 (18),
// price 26-34 (9), unit 58-59. `name` and `unit` are UTF-8.
std::string DishLine(std::string_view id, std::string_view category, std::string_view name,
                     std::string_view price, std::string_view unit);

// A throw-away workspace with TXT and TP, an editor state on it, a page
// control shown offscreen, a recording host and a scripted prompt.
class CanvasTest : public ::testing::Test {
protected:
    CanvasTest();
    ~CanvasTest() override;

    std::filesystem::path Path(std::string_view relativeUtf8) const;
    void Write(std::string_view relativeUtf8, std::string_view bytes) const;
    std::string Read(std::string_view relativeUtf8) const;
    // A small picture written through QImage (format from the extension).
    void WritePicture(std::string_view relativeUtf8, int w = 8, int h = 6, Qt::GlobalColor colour = Qt::red) const;
    // Lines joined with CR LF after each.
    static std::string Lines(std::initializer_list<std::string> lines);

    // A dish file with the given lines, a category file and no set meals.
    void WriteCatalogue(std::initializer_list<std::string> dishLines);

    CanvasContext Context() { return CanvasContext{state, host, prompt}; }
    TMS& HomePage();                                 // entered like the home command
    TMS& OrderingPage(const std::string& categoryLine);  // likewise, first page

    QTemporaryDir dir;
    CanvasState state;
    RecordingCanvasHost host;
    ScriptedPrompt prompt;
    std::unique_ptr<QTabWidget> pageControl;
};

} // namespace qv::testing
