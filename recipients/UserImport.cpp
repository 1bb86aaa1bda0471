#include "recipients/UserImport.h"

#include "ndb/NdbArena.h"
#include "ndb/NdbUser.h"
#include "ndb/NdbUserList.h"
#include "platform/core/AppStrings.h"
#include "recipients/DlgUserImportMap.h"
#include "recipients/UserImportProfile.h"

#include <algorithm>
#include <array>
#include <memory>

namespace
{
bool IsFlagField(int code)
{
    return code == ndb::UserHtmlMail || code == ndb::UserBlocked || code == ndb::UserEnabled;
}

bool EqualsWord(const QString& text, const QString& word)
{
    return !word.isEmpty() && text.compare(word, Qt::CaseInsensitive) == 0;
}

bool EqualsAny(const QString& text, std::initializer_list<QString> words)
{
    for (const QString& word : words)
    {
        if (EqualsWord(text, word))
            return true;
    }
    return false;
}
} // namespace

bool ParseImportBoolean(const QString& text, bool defaultValue)
{
    const QString word = text.trimmed();
    if (EqualsAny(word, {QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("1")}))
        return true;
    if (EqualsAny(word, {QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("0")}))
        return false;
    if (EqualsAny(word, {LoadAppString(14500), LoadAppString(14501)}))
        return true;
    if (EqualsAny(word, {LoadAppString(14502), LoadAppString(14503)}))
        return false;
    return defaultValue;
}

void CUserImport::Import(ndb::CNdbUserList& target, const TextRows& rows)
{
    CUserImportProfile profile;
    CDlgUserImportMap dialog(profile, rows, target);
    if (dialog.DoModal() != IDOK)
        return;
    CreateUsers(profile, rows, dialog.IsFirstRowHeader(), target);
}

void CUserImport::CreateUsers(const CUserImportProfile& profile, const TextRows& rows, bool firstRowIsHeader,
                              ndb::CNdbUserList& target)
{
    // A file of a hundred thousand rows makes as many recipients, each with its field array and
    // texts: they go into shared blocks, as a load puts them.
    const ndb::CNdbArena arena(ndb::CNdbArena::Pages::Small);
    for (qsizetype r = firstRowIsHeader ? 1 : 0; r < rows.size(); ++r)
    {
        const QStringList& row = rows[r];
        const auto imported = [&row](int code, int column)
        { return column >= 0 && column < row.size() && code != ndb::UserColorLabel; };
        const auto fieldCount =
            std::count_if(profile.GetMapping().begin(), profile.GetMapping().end(),
                          [&](const auto& entry) { return imported(entry.first, entry.second); });
        if (fieldCount == 0)
            continue;
        auto user = std::make_unique<ndb::CNdbUser>(int(fieldCount));
        for (const auto& [code, column] : profile.GetMapping())
        {
            if (!imported(code, column))
                continue;
            // A blocked column that says nothing clear must not block anyone.
            if (IsFlagField(code))
                user->SetField(
                    code, ndb::CNdbFieldValue(ndb::NdbValueBool,
                                              ParseImportBoolean(row[column], code != ndb::UserBlocked)));
            else
                user->SetField(code, ndb::CNdbFieldValue(row[column]));
        }
        target.AddUser(std::move(user));
    }
}
