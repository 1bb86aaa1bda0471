#pragma once

#include "ndb/NdbText.h"

#include <QVarLengthArray>

class CPSArchive;

namespace ndb
{
class CNdbFieldValue;

// The fields of a record as a load reads them, packed into one run of bytes: the count, then
// for each field its id, its type code and its payload. A million recipients read as field
// objects would cost twice the file; packed, a recipient costs about what the file gives it.
//
// Numbers are unsigned LEB128 (an id or a type code below 128 takes one byte), texts are their
// length and their UTF-8, a time is its stored form, a colour its kind, its four bytes and its
// key. Payloads by type:
//
//     text      length, bytes          time    year, packed month to second
//     length    bits, unit             colour  kind, bytes, key length, key
//     any other one number (a flag, an int, a float's bits, a code; 0 for an unknown type)
//
// Only the loader packs; a record that is changed unpacks its fields first (see CNdbFieldMap).
class CNdbPackedFields
{
public:
    // Short records are packed on the stack.
    using Bytes = QVarLengthArray<char, 512>;

    // Reads "count, then id and value of each field" from the archive and packs it into out.
    // True when the ids ascend strictly, as a saved record lists them.
    static bool ReadRecord(CPSArchive& archive, Bytes& out);
    // Reads one value (type code and payload) from the archive and packs it into out.
    static void ReadValue(CPSArchive& archive, Bytes& out);

    // The field count at the start of a packed record, and where its first field begins.
    static qint32 Count(QByteArrayView packed, qint32& firstField);
    // The id of the field at, and where its value begins.
    static int FieldId(QByteArrayView packed, qint32 at, qint32& valueAt);
    // The value at; its text shares the packed bytes. Returns where the next field begins.
    static qint32 Value(const CNdbText& packed, qint32 at, CNdbFieldValue& value);
    // Where the field after the value at begins.
    static qint32 SkipValue(QByteArrayView packed, qint32 at);
    // Writes the value at as CNdbFieldValue::Write would write it, straight from the packed
    // bytes; returns where the next field begins.
    static qint32 WriteValue(CPSArchive& archive, const CNdbText& packed, qint32 at);
};
} // namespace ndb
