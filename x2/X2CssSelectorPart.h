#pragma once

#include <QString>

// One blank-separated part of a selector; any of the fields may be empty. Several classes of one
// part stand joined by ".".
struct CX2CssSelectorPart
{
    QString element;
    QString className;
    QString id;
};
