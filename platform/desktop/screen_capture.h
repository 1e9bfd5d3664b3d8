#pragma once

#include <QImage>

namespace qv {

// The whole primary screen at its full size in pixels; a null image when
// there is no screen or it cannot be read.
QImage CaptureScreen();

} // namespace qv
