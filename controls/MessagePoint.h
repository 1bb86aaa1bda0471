#pragma once

#include "platform/ui/Point.h"
#include "platform/ui/WinTypes.h"

// The point, in client coordinates, that a mouse message carries in its lParam.
inline CPoint MessagePoint(LPARAM lParam)
{
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}
