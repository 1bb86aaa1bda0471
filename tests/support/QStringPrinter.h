#pragma once

#include <QString>

#include <ostream>

// Shows texts in failure messages as text instead of their UTF-16 units. Declared before the
// assertions that compare texts, so that GoogleTest finds it.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
