/*
 * Tells the operator where the preview can be reached, as text in the status strip and as QR codes
 * in a small tool window. Announcing gathers the machine's network addresses, turns them into
 * URLs, and hands the same list to the strip label and the window, which draws one code per URL.
 * Label and window are found again by object name among the children of the widgets passed in, so
 * no pointer is kept between calls. Withdrawing must therefore be given the same main window and
 * strip as announcing.
 */
#include "app/address_window.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QNetworkInterface>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

#include <qrencode.h>

#include <memory>

namespace qv {

namespace {
const char* const kWindowName = "AddressWindow";
const char* const kStripLabelName = "LabelAddress";
// Width of the blank border round a QR code, in modules; scanners need it to find the code's edge.
constexpr int kQuietModules = 4;
} // namespace

QStringList PreviewAddresses(const QList<QHostAddress>& addresses, quint16 port) {
    QStringList list;
    for (const QHostAddress& a : addresses) {
        // IPv6 and loopback entries are dropped: a loopback address would lead another device back
        // to itself.
        if (a.protocol() != QAbstractSocket::IPv4Protocol || a.isLoopback()) continue;
        QString url = QStringLiteral("http://%1:%2/").arg(a.toString()).arg(port);
        // An address reported by two interfaces is listed once, at its first place.
        if (!list.contains(url)) list.push_back(url);
    }
    return list;
}

QStringList LocalPreviewAddresses(quint16 port) {
    QList<QHostAddress> addresses;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        if (!i.flags().testFlag(QNetworkInterface::IsUp) || !i.flags().testFlag(QNetworkInterface::IsRunning))
            continue;
        for (const QNetworkAddressEntry& e : i.addressEntries()) addresses.push_back(e.ip());
    }
    return PreviewAddresses(addresses, port);
}

// Returns a null image when the text cannot be encoded or scale is below 1.
QImage QrCodeImage(const QByteArray& text, int scale) {
    // The deleter releases the code on every return path, the early one included.
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeData(int(text.size()), reinterpret_cast<const unsigned char*>(text.constData()), 0,
                          QR_ECLEVEL_M),
        &QRcode_free);
    if (!code || scale < 1) return {};
    const int modules = code->width;
    // The border counts on both sides: 25 modules at scale 5 give (25 + 8) * 5 = 165 pixels.
    const int side = (modules + 2 * kQuietModules) * scale;
    QImage img(side, side, QImage::Format_RGB32);
    // A new QImage holds undefined pixels; the fill supplies the border and the light modules, so
    // only dark ones are painted.
    img.fill(Qt::white);
    QPainter p(&img);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x)
            // Bit 0 of each byte is the module's colour (1: dark).
            if (code->data[y * modules + x] & 1)
                p.fillRect((x + kQuietModules) * scale, (y + kQuietModules) * scale, scale, scale, Qt::black);
    return img;
}

AddressWindow::AddressWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(kWindowName);
    // Closing destroys the window, so a later announcement finds none and builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("手机或点菜器上预览"));
    auto* layout = new QVBoxLayout(this);
    auto* hint = new QLabel(tr("同一网络中的手机或点菜器扫码或输入地址即可看到菜谱："), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    mCodes = new QWidget(this);
    new QGridLayout(mCodes);
    layout->addWidget(mCodes);
}

void AddressWindow::SetAddresses(const QStringList& addresses) {
    mAddresses = addresses;
    auto* grid = static_cast<QGridLayout*>(mCodes->layout());
    // Clears the codes of an earlier call. takeAt only detaches the layout item, so the widget and
    // the item are each deleted here.
    while (QLayoutItem* item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (addresses.isEmpty()) {
        grid->addWidget(new QLabel(tr("本机没有连接网络，只能在本机打开 http://localhost:6061/ ！"), mCodes), 0, 0);
        adjustSize();
        return;
    }
    int column = 0;
    for (const QString& address : addresses) {
        auto* code = new QLabel(mCodes);
        code->setObjectName("QrCode");
        code->setPixmap(QPixmap::fromImage(QrCodeImage(address.toUtf8(), 5)));
        code->setAlignment(Qt::AlignCenter);
        auto* text = new QLabel(address, mCodes);
        text->setObjectName("QrAddress");
        text->setAlignment(Qt::AlignCenter);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(code, 0, column);
        grid->addWidget(text, 1, column);
        ++column;
    }
    adjustSize();
}

namespace {

// Beside the main window where the screen has room, else in its bottom right
// corner above the status strip, so that the page's top and toolbar stay free.
QPoint AddressWindowPlace(const QWidget* mainWindow, const QSize& size) {
    const QRect frame = mainWindow->frameGeometry();
    const QScreen* screen = mainWindow->screen();
    const QRect free = screen ? screen->availableGeometry() : QRect();
    // With the frame's right edge at 1200, a width of 300 and a screen ending at 1919, 1508 fits
    // and the window goes to x = 1208. With the edge at 1700, 2008 does not fit and the corner
    // below is used.
    if (free.isValid() && frame.right() + 8 + size.width() <= free.right())
        return {frame.right() + 8, frame.top()};
    const QRect inner = mainWindow->geometry();
    return {inner.right() - size.width() - 16, inner.bottom() - size.height() - 40};
}

} // namespace

void AnnouncePreviewAddresses(QWidget* mainWindow, QFrame* statusStrip, const QRect& room, quint16 port) {
    QStringList addresses = LocalPreviewAddresses(port);
    auto* label = statusStrip->findChild<QLabel*>(kStripLabelName);
    if (!label) {
        label = new QLabel(statusStrip);
        label->setObjectName(kStripLabelName);
        label->setTextFormat(Qt::PlainText);
    }
    // Comes before the text is set, because the elision below measures against the label's width.
    label->setGeometry(room);
    QString all = addresses.isEmpty() ? QStringLiteral("http://localhost:%1/").arg(port) : addresses.join(' ');
    // The strip may cut the list short; the tooltip keeps it whole.
    label->setToolTip(AddressWindow::tr("预览地址：") + all);
    label->setText(label->fontMetrics().elidedText(all, Qt::ElideRight, label->width()));
    label->show();

    auto* window = mainWindow->findChild<AddressWindow*>(kWindowName);
    const bool fresh = !window;
    if (fresh) window = new AddressWindow(mainWindow);
    window->SetAddresses(addresses);
    // Placed only when new, so announcing again leaves the window where the operator moved it. The
    // addresses are set first because the size hint depends on the codes.
    if (fresh) window->move(AddressWindowPlace(mainWindow, window->sizeHint()));
    window->show();
    window->raise();
}

void WithdrawPreviewAddresses(QWidget* mainWindow, QFrame* statusStrip) {
    // The label is emptied but kept for the next announcement. Either lookup may find nothing, so
    // withdrawing without a prior announcement does no harm.
    if (auto* label = statusStrip->findChild<QLabel*>(kStripLabelName)) label->clear();
    if (auto* window = mainWindow->findChild<AddressWindow*>(kWindowName)) window->close();
}

} // namespace qv
