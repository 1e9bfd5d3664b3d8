#pragma once

#include <QCoreApplication>

namespace qv {

// The translation context of the canvas's own texts: CanvasTexts::tr("...").
struct CanvasTexts {
    Q_DECLARE_TR_FUNCTIONS(qv::canvas)
};

} // namespace qv
