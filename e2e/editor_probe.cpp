// The editor's main window on a workspace, driven line by line from standard
// input, for the end-to-end tests that hold the editor's page beside the
// preview page: each command presses the window's own buttons (dialogs and
// message boxes answered by a scripted prompt) and answers with one line of
// JSON on standard output.
//
// usage: qv_editor_probe WORKSPACE
// commands:
//   home | order              "首页" / "点菜"
//   category CODE             the category strip's tile of that category
//   next | prev               "下一页"/"下一级", "上一页"/"上一级"
//   open ID                   the picture with that element id clicked, then "下一级"
//   add FILE                  "添加图片" with the picture FILE of TP (ordering
//                             mode: the edit dialog's picture tab)
//   drag DX DY                the selected picture dragged by (DX, DY), Alt held
//   save                      "保存 "
//   page                      the shown page's elements
// Every answer: {"view": "level:ID" or "order:CC/N", "elements": [...] bottom
// of the stacking first, "messages": [...] shown since the last answer}, or
// {"error": "..."}.
#include "app/Unit1.h"
#include "app/category_strip.h"
#include "app/startup.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "commands/Unit2.h"
#include "platform/desktop/fonts.h"
#include "platform/desktop/gbk_text.h"
#include "platform/desktop/scripted_prompt.h"
#include "platform/workspace.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

QJsonArray Box(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// The visible elements of the page from the bottom of its stacking up.
QJsonArray Elements(const TMS& page) {
    QJsonArray out;
    for (QObject* child : page.children()) {
        if (auto* a = qobject_cast<TA*>(child); a && a->Removed == 0 && a->isVisible()) {
            out.append(QJsonObject{{"kind", QString::fromStdString(a->Record().kind)},
                                   {"file", FromGbk(a->FileNamePart())},
                                   {"id", QString::fromStdString(a->Record().elementId)},
                                   {"box", Box(a->Bounds())}});
        } else if (auto* b = qobject_cast<TB*>(child); b && b->Removed == 0 && b->isVisible()) {
            out.append(QJsonObject{{"kind", QStringLiteral("G")},
                                   {"dishIds", FromGbk(catalogue::JoinDishIds(b->Record().dishIds))},
                                   {"box", Box(b->Bounds())}});
        }
    }
    return out;
}

class Probe {
public:
    explicit Probe(const std::filesystem::path& root) : mForm(Workspace(root), &mPrompt, 0) {
        CreateDialogs(mForm);
        mForm.SetFailureHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                mFailures.append(QString::fromUtf8(e.what()));
            } catch (...) {
                mFailures.append(QStringLiteral("a failure of no known kind"));
            }
        });
        mForm.show();
        Settle();
    }

    QJsonObject Run(const std::string& line) {
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "home") mForm.Button9->click();
        else if (command == "order") mForm.Button10->click();
        else if (command == "next") mForm.Button5->click();
        else if (command == "prev") mForm.Button6->click();
        else if (command == "save") mForm.Button1->click();
        else if (command == "category") Category(Word(words));
        else if (command == "open") Open(Word(words));
        else if (command == "add") Add(Word(words));
        else if (command == "drag") {
            const int dx = std::stoi(Word(words)), dy = std::stoi(Word(words));
            Drag(dx, dy);
        } else if (command != "page") throw std::invalid_argument("unknown command: " + command);
        Settle();
        return Answer();
    }

