#include "app/startup.h"

#include "adfilm/ui/Unit3.h"
#include "app/Unit10.h"
#include "app/Unit7.h"
#include "app/Unit9.h"
#include "commands/Unit2.h"
#include "commands/Unit5.h"
#include "commands/Unit6.h"
#include "commands/Unit8.h"

namespace qv {

CreatedDialogs CreateDialogs(TForm1& mainWindow) {
    EditorState& state = mainWindow.State();
    Prompt& prompt = mainWindow.prompt();
    CreatedDialogs out;
    AppDialogs& d = out.dialogs;
    d.form5 = new TForm5(state, prompt, &mainWindow);
    d.form3 = new TForm3(state.workspace, prompt, &mainWindow);
    d.form6 = new TForm6(&mainWindow);
    d.form2 = new TForm2(state, prompt, &mainWindow);
    d.form7 = new TForm7(state, &mainWindow);
    d.form8 = new TForm8(&mainWindow);
    d.form9 = new TForm9(&mainWindow);
    out.form10 = new TForm10(&mainWindow);
    mainWindow.AttachDialogs(d);
    return out;
}

} // namespace qv
