#pragma once

#include "app/Unit1.h"

namespace qv {

class TForm10;

// The dialogs of the program, created hidden after the main window in the
// start-up order: TForm5, TForm3, TForm6, TForm2, TForm7, TForm8, TForm9,
// TForm10. They belong to the main window and live as long as it does.
struct CreatedDialogs {
    AppDialogs dialogs;
    TForm10* form10 = nullptr;
};
CreatedDialogs CreateDialogs(TForm1& mainWindow);

} // namespace qv
