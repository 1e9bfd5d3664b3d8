// Records whose picture cannot be shown: the element (or background) stands
// as a placeholder, the operator is told why once the build is over, the
// record is written back as it was, and the picture is back at the next
// build once the file is. Also: one decode per picture and size in a build,
// and pages seen through the transparent parts of a picture.
#include "canvas/tests/canvas_fixture.h"

#include "canvas/page_io.h"
#include "canvas/picture_renderer.h"
#include "canvas/ta.h"
#include "canvas/tms.h"

#include <QCoreApplication>
#include <QPainter>

#include <fstream>

namespace qv::testing {
namespace {

enum class Damage { Missing, Empty, Truncated, Text, Unreadable };

struct ElementKind {
    const char* name;
    bool home;
    const char* picture;     // in TP
    std::string record;      // the only record of the file, as the writers write it
    QRect bounds;            // page coordinates; empty for a background
};

const ElementKind kElementKinds[] = {
    {"HomePicture", true, "a.png", "T000011234500000" "10  20  100 80  a.png", QRect(10, 81, 100, 80)},
    {"HomeBackground", true, "bg.jpg", "B0000100001000000000111122223333bg.jpg", QRect()},
    {"DishPicture", false, "11111.jpg", "002V00201001" "10  61  300 180 11111.jpgN", QRect(10, 122, 300, 180)},
    {"PlainPicture", false, "plain.png", "002V00201001" "400 39  320 200 plain.png", QRect(400, 100, 320, 200)},
    {"CommonPicture", false, "hsy.png", "002C00100000" "0   -61 40  40  hsy.png", QRect(0, 0, 40, 40)},
    {"OrderingBackground", false, "bg.png", "002B00201001" "0000111122223333bg.png", QRect()},
};

struct DamageCase {
    ElementKind kind;
    Damage damage;
    const char* message;  // after the file name
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.kind.name << "/" << c.message; }

std::vector<DamageCase> AllCases() {
    const std::pair<Damage, const char*> damages[] = {
        {Damage::Missing, "图片文件不存在!"},  {Damage::Empty, "无效图片!"},
        {Damage::Truncated, "图片格式错误!"}, {Damage::Text, "图片格式错误!"},
        {Damage::Unreadable, "图片文件不能读取!"},
    };
    std::vector<DamageCase> out;
    for (const ElementKind& k : kElementKinds)
        for (const auto& [d, m] : damages) out.push_back({k, d, m});
    return out;
}

std::string CaseName(const ::testing::TestParamInfo<DamageCase>& info) {
    static const char* names[] = {"Missing", "Empty", "Truncated", "Text", "Unreadable"};
    return std::string(info.param.kind.name) + names[static_cast<int>(info.param.damage)];
}

class UnshownPicture : public CanvasTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    void SetUp() override { WriteCatalogue({DishLine("11111", "01", "宫保鸡丁", "12.50", "份")}); }

    std::string TpFile() const { return std::string("TP/") + GetParam().kind.picture; }

    void Damage(::qv::testing::Damage d) {
        const std::filesystem::path file = Path(TpFile());
        const std::string good = Read(TpFile());
        std::filesystem::remove(file);
        switch (d) {
        case Damage::Missing: break;
        case Damage::Empty: Write(TpFile(), ""); break;
        case Damage::Truncated: Write(TpFile(), good.substr(0, 20)); break;
        case Damage::Text: Write(TpFile(), "not a picture at all\r\n"); break;
        case Damage::Unreadable:
            // A file that opens but cannot be read, whoever runs the test
            // (file modes do not stop root).
            std::filesystem::create_symlink("/proc/self/clear_refs", file);
            break;
        }
    }

    void Restore() {
        std::filesystem::remove(Path(TpFile()));
        WritePicture(TpFile(), 64, 48, Qt::red);
    }

