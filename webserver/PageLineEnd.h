#pragma once

#include <QString>

// The line end of the pages, style sheets and scripts that the page writers put out.
inline const QString PageLineEnd = QStringLiteral("\r\n");
