#pragma once

#include "platform/ui/WinTypes.h"

// Asks the main window to show the help topic of a dialog (its template id).
void PostHelpRequest(UINT topic);
