#pragma once

#include <QString>

#include <vector>

namespace ndb
{
class CNdbUser;
}

// One column of every export and import of recipients.
struct RecipientField
{
    QString name;
    int code = 0;
};

// The text fields come first: the e-mail address (110), then every tenth code up to 320.
constexpr int RecipientTextFieldCount = 22;

// The 24 recipient fields that leave and enter the program as columns, e-mail first and
// "Enabled" last; built from the string table once, on the first call.
const std::vector<RecipientField>& GetRecipientFields();
// The fields named in each of the program's languages as its resources give them now: the
// current language module's names, then the built-in English ones. A file this program wrote
// in either language has these titles.
std::vector<RecipientField> ReadRecipientFieldsInEveryLanguage();
// False, name untouched, for a code outside the table (100, 600, 800 among them).
bool GetRecipientFieldName(int code, QString& name);

// Whether the field is a yes/no flag: HTML mail, blocked, enabled.
bool IsRecipientFlagField(int code);

// The text of a field as a copy writes it: a flag as the words "yes" or "no" of the string table
// (an absent flag reads as its default), any other field as its text.
QString GetRecipientFieldText(const ndb::CNdbUser& user, int code);
