#pragma once

#include <QCoreApplication>

namespace qv::commands {

// The translation context of the commands' own texts: Texts::tr("...").
struct Texts {
    Q_DECLARE_TR_FUNCTIONS(qv::commands)
};

} // namespace qv::commands
