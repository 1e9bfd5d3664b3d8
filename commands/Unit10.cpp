/*
 * Builds an empty dialog with only a name, title and starting size.
 */
#include "commands/Unit10.h"

namespace qv {

TForm10::TForm10(QWidget* parent) : QDialog(parent) {
    setObjectName("Form10");
    setWindowTitle(QStringLiteral("Form10"));
    resize(870, 600);
}

} // namespace qv
