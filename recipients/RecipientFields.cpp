/*
 * Builds the recipient column table from numbered strings and gives a record's field as a copy
 * writes it. Text field i pairs string FirstNameId + i with code UserEmail + 10·i, so i = 3 gives
 * UserEmail + 30; the two flags take the strings at +22 and +23.
 */
#include "recipients/RecipientFields.h"

#include "ndb/NdbUser.h"
#include "platform/core/AppStrings.h"

namespace
{
constexpr quint32 FirstNameId = 12800;
constexpr quint32 YesWordId = 14501;
constexpr quint32 NoWordId = 14503;

// Takes the loader as a parameter so the current-language and English lists line up entry by
// entry.
std::vector<RecipientField> BuildFields(QString (*load)(quint32))
{
    std::vector<RecipientField> fields;
    for (int i = 0; i < RecipientTextFieldCount; ++i)
        fields.push_back({load(FirstNameId + quint32(i)), ndb::UserEmail + 10 * i});
    fields.push_back({load(FirstNameId + 22), ndb::UserHtmlMail});
    fields.push_back({load(FirstNameId + 23), ndb::UserEnabled});
    return fields;
}

// An absent flag means what the record model says it means.
bool FlagDefault(int code)
{
    // An absent enabled or HTML-mail flag reads as yes, an absent blocked flag as no.
    return code != ndb::UserBlocked;
}
} // namespace

bool IsRecipientFlagField(int code)
{
    return code == ndb::UserHtmlMail || code == ndb::UserBlocked || code == ndb::UserEnabled;
}

const std::vector<RecipientField>& GetRecipientFields()
{
    static const std::vector<RecipientField> fields = BuildFields(LoadAppString);
    return fields;
}

std::vector<RecipientField> ReadRecipientFieldsInEveryLanguage()
{
    std::vector<RecipientField> fields = BuildFields(LoadAppString);
    const std::vector<RecipientField> english = BuildFields(LoadBuiltInString);
    // Each code appears twice, current language first, so a title written in either language
    // matches.
    fields.insert(fields.end(), english.begin(), english.end());
    return fields;
}

bool GetRecipientFieldName(int code, QString& name)
{
    for (const RecipientField& field : GetRecipientFields())
    {
        if (field.code == code)
        {
            name = field.name;
            return true;
        }
    }
    return false;
}

QString GetRecipientFieldText(const ndb::CNdbUser& user, int code)
{
    if (!IsRecipientFlagField(code))
        return user.GetString(code);
    return LoadAppString(user.GetBool(code, FlagDefault(code)) ? YesWordId : NoWordId);
}
