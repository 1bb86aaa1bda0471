/*
 * Answers a browser's context-menu request for its host window: with no event there is no menu,
 * with Shift and Ctrl held the browser shows its own, and otherwise a popup from the window's menu
 * resource runs.
 */
#include "platform/ui/BrowserContextMenu.h"

#include "platform/ui/HtmlEventObj.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/Menu.h"

LRESULT ShowBrowserContextMenu(const CIEBrowser& browser, CWnd& host, UINT menuId, int popup)
{
    const std::unique_ptr<CHtmlEventObj> event = browser.GetEvent();
    if (!event)
        return 0;
    if (event->WantsBrowserMenu())
        return 1;
    CMenu menu;
    CMenu* shown = menu.LoadMenu(menuId) ? menu.GetSubMenu(popup) : nullptr;
    if (!shown)
        return 0;
    // TPM_RETURNCMD makes the call return the chosen id instead of sending it, so the post below
    // delivers it once the menu has closed.
    const UINT command = shown->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
                                               event->GetScreenX(), event->GetScreenY(), &host);
    host.PostMessage(WM_COMMAND, command);
    return 0;
}
