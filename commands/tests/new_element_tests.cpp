// A new element (added, pasted or dropped) on a page that already has
// elements where it lands: it is selected at once, and where it stands and
// what it lies above or below right after it came is what the page shows
// once saved and built again. A saved page is stacked as its records lie.
#include "commands/tests/command_fixture.h"

#include "canvas/page_io.h"
#include "canvas/ta.h"
#include "canvas/tb.h"
#include "canvas/tms.h"
#include "catalogue/QVMem.h"
#include "records/record_grammar.h"

#include <QLabel>

#include <algorithm>
#include <functional>
#include <ostream>

namespace qv::commands::testing {
namespace {

using records::Bounds;

// Category 01, page 1: a dish picture, a picture right above the device's
// top edge (Y -10) and a table over both, written after them.
const std::vector<std::string> kOrderingRecords = {
    records::OrderingPictureRecord("V", "01", 1, {0, 71, 300, 180}, "01001.png", false),
    records::OrderingPictureRecord("V", "01", 1, {600, 51, 300, 180}, "hsy.png", false),
    records::OrderingTableRecord("01", 1, {0, 71, 700, 450}, "0100101002"),
};

// The root level: a picture on the device's top edge, one above it.
const std::vector<std::string> kHomeRecords = {
    records::HomeElementRecord("T", "00001", "30000", "00000", {0, 61, 200, 200}, "syj.png"),
    records::HomeElementRecord("T", "00001", "40000", "00000", {600, 51, 100, 100}, "hsy.png"),
};

// An element as the page shows it: what it is and where.
struct Shown {
    std::string what;
    QRect bounds;
    friend bool operator==(const Shown&, const Shown&) = default;
    friend std::ostream& operator<<(std::ostream& os, const Shown& s) {
        return os << s.what << " (" << s.bounds.x() << ", " << s.bounds.y() << ", " << s.bounds.width() << " x "
                  << s.bounds.height() << ")";
    }
};

// The page's visible elements from the bottom of the stacking to its top.
std::vector<Shown> Stacking(const TMS& page) {
    std::vector<Shown> out;
    for (QObject* child : page.children()) {
        if (auto* a = qobject_cast<TA*>(child); a && a->Removed == 0 && a->isVisible())
            out.push_back({a->Record().kind + ":" + a->FileNamePart(), a->Bounds()});
        else if (auto* b = qobject_cast<TB*>(child); b && b->Removed == 0 && b->isVisible())
            out.push_back({"G:" + catalogue::JoinDishIds(b->Record().dishIds), b->Bounds()});
    }
    return out;
}

class NewElementTest : public CommandTest {
public:
    using CommandTest::Path;
    using CommandTest::state;

    NewElementTest() {
        MakePicture("TP/01001.png");
        MakePicture("TP/01002.png", 50, 50, Qt::green);
        MakePicture("TP/plain.png", 40, 40, Qt::yellow);
        pageControl->show();
    }

    TMS* Page(bool home) {
        if (home) {
            WriteLines("TXT/process.txt", kHomeRecords);
            return EnterHome();
        }
        WriteLines("TXT/layout.txt", kOrderingRecords);
        return EnterOrdering(0);
    }

    void Add(CommandContext& ctx, const std::string& picture, const std::string& code) {
        const auto use = code == "0" ? PictureChoice::Use::Plain : PictureChoice::Use::Dish;
        ASSERT_TRUE(AddImage(ctx, PictureChoice{.use = use, .path = Path("TP/" + picture).string(), .code = code}));
    }

    void Paste(CommandContext& ctx, CanvasElement* e) {
        ASSERT_NE(e, nullptr);
        e->Select();
        ASSERT_TRUE(CanCopy(ctx));
        CopyCommand(ctx, clipboard);
        ASSERT_TRUE(PasteCommand(ctx, clipboard));
    }

    void Drop(CommandContext& ctx, const char* name, QPoint at) {
        const std::string file = std::string("photos/") + name;
        MakePicture(file, 64, 48, Qt::magenta);
        ASSERT_EQ(DropPictureFiles(ctx, {QPath(file)}, at), 1);
    }

    TA* Named(TMS* page, const std::string& name) {
        for (TA* e : page->Pictures.Live())
            if (e->FileNamePart() == name) return e;
        return nullptr;
    }

