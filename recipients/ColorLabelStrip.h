#pragma once

#include "platform/ui/WinTypes.h"

// The picture strip of the recipients' colour labels, one frame a label, as the recipient list and
// the recipient dialog show them.
constexpr UINT ColorLabelStripId = 307;
