// The preview's addresses for phones and the device: the list, its QR codes,
// and what starting and stopping the server shows.
#include "app/address_window.h"
#include "app/tests/app_fixture.h"
#include "preview/preview_server.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace qv::testing {
namespace {

// One row of the table: `addresses` are parsed and passed in the order given, and `expected` holds
// the whole URLs in the order they must come out. The port in them has to be the 6061 that the
// test passes.
struct AddressCase {
    const char* name;
    std::vector<const char*> addresses;
    std::vector<const char*> expected;
};

// Found by googletest through the argument's namespace, so it has to stay beside AddressCase; a
// failure then prints the row's name and not the bytes of the struct.
void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }

class PreviewAddressList : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PreviewAddressList, EveryNonLoopbackIpv4AddressOnce) {
    QList<QHostAddress> in;
    for (const char* a : GetParam().addresses) in.push_back(QHostAddress(QString::fromLatin1(a)));
    QStringList expected;
    for (const char* e : GetParam().expected) expected.push_back(QString::fromLatin1(e));
    EXPECT_EQ(PreviewAddresses(in, 6061), expected);
}

// The lambda turns each row's name into the test's name, so names have to be unique and free of
// spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewAddressList,
    ::testing::Values(
        AddressCase{"loopback_only", {"127.0.0.1", "127.0.1.1", "::1"}, {}},
        AddressCase{"one_lan_address", {"127.0.0.1", "192.168.1.5"}, {"http://192.168.1.5:6061/"}},
        AddressCase{"several_in_order", {"10.0.0.2", "::1", "fe80::1", "192.168.1.5"},
                    {"http://10.0.0.2:6061/", "http://192.168.1.5:6061/"}},
        AddressCase{"repeated_once", {"192.168.1.5", "192.168.1.5"}, {"http://192.168.1.5:6061/"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Whether module (x, y) of a code drawn by QrCodeImage is dark.
bool Dark(const QImage& img, int scale, int x, int y) {
    // The 4 skips the quiet zone, and half of `scale` moves the sample to the middle of the
    // module. At scale 3, module (0, 0) covers pixels 12 to 14 and is read at 13.
    return qGray(img.pixel((x + 4) * scale + scale / 2, (y + 4) * scale + scale / 2)) < 128;
}

TEST(QrCode, ModulesWithFinderPatternsAndAQuietZone) {
    const int scale = 3;
    for (const char* text : {"http://192.168.1.5:6061/", "http://172.16.200.201:6061/ and a longer text"}) {
        SCOPED_TRACE(text);
        QImage img = QrCodeImage(QByteArray(text), scale);
        // These checks are fatal because the module count and the pixel positions below only make
        // sense for a square image whose side is a whole number of modules.
        ASSERT_FALSE(img.isNull());
        ASSERT_EQ(img.width(), img.height());
        ASSERT_EQ(img.width() % scale, 0);
        // Takes off four quiet modules on each side: an image 87 pixels wide at scale 3 has 29
        // modules, 21 of them the code.
        const int modules = img.width() / scale - 8;
        EXPECT_EQ((modules - 17) % 4, 0) << modules;  // 21, 25, 29, ... modules a side
        // The three finder patterns: dark ring, light ring, dark 3 x 3 centre,
        // light separator.
        for (auto [ox, oy] : {std::pair{0, 0}, std::pair{modules - 7, 0}, std::pair{0, modules - 7}}) {
            for (int i = 0; i < 7; ++i) {
                EXPECT_TRUE(Dark(img, scale, ox + i, oy));
                EXPECT_TRUE(Dark(img, scale, ox, oy + i));
            }
            EXPECT_FALSE(Dark(img, scale, ox + 1, oy + 1));
            EXPECT_TRUE(Dark(img, scale, ox + 3, oy + 3));
        }
        // Patterns fill modules 0 to 6, so (7, 7) is the corner of the light separator around the
        // top-left one.
        EXPECT_FALSE(Dark(img, scale, 7, 7));
        // The quiet zone is white all round.
        for (int p = 0; p < img.width(); p += scale) {
            EXPECT_EQ(img.pixel(p, 0), qRgb(255, 255, 255));
            EXPECT_EQ(img.pixel(img.width() - 1, p), qRgb(255, 255, 255));
        }
    }
    // The texts differ in their last digit only, so the drawing has to depend on the whole
    // address.
    EXPECT_NE(QrCodeImage("http://10.0.0.2:6061/", 2), QrCodeImage("http://10.0.0.3:6061/", 2));
}

class PreviewAddressWindow : public ::testing::Test {
protected:
    void SetUp() override { ws.Complete(); }
    AppWorkspace ws;
};

TEST_F(PreviewAddressWindow, StartingNamesTheAddressesAndStoppingWithdrawsThem) {
    const quint16 port = FreeTcpPort();
    ASSERT_NE(port, 0);
    AppUnderTest app(ws, port);
    TForm1& f = *app.form;
    EXPECT_EQ(f.findChild<AddressWindow*>(), nullptr);
    // The same command starts and stops the server: this run starts it, the second one below stops
    // it.
    f.Run(CommandId::Preview);
    ASSERT_TRUE(app.failures.empty());
    ASSERT_TRUE(f.Server() && f.Server()->IsRunning());

    // Asked of the machine the test runs on, so the expected list may be empty, and the checks
    // have to hold then too.
    const QStringList expected = LocalPreviewAddresses(port);
    auto* window = f.findChild<AddressWindow*>();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    // Never over the toolbar and the category strip.
    const QRect top(f.geometry().topLeft(), QSize(f.width(), 120));
    EXPECT_FALSE(window->geometry().intersects(top));
    EXPECT_EQ(window->Addresses(), expected);
    QStringList shown;
    for (QLabel* l : window->findChildren<QLabel*>("QrAddress")) shown.push_back(l->text());
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(window->findChildren<QLabel*>("QrCode").size(), expected.size());
    auto* strip = f.Panel2->findChild<QLabel*>("LabelAddress");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isVisible());
    for (const QString& a : expected) EXPECT_TRUE(strip->toolTip().contains(a)) << a.toStdString();
    // With no address to list, the loop above checks nothing; the tooltip has to name localhost
    // and the port instead.
    if (expected.isEmpty()) {
        EXPECT_TRUE(strip->toolTip().contains(QStringLiteral("localhost:%1").arg(port)));
    }

    f.Run(CommandId::Preview);
    EXPECT_FALSE(f.Server()->IsRunning());
    // No event loop runs here, so a window given to deleteLater() would still be found as a child
    // until its deferred delete is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(f.findChild<AddressWindow*>(), nullptr);
    EXPECT_TRUE(strip->text().isEmpty());
}

} // namespace
} // namespace qv::testing
