#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

class QFrame;
class QLabel;

namespace qv {

// The addresses a phone or the menu device on the same network opens the
// preview at: "http://<address>:<port>/" for every IPv4 address that is not
// a loopback address, in the order given.
QStringList PreviewAddresses(const QList<QHostAddress>& addresses, quint16 port);
// The same for this machine's network interfaces that are up.
QStringList LocalPreviewAddresses(quint16 port);

// A QR code of `text` (byte mode, medium error correction), black modules on
// white, `scale` pixels a module with a quiet zone of four modules around.
// A null image when the text cannot be encoded.
QImage QrCodeImage(const QByteArray& text, int scale);

// A small window that shows the preview's addresses, each with its QR code,
// until it is closed.
class AddressWindow : public QWidget {
    Q_OBJECT

public:
    explicit AddressWindow(QWidget* parent = nullptr);
    void SetAddresses(const QStringList& addresses);
    const QStringList& Addresses() const { return mAddresses; }

private:
    QStringList mAddresses;
    QWidget* mCodes;
};

// When the preview server has started: names the addresses in the status
// strip, within `room` (cut short with "…" where they do not fit; the tool tip
// has them all), and shows them in the address window (one per main window).
// When it has stopped: the status strip line goes and the window closes.
void AnnouncePreviewAddresses(QWidget* mainWindow, QFrame* statusStrip, const QRect& room, quint16 port);
void WithdrawPreviewAddresses(QWidget* mainWindow, QFrame* statusStrip);

} // namespace qv
