// The main window, the help window and the About box host a web engine, which needs its
// application set up as the program sets it up.
#include "WebEngineTestMain.h"
#include "platform/ui/WebEngineSetup.h"

int main(int argc, char** argv)
{
    PrepareWebEngine();
    return RunWebEngineTests(argc, argv);
}
