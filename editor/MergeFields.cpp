/*
 * Associates each Insert-menu merge command with two numbers and builds the span that places a
 * merge field in the document. FindMergeField looks up a command by exact match. MergeFieldSpan
 * writes a field code and its label as escaped text.
 */
#include "editor/MergeFields.h"

#include "editor/LayoutCommandIds.h"

namespace
{
// Listed in menu order rather than id order; each command appears once, and an id between the
// first and last without an entry has no field.
constexpr MergeField Fields[] = {
    {ID_MERGE_EMAIL, 110, 15001},          {ID_MERGE_TITLE, 120, 15002},
    {ID_MERGE_FIRST_NAME, 130, 15003},     {ID_MERGE_MIDDLE_NAME, 140, 15005},
    {ID_MERGE_LAST_NAME, 150, 15004},      {ID_MERGE_NAME_SUFFIX, 160, 15006},
    {ID_MERGE_COMPANY, 170, 15007},        {ID_MERGE_DEPARTMENT, 180, 15008},
    {ID_MERGE_BUSINESS_PHONE, 190, 15009}, {ID_MERGE_HOME_PHONE, 200, 15010},
    {ID_MERGE_MOBILE_PHONE, 210, 15011},   {ID_MERGE_FAX, 220, 15012},
    {ID_MERGE_ADDRESS, 230, 15013},        {ID_MERGE_CITY, 240, 15014},
    {ID_MERGE_STATE, 250, 15015},          {ID_MERGE_ZIP, 260, 15016},
    {ID_MERGE_COUNTRY, 270, 15017},        {ID_MERGE_URL, 280, 15018},
    {ID_MERGE_FIELD_1, 290, 15019},        {ID_MERGE_FIELD_2, 300, 15020},
    {ID_MERGE_FIELD_3, 310, 15021},        {ID_MERGE_FIELD_4, 320, 15022},
};
} // namespace

// Returns a pointer into the static table, valid for the program's run; null for any other
// command.
const MergeField* FindMergeField(UINT command)
{
    for (const MergeField& field : Fields)
    {
        if (field.command == command)
            return &field;
    }
    return nullptr;
}

// Example: code 15001 and label "A & B" give a span named "fc_15001" whose text is "A &amp; B".
QString MergeFieldSpan(int fieldCode, const QString& label)
{
    // A translated label may hold "<" or "&": it is text, never markup.
    return QStringLiteral("<span name=\"fc_%1\" atomicselection=\"true\">%2</span>")
        .arg(fieldCode)
        .arg(label.toHtmlEscaped());
}
