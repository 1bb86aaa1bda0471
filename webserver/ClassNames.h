#pragma once

// The class list of an element is read as the style rules read it.
#include "x2/CssRuleMatch.h"

#include <QString>

// The classes by which the edit page outlines the tables and boxes that the layout editor made.
inline const QString TableGuideClass = QStringLiteral("sys_table");
inline const QString BoxGuideClass = QStringLiteral("sys_div");