private:
    static std::string Word(std::istringstream& words) {
        std::string w;
        if (!(words >> w)) throw std::invalid_argument("a word is missing");
        return w;
    }

    static void Settle() { QApplication::processEvents(); }

    TMS& Shown() {
        TMS* page = mForm.BuiltPage();
        if (!page) throw std::runtime_error("no page is shown");
        return *page;
    }

    void Category(const std::string& code) {
        for (int n = 0; n < mForm.PageControl1->count(); ++n) {
            auto* page = qobject_cast<TMS*>(mForm.PageControl1->widget(n));
            if (!page || page->Frame.at.category != code) continue;
            ClickLabel* tile = mForm.Strip->CategoryLabels.at(static_cast<size_t>(n));
            if (!tile) break;
            Click(tile, tile->rect().center());
            return;
        }
        throw std::runtime_error("no strip tile for category " + code);
    }

    void Open(const std::string& id) {
        for (TA* e : Shown().Pictures.Live()) {
            if (e->Record().elementId != id || !e->isVisible()) continue;
            e->Select();
            mForm.Button5->click();
            return;
        }
        throw std::runtime_error("no picture opens " + id);
    }

    void Add(const std::string& file) {
        const QString path = QString::fromStdString(mForm.State().workspace.Resolve("TP\\" + file).string());
        if (mForm.State().Mode() == EditorMode::Ordering) {
            mPrompt.dialogs.push_back([path](QDialog& dialog) {
                auto* edit = qobject_cast<TForm2*>(&dialog);
                if (!edit) throw std::runtime_error("another dialog than the edit dialog");
                edit->PageControl1->setCurrentIndex(1);
                edit->CheckBox1->setChecked(false);
                edit->Edit2->setText(path);
                edit->Button2Click();
                return dialog.result();
            });
        } else {
            mPrompt.files.push_back(path);
        }
        mForm.btnAddImage->click();
    }

    // A drag with the left button from the picture's middle, Alt held so
    // that it does not snap; the mouse positions are the element's own, and
    // the element moves under the mouse.
    void Drag(int dx, int dy) {
        TA* e = mForm.State().SelectedPicture;
        if (!e) throw std::runtime_error("no picture is selected");
        const QPoint start = e->pos(), grip = e->rect().center();
        const auto at = [&](QPoint delta) { return start + grip + delta - e->pos(); };
        Send(e, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
        for (int step = 1; step <= 4; ++step)
            Send(e, QEvent::MouseMove, at(QPoint(dx * step / 4, dy * step / 4)), Qt::NoButton, Qt::LeftButton);
        Send(e, QEvent::MouseButtonRelease, at(QPoint(dx, dy)), Qt::LeftButton, Qt::NoButton);
    }

    static void Send(QWidget* w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons, Qt::AltModifier);
        QApplication::sendEvent(w, &event);
    }

    static void Click(QWidget* w, QPoint at) {
        Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }

    QJsonObject Answer() {
        QJsonArray messages;
        for (const auto& shown : mPrompt.shown) messages.append(shown.text);
        mPrompt.shown.clear();
        const EditorState& state = mForm.State();
        QJsonObject answer{{"messages", messages}, {"failures", mFailures}};
        mFailures = {};
        if (TMS* page = mForm.BuiltPage()) {
            answer["view"] = state.Mode() == EditorMode::Home
                                 ? QString::fromStdString("level:" + state.CurrentScreenId)
                                 : QString::fromStdString("order:" + page->Frame.at.category + "/" +
                                                          std::to_string(page->Frame.at.pageNo));
            answer["elements"] = Elements(*page);
        }
        return answer;
    }

    ScriptedPrompt mPrompt;
    TForm1 mForm;
    QJsonArray mFailures;
};

} // namespace
} // namespace qv

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_editor_probe WORKSPACE\n");
        return 2;
    }
    // Off screen: the test reads the page's widgets, not the display.
    int qtArgc = 3;
    char platform[] = "-platform", offscreen[] = "offscreen";
    char* qtArgv[] = {argv[0], platform, offscreen, nullptr};
    QApplication app(qtArgc, qtArgv);
    qv::InstallFontSubstitutions();
    qv::Probe probe(argv[1]);
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        QJsonObject answer;
        try {
            answer = probe.Run(line);
        } catch (const std::exception& e) {
            answer = QJsonObject{{"error", QString::fromStdString(e.what())}};
        }
        std::cout << QJsonDocument(answer).toJson(QJsonDocument::Compact).toStdString() << std::endl;
    }
    return 0;
}
