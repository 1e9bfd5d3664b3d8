// The finished demo menu that qvdemo makes, opened in the editor as a new
// user would: both modes, every category, a page step; nothing is complained
// about, and the pages the editor writes back are the demo's own records.
#include "app/tests/app_fixture.h"
#include "canvas/tms.h"
#include "demo/demo_workspace.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest/QTest>

#include <algorithm>

namespace qv::testing {
namespace {

std::vector<std::string> SortedLines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(DemoMenu, OpensInBothModesAndSavesBackAsItWasLaidOut) {
    AppWorkspace ws;
    demo::GenerateDemoWorkspace(ws.root);
    const std::string home = ws.ReadBytes("TXT/process.txt");
    const std::string ordering = ws.ReadBytes("TXT/layout.txt");
    AppUnderTest app(ws);
    TForm1& f = *app.form;

    f.Run(CommandId::Home);
    ASSERT_NE(f.BuiltPage(), nullptr);
    // The two device buttons (hidden on the root level), the ordering entry
    // and a picture for each level below.
    EXPECT_EQ(f.BuiltPage()->Pictures.Live().size(), 3 + demo::DemoLevels().size());
    EXPECT_EQ(ws.ReadBytes("TXT/process.txt"), home) << "entering home mode reseeded the demo's records";

    f.Run(CommandId::Ordering);
    ASSERT_NE(f.BuiltPage(), nullptr);
    const int tabs = f.PageControl1->count();
    ASSERT_EQ(tabs, static_cast<int>(demo::DemoCategories().size()) + 1);
    for (int n = 0; n < tabs; ++n) {
        SCOPED_TRACE(n);
        ASSERT_TRUE(f.Strip->CategoryLabels[n]);
        QTest::mouseClick(f.Strip->CategoryLabels[n], Qt::LeftButton);
        ASSERT_NE(f.BuiltPage(), nullptr);
        // The device's two buttons, at least one dish; a dish table on every
        // page but the set meals' (the first tab).
        EXPECT_GE(f.BuiltPage()->Pictures.Live().size(), 3u);
        EXPECT_EQ(f.BuiltPage()->Tables.Live().size(), n == 0 ? 0u : 1u);
    }
    // The first category's second page.
    QTest::mouseClick(f.Strip->CategoryLabels[1], Qt::LeftButton);
    f.Run(CommandId::NextPage);
    EXPECT_EQ(f.Label2->text(), QStringLiteral("2/2"));
    EXPECT_GE(f.BuiltPage()->Pictures.Live().size(), 3u);
    EXPECT_EQ(f.BuiltPage()->Tables.Live().size(), 1u);
    f.Run(CommandId::PreviousPage);

    EXPECT_TRUE(app.failures.empty());
    EXPECT_TRUE(app.notices.empty());
    EXPECT_TRUE(app.prompt.shown.empty()) << app.prompt.Texts().join('|').toStdString();
    // Every page left was written back: the same records (a saved page's
    // records move to the end of the file).
    EXPECT_EQ(SortedLines(ws.ReadBytes("TXT/layout.txt")), SortedLines(ordering));
    EXPECT_EQ(SortedLines(ws.ReadBytes("TXT/process.txt")), SortedLines(home));
}

} // namespace
} // namespace qv::testing
