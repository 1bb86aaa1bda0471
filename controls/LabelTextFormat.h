#pragma once

#include "platform/ui/WinConstants.h"

// How the self-drawn controls write a label: on one line, an "&" as itself, cut with an ellipsis
// where it does not fit. Single line it must be: the layer shortens with an ellipsis only a text it
// draws on one line.
constexpr UINT LabelTextFormat = DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
