#pragma once

#include <QString>

// One declaration of a rule. A property outside the table has id 0 and is told apart from the
// others by its name, so that it can be written back where it stood. Its value never holds the
// "!important" that the flag stands for.
struct CX2CssDeclaration
{
    int id{0};
    QString value;
    QString name;
    bool important{false};
};
