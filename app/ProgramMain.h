#pragma once

class CKelvora;

// The program's run from its entry point: the web engine prepared, the Qt application made, the
// hooks to the windows of the other folders set, then the application object's start, loop and
// exit. Shared with test programs that run the program whole.
int RunProgram(CKelvora& app, int argc, char* argv[]);