    ElementClipboard clipboard;
};

struct NewCase {
    const char* name;
    bool home;
    bool table;  // the new element is a table
    std::function<void(NewElementTest&, TMS*, CommandContext&)> make;
};

void PrintTo(const NewCase& c, std::ostream* os) { *os << c.name; }

class NewElementCase : public NewElementTest, public ::testing::WithParamInterface<NewCase> {};

TEST_P(NewElementCase, IsSelectedAndStaysWhereItCameAfterSaveAndBuild) {
    const NewCase& c = GetParam();
    TMS* page = Page(c.home);
    CommandContext ctx = Ctx(page);
    c.make(*this, page, ctx);
    ASSERT_TRUE(host.failures.empty());
    ASSERT_TRUE(prompt.shown.empty() || c.home) << Texts(prompt).front();

    CanvasElement* made = c.table ? static_cast<CanvasElement*>(state.SelectedTable)
                                  : static_cast<CanvasElement*>(state.SelectedPicture);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(state.SelectedKind, c.table ? SelectionKind::Table : SelectionKind::Picture);
    EXPECT_EQ(made->window()->focusWidget(), made) << "the new element's handles are not shown";
    EXPECT_TRUE(host.IsControlEnabled(c.table ? CanvasControl::DeleteTable : CanvasControl::DeletePicture));

    const std::vector<Shown> added = Stacking(*page);
    ASSERT_TRUE(c.home ? SaveHomeLevel(page) : SaveOrderingPage(page));
    EXPECT_EQ(Stacking(*page), added) << "saved";
    ClearPage(*page);
    if (c.home) BuildHomeLevel(*page);
    else BuildOrderingPage(*page);
    EXPECT_EQ(Stacking(*page), added) << "built again";
    EXPECT_TRUE(host.failures.empty());
}

const NewCase kCases[] = {
    {"OrderingPlainPicture", false, false,
     [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Add(ctx, "plain.png", "0"); }},
    {"OrderingDishPicture", false, false,
     [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Add(ctx, "01002.png", "01002"); }},
    {"OrderingDishList", false, true,
     [](NewElementTest&, TMS*, CommandContext& ctx) { ASSERT_TRUE(AddTable(ctx, {"01003", "01004"}, 2, 1, 0)); }},
    {"OrderingPastedPictureOntoTheTopEdge", false, false,
     [](NewElementTest& t, TMS* page, CommandContext& ctx) { t.Paste(ctx, t.Named(page, "hsy.png")); }},
    {"OrderingPastedDishPicture", false, false,
     [](NewElementTest& t, TMS* page, CommandContext& ctx) { t.Paste(ctx, t.Named(page, "01001.png")); }},
    {"OrderingPastedDishList", false, true,
     [](NewElementTest& t, TMS* page, CommandContext& ctx) { t.Paste(ctx, page->Tables.Live().at(0)); }},
    {"OrderingDroppedPictureOnTheTopEdge", false, false,
     [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Drop(ctx, "drop.png", QPoint(0, TMS::kBand)); }},
    {"OrderingDroppedDishPicture", false, false,
     [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Drop(ctx, "01005.png", QPoint(20, TMS::kBand)); }},
    {"HomePicture", true, false, [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Add(ctx, "plain.png", "0"); }},
    {"HomeAdministratorEntry", true, false,
     [](NewElementTest&, TMS*, CommandContext& ctx) { AddAdminCommand(ctx); }},
    {"HomePastedPictureOntoTheTopEdge", true, false,
     [](NewElementTest& t, TMS* page, CommandContext& ctx) { t.Paste(ctx, t.Named(page, "hsy.png")); }},
    {"HomeDroppedPictureOnTheTopEdge", true, false,
     [](NewElementTest& t, TMS*, CommandContext& ctx) { t.Drop(ctx, "drop.png", QPoint(0, TMS::kBand)); }},
};

INSTANTIATE_TEST_SUITE_P(Everywhere, NewElementCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NewCase>& info) { return std::string(info.param.name); });

TEST_F(NewElementTest, AnAddedPictureLiesAboveThePagesPicturesAndBelowItsTables) {
    TMS* page = Page(false);
    CommandContext ctx = Ctx(page);
    Add(ctx, "plain.png", "0");
    const std::vector<Shown> shown = Stacking(*page);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[2].what, "V:plain.png");
    EXPECT_EQ(shown[3].what, "G:0100101002");
    // Right under the device's top edge, as near to it as its record keeps.
    EXPECT_EQ(shown[2].bounds, QRect(0, TMS::kBand + 1, 300, 180));
}

TEST_F(NewElementTest, APageIsBuiltInRecordOrderAndStackedAsWrittenOnceSaved) {
    // A table recorded before a picture it lies under, as another program
    // may have written them.
    WriteLines("TXT/layout.txt", {kOrderingRecords[2], kOrderingRecords[0]});
    TMS* page = EnterOrdering(0);
    std::vector<Shown> shown = Stacking(*page);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].what, "V:01001.png") << "the later record lies on top";
    ASSERT_TRUE(SaveOrderingPage(page));
    // The writer puts the page's tables after its pictures.
    std::reverse(shown.begin(), shown.end());
    EXPECT_EQ(Stacking(*page), shown);
    ClearPage(*page);
    BuildOrderingPage(*page);
    EXPECT_EQ(Stacking(*page), shown);
}

TEST_F(NewElementTest, ElementsLieBeneathTheEditorsOwnWidgetsOnThePage) {
    TMS* page = Page(false);
    ClearPage(*page);
    // As the category strip, which is on the page before it is built.
    auto* strip = new QLabel(page);
    strip->setGeometry(0, 0, 60, 60);
    strip->show();
    BuildOrderingPage(*page);
    const auto stripOnTop = [&] {
        const QObjectList children = page->children();
        const qsizetype at = children.indexOf(strip);
        return std::none_of(children.begin() + at, children.end(),
                            [](QObject* c) { return qobject_cast<CanvasElement*>(c) != nullptr; }) &&
               children.indexOf(page->Background) < children.indexOf(page->Pictures.Live().at(0));
    };
    EXPECT_TRUE(stripOnTop()) << "built";
    CommandContext ctx = Ctx(page);
    Add(ctx, "plain.png", "0");
    EXPECT_TRUE(stripOnTop()) << "added";
    ASSERT_TRUE(SaveOrderingPage(page));
    EXPECT_TRUE(stripOnTop()) << "saved";
}

} // namespace
} // namespace qv::commands::testing
