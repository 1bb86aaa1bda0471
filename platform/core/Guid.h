#pragma once

#include <QString>
#include <QtGlobal>

// A 128-bit identifier laid out in the four parts that its text form prints in order.
struct GUID
{
    quint32 Data1 = 0;
    quint16 Data2 = 0;
    quint16 Data3 = 0;
    quint8 Data4[8] = {};
};

bool IsNullGuid(const GUID& guid);

// Fills the GUID with a new random identifier; leaves it zeroed and returns false when none
// could be made.
bool CoCreateGuid(GUID& guid);

constexpr int GuidTextLength = 38;

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
QString FormatGuid(const GUID& guid);
// The same text as ASCII bytes, for callers that keep texts as UTF-8: an import makes one per
// recipient.
void FormatGuid(const GUID& guid, char (&text)[GuidTextLength]);
