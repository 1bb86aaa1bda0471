#pragma once

#include "platform/ui/WinTypes.h"

class CIEBrowser;
class CWnd;

// The answer of a window that hosts a browser to UM_BROWSER_CONTEXT_MENU: the browser's own menu
// when Shift and Ctrl are held (the answer 1 lets it show), else the popup at that position of the
// window's menu resource, whose chosen command is posted to the window.
LRESULT ShowBrowserContextMenu(const CIEBrowser& browser, CWnd& host, UINT menuId, int popup);