    TMS& Build() {
        TMS& page = GetParam().kind.home ? HomePage() : OrderingPage(G("01热菜"));
        Rebuild(page);
        return page;
    }
    void Rebuild(TMS& page) {
        if (GetParam().kind.home) BuildHomeLevel(page);
        else BuildOrderingPage(page);
    }
    bool Save(TMS& page) { return GetParam().kind.home ? SaveHomeLevel(&page) : SaveOrderingPage(&page); }
    std::string RecordFile() const { return GetParam().kind.home ? "TXT/process.txt" : "TXT/layout.txt"; }

    // The colour the page shows where the record's picture goes: in the
    // middle, or near the top-left corner of the placeholder's box (clear
    // of its border and of the name).
    static QColor Middle(TMS& page, const QRect& bounds) {
        const QRect r = bounds.isEmpty() ? page.rect() : bounds;
        return page.grab(r).toImage().pixelColor(r.width() / 2, r.height() / 2);
    }
    static QColor InBox(TMS& page, const QRect& bounds) {
        const QRect r = bounds.isEmpty() ? page.rect() : bounds;
        const int inset = bounds.isEmpty() ? 2 : 7;
        return page.grab(r).toImage().pixelColor(inset, inset);
    }
    static bool IsRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }
};

TEST_P(UnshownPicture, StandsAsAPlaceholderKeepsItsRecordAndShowsAgainWhenTheFileIsBack) {
    const DamageCase& c = GetParam();
    WritePicture(TpFile(), 64, 48, Qt::red);
    const std::string records = Lines({c.kind.record});
    Write(RecordFile(), records);
    Damage(c.damage);

    TMS& page = Build();
    ASSERT_TRUE(page.Built);
    // Nothing is shown while the page is half made; the cause once it is.
    EXPECT_TRUE(prompt.Texts().isEmpty());
    QCoreApplication::processEvents();
    const std::string name = c.kind.picture;
    EXPECT_EQ(prompt.Texts(), QStringList{QString::fromStdString(name) + QString::fromUtf8(c.message)});

    const QColor placeholder(0xc0, 0xc0, 0xc0);
    if (c.kind.bounds.isEmpty()) {
        EXPECT_FALSE(page.Background->HasPicture());
        EXPECT_EQ(page.Background->PlaceholderName, QString::fromStdString(name));
        EXPECT_EQ(page.Frame.background, name);
    } else {
        ASSERT_EQ(page.Pictures.Live().size(), 1u);
        TA* e = page.Pictures.Live()[0];
        EXPECT_TRUE(e->ShowsPlaceholder());
        EXPECT_EQ(e->FileNamePart(), name);
        EXPECT_EQ(e->Bounds(), c.kind.bounds);
        e->show();  // the top level hides its common pictures
    }
    EXPECT_EQ(InBox(page, c.kind.bounds), placeholder);

    ASSERT_TRUE(Save(page));
    EXPECT_EQ(Read(RecordFile()), records);

    Restore();
    ClearPage(page);
    Rebuild(page);
    QCoreApplication::processEvents();
    EXPECT_EQ(prompt.Texts().size(), 1);  // nothing more to tell
    if (c.kind.bounds.isEmpty()) {
        EXPECT_TRUE(page.Background->HasPicture());
    } else {
        ASSERT_EQ(page.Pictures.Live().size(), 1u);
        EXPECT_FALSE(page.Pictures.Live()[0]->ShowsPlaceholder());
        page.Pictures.Live()[0]->show();
    }
    EXPECT_TRUE(IsRed(Middle(page, c.kind.bounds))) << Middle(page, c.kind.bounds).name().toStdString();
    ASSERT_TRUE(Save(page));
    EXPECT_EQ(Read(RecordFile()), records);
}

INSTANTIATE_TEST_SUITE_P(DamageByElement, UnshownPicture, ::testing::ValuesIn(AllCases()), CaseName);

class PlaceholderTest : public CanvasTest {
protected:
    void SetUp() override { WriteCatalogue({DishLine("11111", "01", "宫保鸡丁", "12.50", "份")}); }
};

