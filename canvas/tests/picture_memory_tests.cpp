// Light pages: a picture element keeps only its picture at the size it is
// shown, decoded at that size, after building, after a resize and after a
// sizing drag (which scales the full picture while it lasts).
#include "canvas/tests/canvas_fixture.h"

#include "canvas/page_io.h"
#include "canvas/picture_renderer.h"
#include "canvas/ta.h"
#include "canvas/tms.h"
#include "records/record_grammar.h"

#include <QApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>

namespace qv::testing {
namespace {

struct LightCase {
    const char* name;
    const char* file;  // the format follows the extension
    bool built;        // through the page builder, else as the add command loads it
    QRect bounds;      // page coordinates
    QSize resized;     // a later size (hot key or command)
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class LightPicture : public CanvasTest, public ::testing::WithParamInterface<LightCase> {
protected:
    void SetUp() override { WriteCatalogue({DishLine("11111", "01", "宫保鸡丁", "12.50", "份")}); }

    // A photo-like 1024 x 768 picture: gradients, noise and a shape, so that
    // scaling has detail to lose.
    void WritePhoto(std::string_view relative) const {
        QImage image(1024, 768, QImage::Format_RGB32);
        QRandomGenerator rng(7);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int n = static_cast<int>(rng.bounded(40));
                line[x] = qRgb((x / 4 + n) & 255, (y / 3 + n) & 255, ((x + y) / 8 + n) & 255);
            }
        }
        QPainter p(&image);
        p.setBrush(QColor(200, 80, 40));
        p.drawEllipse(200, 150, 500, 400);
        p.end();
        ASSERT_TRUE(image.save(QString::fromStdString(Path(relative).string())));
    }

    TA* Make(TMS& page, const LightCase& c) {
        if (c.built) {
            Write("TXT/layout.txt",
                  Lines({records::OrderingPictureRecord("V", "01", 1, {c.bounds.x(), c.bounds.y() - 61,
                                                                       c.bounds.width(), c.bounds.height()},
                                                        c.file, false)}));
            BuildOrderingPage(page);
            return page.Pictures.Live().at(0);
        }
        TA* e = page.Pictures.New();
        e->SetRecord(RecordOfKind("V"));
        e->SetPicture(Path(std::string("TP/") + c.file));
        e->SetBounds(c.bounds);
        e->show();
        return e;
    }

    // The file decoded at the fitted rectangle's size by the image reader,
    // or, while a sizing drag holds it (`fromFull`), the whole decoded file
    // scaled smoothly to that size.
    static QImage Expected(const std::filesystem::path& file, const TA& e, bool fromFull = false) {
        QImageReader reader(QString::fromStdString(file.string()));
        reader.setAutoTransform(false);
        const QRect fitted = PictureRenderer::FittedRect(reader.size(), e.PictureRect());
        if (fromFull) {
            const QImage full = reader.read().convertToFormat(QImage::Format_RGB32);
            return full.scaled(fitted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        reader.setScaledSize(fitted.size());
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }

    static QImage Shown(TA& e) {
        const QRect fitted = e.Imager.FittedRect(e.PictureRect());
        return e.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(fitted);
    }

    // At most the shown copy: 4 bytes a pixel of the fitted rectangle.
    static qsizetype ShownBytes(const TA& e) {
        const QRect fitted = e.Imager.FittedRect(e.PictureRect());
        return qsizetype(fitted.width()) * fitted.height() * 4;
    }
};

TEST_P(LightPicture, KeepsOnlyTheShownSizeAndPaintsTheSamePixels) {
    const LightCase c = GetParam();
    WritePhoto(std::string("TP/") + c.file);
    const std::filesystem::path file = Path(std::string("TP/") + c.file);
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Make(page, c);
    ASSERT_NE(e, nullptr);

    EXPECT_EQ(Shown(*e), Expected(file, *e));
    EXPECT_EQ(e->Imager.PictureSize(), QSize(1024, 768));
    EXPECT_LE(e->Imager.KeptBytes(), ShownBytes(*e));

    // A later size reads the file again and scales from the full picture.
    e->SetBounds(QRect(e->pos(), c.resized));
    EXPECT_EQ(Shown(*e), Expected(file, *e));
    EXPECT_LE(e->Imager.KeptBytes(), ShownBytes(*e));
}

INSTANTIATE_TEST_SUITE_P(Roads, LightPicture, ::testing::Values(
    LightCase{"BuiltJpeg", "10001.jpg", true, QRect(10, 71, 300, 180), QSize(520, 400)},
    LightCase{"BuiltPng", "10002.png", true, QRect(10, 71, 300, 180), QSize(301, 181)},
    LightCase{"AddedJpeg", "10003.jpg", false, QRect(10, 71, 300, 180), QSize(700, 500)},
    LightCase{"AddedPngShrunk", "10004.png", false, QRect(10, 71, 600, 500), QSize(300, 180)}),
    [](const auto& info) { return std::string(info.param.name); });

// A sizing drag keeps the full picture while it lasts (so that its steps do
// not decode the file each time) and lets it go when the button comes up.
TEST_F(LightPicture, SizingDragHoldsTheFullPictureUntilItEnds) {
    WritePhoto("TP/10005.jpg");
    TMS& page = OrderingPage(G("01热菜"));
    TA* e = Make(page, {"", "10005.jpg", false, QRect(100, 161, 300, 180), {}});
    e->grab();
    auto send = [&](QEvent::Type type, QPoint pagePoint) {
        const QPoint local = pagePoint - e->pos();
        QMouseEvent ev(type, QPointF(local), QPointF(e->mapToGlobal(local)), Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e, &ev);
    };
    send(QEvent::MouseButtonPress, {398, 339});  // bottom-right handle
    send(QEvent::MouseMove, {450, 380});
    e->grab();
    EXPECT_GT(e->Imager.KeptBytes(), 1024 * 768 * 4 - 1);
    send(QEvent::MouseMove, {470, 400});
    EXPECT_EQ(Shown(*e), Expected(Path("TP/10005.jpg"), *e, true));
    send(QEvent::MouseButtonRelease, {470, 400});
    EXPECT_LE(e->Imager.KeptBytes(), ShownBytes(*e));
    EXPECT_EQ(Shown(*e), Expected(Path("TP/10005.jpg"), *e));
}

} // namespace
} // namespace qv::testing
