#pragma once

#include <QCoreApplication>

namespace qv {

// The translation context of the desktop services' own texts:
// DesktopTexts::tr("...").
struct DesktopTexts {
    Q_DECLARE_TR_FUNCTIONS(qv::desktop)
};

} // namespace qv
