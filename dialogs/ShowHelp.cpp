/*
 * Posts help requests to the main window, if there is one.
 */
#include "dialogs/ShowHelp.h"

#include "controls/CommandIds.h"
#include "platform/ui/Wnd.h"

void PostHelpRequest(UINT topic)
{
    if (CWnd* main = AfxGetMainWnd())
        main->PostMessage(UM_SHOW_HELP, topic, 0);
}
