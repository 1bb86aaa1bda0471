#pragma once

#include "ndb/NdbStyle.h"

// A length declaration of an element's inline style and the style record's field that holds it.
struct StyleLength
{
    const char* name;
    int field;
};

// The four paddings, in the order they are read and written.
inline constexpr StyleLength Paddings[] = {{"padding-top", ndb::StylePaddingTop},
                                           {"padding-bottom", ndb::StylePaddingBottom},
                                           {"padding-left", ndb::StylePaddingLeft},
                                           {"padding-right", ndb::StylePaddingRight}};
