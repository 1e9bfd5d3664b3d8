#pragma once

#include "app/Unit1.h"
#include "commands/Unit7.h"
#include "app/startup.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "platform/desktop/scripted_prompt.h"
#include "platform/desktop/tests/test_environment.h"
#include "platform/gbk.h"
#include "records/record_store.h"

#include <QDir>
#include <QGroupBox>
#include <QListWidget>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qv::testing {

namespace fs = std::filesystem;

// The live picture of the page with element id `id` (GBK), nullptr when none.
inline TA* PictureWithId(TMS& page, const std::string& id) {
    for (TA* a : page.Pictures.Live())
        if (a->Record().elementId == id) return a;
    return nullptr;
}

// A small workspace made by the test: catalogue files, the default pictures
// and whatever record lines a test adds.
class AppWorkspace {
public:
    AppWorkspace() {
        EXPECT_TRUE(mDir.isValid());
        root = fs::path(mDir.path().toStdString());
    }

    fs::path root;

    fs::path Path(const std::string& relativeUtf8) const { return root / fs::u8path(relativeUtf8); }

    void WriteBytes(const std::string& relativeUtf8, const std::string& bytes) const {
        fs::create_directories(Path(relativeUtf8).parent_path());
        std::ofstream out(Path(relativeUtf8), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string ReadBytes(const std::string& relativeUtf8) const {
        std::ifstream in(Path(relativeUtf8), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Lines given as UTF-8, written as GBK with CR LF.
    void WriteLines(const std::string& relativeUtf8, const std::vector<std::string>& linesUtf8) const {
        std::string bytes;
        for (const auto& l : linesUtf8) bytes += Gbk(l) + "\r\n";
        WriteBytes(relativeUtf8, bytes);
    }
    void Picture(const std::string& name, int w = 40, int h = 30) const {
        fs::create_directories(Path("TP"));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(0x30, 0x80, 0xc0));
        const QString file = QString::fromStdString(Path("TP/" + name).string());
        ASSERT_TRUE(image.save(file, name.ends_with(".jpg") ? "JPG" : "PNG")) << name;
    }

    // A dish line of the current layout: id, category, name (18 bytes),
    // price (9), 23 unread columns, unit.
    static std::string DishLine(const std::string& id, const std::string& category, const std::string& name,
                                const std::string& price, const std::string& unit) {
        std::string gbkName = Gbk(name);
        gbkName.resize(18, ' ');
        std::string gbkPrice = price;
        gbkPrice.resize(9, ' ');
        return GbkToUtf8(id + category + gbkName + gbkPrice + std::string(23, ' ')) + unit;
    }

    // Catalogue with the given category lines, one dish, and optionally set meals.
    void Catalogue(const std::vector<std::string>& categories, bool setMeals) const {
        WriteLines("TXT/菜品类别表.txt", categories);
        WriteLines("TXT/菜品表.txt", {DishLine("00001", "01", "拍黄瓜", "12", "份")});
        if (setMeals) {
            WriteLines("TXT/菜品套餐表.txt", {"01商务套餐  "});
            WriteLines("TXT/菜品套餐内容表.txt", {"01000010000000012       1    1"});
        }
    }

    // Everything both modes need: catalogue, default pictures, TXT folder.
    void Complete(const std::vector<std::string>& categories = {"01凉菜", "02热菜类"}, bool setMeals = true) const {
        Catalogue(categories, setMeals);
        for (const char* name : {"hsy.png", "syj.png", "ydcp.png", "dh_meal.png", "cp_item.png", "enter.png"})
            Picture(name);
        Picture("noimage.jpg");
    }

    // A home root level whose picture's X is no number: the level cannot be built.
    void UnbuildableHomeRoot() const {
        WriteBytes("TXT/process.txt", "");
        records::RecordStore(Workspace(root)).SeedDefaultRecords(records::kHomeFile);
        WriteBytes("TXT/process.txt", ReadBytes("TXT/process.txt") + "T0000130000000005x0 0   110 110 dh_meal.png\r\n");
    }

private:
    QTemporaryDir mDir;
};

// A TCP port nothing listens on just now, for a preview server of the test's
// own (the editor's fixed port may be taken by another test).
inline quint16 FreeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::Any, 0)) return 0;
    return probe.serverPort();
}

// The environment of an editor a test starts as another process: the test's
// own, with the runtime folder (the single-instance socket) and the settings
// folder (config/) inside `folder`, and a neutral locale. So the settings and
// language of the one who runs the tests never reach the editor, and the
// settings it writes are its own.
inline QProcessEnvironment EditorProcessEnvironment(const fs::path& folder) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString root = QString::fromStdString(folder.string());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    UseNeutralLocale(env);
    return env;
}

// The main window on a test workspace with its dialogs, answered by a
// scripted prompt; failures handed to the reporter are collected.
struct AppUnderTest {
    explicit AppUnderTest(const AppWorkspace& ws, quint16 port = 0)
        : form(std::make_unique<TForm1>(Workspace(ws.root), &prompt, port)) {
        CreateDialogs(*form);
        form->SetFailureHandler([this](std::exception_ptr e) { failures.push_back(e); });
        form->show();
    }

    // Records what the notice dialog showed when it is next opened.
    void ExpectNotice() {
        prompt.dialogs.push_back([this](QDialog& dialog) {
            notices.push_back(Notice{});
            auto* notice = qobject_cast<TForm7*>(&dialog);
            EXPECT_NE(notice, nullptr) << "another dialog than the notice";
            if (!notice) return int(QDialog::Rejected);
            notices.back().heading = notice->GroupBox1->title();
            for (int i = 0; i < notice->ListBox1->count(); ++i)
                notices.back().lines << notice->ListBox1->item(i)->text();
            return int(QDialog::Accepted);
        });
    }

    struct Notice {
        QString heading;
        QStringList lines;
    };

    ScriptedPrompt prompt;
    std::unique_ptr<TForm1> form;
    std::vector<std::exception_ptr> failures;
    std::vector<Notice> notices;
};

} // namespace qv::testing