// A placeholder is an element like any other: moved, sized, given a new
// picture and deleted, each written as the operator left it.
TEST_F(PlaceholderTest, IsEditedLikeAnyOtherElement) {
    Write("TXT/layout.txt", Lines({"002V00201001" "400 39  320 200 gone.png"}));
    TMS& page = OrderingPage(G("01热菜"));
    BuildOrderingPage(page);
    ASSERT_EQ(page.Pictures.Live().size(), 1u);
    TA* e = page.Pictures.Live()[0];
    ASSERT_TRUE(e->ShowsPlaceholder());

    e->SetBounds(50, 161, 330, 210);
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(Read("TXT/layout.txt"), Lines({"002V00201001" "50  100 330 210 gone.png"}));

    WritePicture("TP/new.png", 20, 10, Qt::blue);
    e->SetPicture(Path("TP/new.png"));
    EXPECT_FALSE(e->ShowsPlaceholder());
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(Read("TXT/layout.txt"), Lines({"002V00201001" "50  100 330 210 new.png"}));

    page.Pictures.Delete(e);
    ASSERT_TRUE(SaveOrderingPage(&page));
    EXPECT_EQ(Read("TXT/layout.txt"), "");
}

// Sixteen background records naming one picture, and picture records of
// one name and size, are decoded once each; the background is decoded at
// the size of the screen it is stretched over, not its own.
TEST_F(PlaceholderTest, EachPictureIsDecodedOncePerBuildAtTheSizeItIsDrawn) {
    WritePicture("TP/big.png", 2000, 1500, Qt::green);
    WritePicture("TP/a.png", 64, 48, Qt::red);
    std::string text;
    for (int i = 0; i < 16; ++i) text += "B0000100001000000000111122223333big.png\r\n";
    for (int i = 0; i < 3; ++i) text += "T000011234500000" "10  20  100 80  a.png\r\n";
    text += "T000011234500000" "10  20  200 80  a.png\r\n";  // another size
    Write("TXT/process.txt", text);
    TMS& page = HomePage();
    const int before = PictureDecodeCount();
    BuildHomeLevel(page);
    EXPECT_EQ(PictureDecodeCount() - before, 3);
    ASSERT_TRUE(page.Background->HasPicture());
    EXPECT_EQ(page.Background->Picture.PictureSize(), QSize(2000, 1500));
    const QSize screen = TMS::ScreenRect().size();
    EXPECT_EQ(page.Background->Picture.KeptBytes(), qsizetype(screen.width()) * screen.height() * 4);
    const auto pictures = page.Pictures.Live();
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(pictures[0]->grab().toImage(), pictures[2]->grab().toImage());
    // The same size shares one copy.
    EXPECT_EQ(page.Background->Picture.ScaleCount(), 0);
}

// A picture with transparent corners shows the page behind it: the
// background picture where there is one, the page's colour elsewhere.
TEST_F(PlaceholderTest, TransparentPartsShowThePage) {
    QImage round(64, 64, QImage::Format_ARGB32);
    round.fill(Qt::transparent);
    {
        QPainter p(&round);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::red);
        p.setPen(Qt::NoPen);
        p.drawEllipse(0, 0, 64, 64);
    }
    ASSERT_TRUE(round.save(QString::fromStdString(Path("TP/round.png").string())));
    WritePicture("TP/bg.png", 32, 24, Qt::blue);
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = page.Pictures.New();
    e->SetRecord(RecordOfKind("C"));
    e->SetPicture(Path("TP/round.png"));
    e->SetBounds(100, 161, 74, 74);  // the picture fills 5..69
    e->show();

    auto corner = [&] { return page.grab(e->geometry()).toImage().pixelColor(8, 8); };
    auto centre = [&] { return page.grab(e->geometry()).toImage().pixelColor(37, 37); };
    EXPECT_EQ(corner(), page.PageColour());
    EXPECT_EQ(centre(), QColor(Qt::red));
    page.SetBackgroundPicture(Path("TP/bg.png"));
    EXPECT_EQ(corner(), QColor(Qt::blue));
    EXPECT_EQ(centre(), QColor(Qt::red));
}

} // namespace
} // namespace qv::testing
