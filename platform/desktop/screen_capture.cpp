/*
 * Copies the primary screen's pixels into an image, or returns a null image when there is nothing
 * to grab.
 */
#include "platform/desktop/screen_capture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace qv {

QImage CaptureScreen() {
    // A plain QCoreApplication has no screens to ask for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return QImage();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return QImage();
    return screen->grabWindow(0).toImage();
}

} // namespace qv
