#include "app/Kelvora.h"
#include "app/ProgramMain.h"

// The one application object, made before the program's entry point runs.
CKelvora theApp;

int main(int argc, char* argv[])
{
    return RunProgram(theApp, argc, argv);
}
