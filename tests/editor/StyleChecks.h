#pragma once

#include "editor/ElementChanges.h"
#include "ndb/NdbColor.h"
#include "ndb/NdbStyle.h"

#include <QString>

// A field of a style record as text: a length in CSS, a colour in its stored form, a code as its
// number; "-" when absent.
inline QString FieldText(const ndb::CNdbStyle& style, int id)
{
    ndb::CNdbFieldValue value;
    if (!style.GetField(id, value))
        return QStringLiteral("-");
    if (value.GetType() == ndb::NdbValueLength)
        return value.FormatLength();
    if (value.GetColor())
        return value.GetColor()->ToText();
    return QString::number(value.GetInt());
}

// The last value the changes give a declaration, attribute or pair; "unset" for none.
inline QString LastChange(const ElementChanges& changes, ElementChange::Kind kind, const QString& name)
{
    QString value = QStringLiteral("unset");
    for (const ElementChange& change : changes)
    {
        if (change.kind == kind && change.name == name)
            value = change.value;
    }
    return value;
}
