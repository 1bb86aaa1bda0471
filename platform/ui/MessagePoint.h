#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/WinTypes.h"

// The point a mouse message carries packed in its lParam: in client coordinates for a button or a
// move, in screen coordinates for a context menu.
inline CPoint MessagePoint(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
