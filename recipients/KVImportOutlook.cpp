/*
 * Imports contacts from vCard files into a recipient list. The picker, a file dialog that also
 * accepts a folder, gives a path. GetOutlookContactsFolder reads that file, or every .vcf and
 * .vcard file of the folder, under one shared byte budget. ReadOutlookContacts makes a new
 * recipient of each contact card through ReadFields and notes how many further addresses a card
 * held.
 */
#include "recipients/KVImportOutlook.h"

#include "base/TextHelpers.h"
#include "ndb/NdbUser.h"
#include "ndb/NdbUserList.h"
#include "platform/gui/WaitCursor.h"
#include "platform/ui/Wnd.h"
#include "recipients/AddressCells.h"
#include "recipients/ImportNotes.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSet>

#include <memory>

namespace
{
// Opens a ".vcf" file like any file dialog; "Open" on a folder, or with nothing chosen in one,
// takes the folder instead of entering it.
class ContactsSourceDialog : public QFileDialog
{
public:
    explicit ContactsSourceDialog(QWidget* parent) : QFileDialog(parent)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        setFileMode(QFileDialog::ExistingFile);
        setNameFilters({QStringLiteral("vCard (*.vcf *.vcard)"), QStringLiteral("* (*)")});
    }

    QString GetChosen() const { return m_chosen; }

    // m_chosen is set on both branches, so GetChosen gives the folder or the file, and it stays
    // empty when the dialog is cancelled.
    void accept() override
    {
        const QStringList files = selectedFiles();
        const QString path = files.isEmpty() ? directory().absolutePath() : files.constFirst();
        if (QFileInfo(path).isDir())
        {
            m_chosen = path;
            done(QDialog::Accepted);
            return;
        }
        m_chosen = path;
        QFileDialog::accept();
    }

private:
    QString m_chosen;
};

// budget is what remains for all files of one import: a larger file is not read and fails, and a
// read one takes its size off, so with 10 left a 6-byte file leaves 4 and a following 5-byte file
// fails.
bool ReadCardFile(const QString& path, qsizetype& budget, QList<VCard>& cards)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > budget)
        return false;
    const QByteArray bytes = file.readAll();
    budget -= bytes.size();
    return ReadVCards(bytes, cards);
}

// A preferred property wins wherever it stands; otherwise the first of the name is returned, or
// null.
const VCardProperty* FindPreferred(const VCard& card, const QString& name)
{
    const VCardProperty* first = nullptr;
    for (const VCardProperty& property : card.properties)
    {
        if (property.name != name)
            continue;
        if (property.preferred)
            return &property;
        if (!first)
            first = &property;
    }
    return first;
}

bool HasType(const VCardProperty& property, const char* type)
{
    return property.types.contains(QLatin1String(type), Qt::CaseInsensitive);
}

// Which recipient field a telephone number fills, by its types; 0 for none.
int PhoneField(const VCardProperty& phone)
{
    // The order of the checks decides for numbers with several types: "CELL,WORK" fills the mobile
    // phone, while pagers and home faxes fill nothing.
    if (HasType(phone, "CELL"))
        return ndb::UserMobilePhone;
    if (HasType(phone, "PAGER"))
        return 0;
    if (HasType(phone, "FAX"))
        return HasType(phone, "HOME") ? 0 : ndb::UserFax;
    if (HasType(phone, "WORK"))
        return ndb::UserBusinessPhone;
    if (HasType(phone, "HOME"))
        return ndb::UserHomePhone;
    return 0;
}

// The work address, else the first one.
const VCardProperty* FindAddress(const VCard& card)
{
    const VCardProperty* first = nullptr;
    for (const VCardProperty& property : card.properties)
    {
        if (property.name != u"ADR")
            continue;
        if (HasType(property, "WORK"))
            return &property;
        if (!first)
            first = &property;
    }
    return first;
}

QString Component(const QStringList& components, int index)
{
    // An index past the end gives an empty string, which leaves its field empty.
    return index < components.size() ? components[index] : QString();
}

QString ReadAddress(const VCard& card)
{
    const VCardProperty* email = FindPreferred(card, QStringLiteral("EMAIL"));
    const QString address = email ? card.Text(*email).trimmed() : QString();
    // For a missing or invalid address, an address in the FN display name is tried; failing that,
    // the text read is returned as it is, which may be empty.
    if (IsValidEmailAddress(address))
        return address;
    // A display name may be written as "Name (address)".
    const VCardProperty* name = card.Find(QStringLiteral("FN"));
    NamedAddress fromName;
    return name && ReadNamedAddress(card.Text(*name), fromName) ? fromName.address : address;
}

// The card's addresses other than the one the recipient gets, each once: a second EMAIL, a
// value that holds several.
int CountFurtherAddresses(const VCard& card, const QString& taken)
{
    QSet<QString> further;
    for (const VCardProperty& property : card.properties)
    {
        if (property.name != u"EMAIL")
            continue;
        // Lower-casing counts addresses that differ only in case once: values a@x, A@X and b@y
        // with a@x taken give 1.
        for (const NamedAddress& address : ReadAllCellAddresses(card.Text(property)))
            further.insert(address.address.toLower());
    }
    further.remove(taken.toLower());
    return int(further.size());
}

std::map<int, QString> ReadFields(const VCard& card)
{
    std::map<int, QString> fields;
    // An empty entry for each code of this range makes every one of them set on the recipient, as
    // empty text where the card has nothing.
    for (int code = ndb::UserTitle; code <= ndb::UserCustom4; code += 10)
        fields[code];
    if (const VCardProperty* name = card.Find(QStringLiteral("N")))
    {
        // N components in vCard order are family, given, additional names, prefixes and suffixes;
        // the prefix at 3 is left out.
        const QStringList parts = card.Components(*name);
        fields[ndb::UserLastName] = Component(parts, 0);
        fields[ndb::UserFirstName] = Component(parts, 1);
        fields[ndb::UserMiddleName] = Component(parts, 2);
        fields[ndb::UserSuffix] = Component(parts, 4);
    }
    if (const VCardProperty* title = card.Find(QStringLiteral("TITLE")))
        fields[ndb::UserTitle] = card.Text(*title);
    if (const VCardProperty* org = card.Find(QStringLiteral("ORG")))
    {
        const QStringList parts = card.Components(*org);
        fields[ndb::UserCompany] = Component(parts, 0);
        fields[ndb::UserDepartment] = Component(parts, 1);
    }
    for (const VCardProperty& property : card.properties)
    {
        const int code = property.name == u"TEL" ? PhoneField(property) : 0;
        // Only the first number of each kind is kept.
        if (code != 0 && fields[code].isEmpty())
            fields[code] = card.Text(property);
    }
    if (const VCardProperty* address = FindAddress(card))
    {
        // ADR components in vCard order; the post office box and extended address are skipped.
        const QStringList parts = card.Components(*address);
        fields[ndb::UserAddress] = Component(parts, 2);
        fields[ndb::UserCity] = Component(parts, 3);
        fields[ndb::UserState] = Component(parts, 4);
        fields[ndb::UserZip] = Component(parts, 5);
        fields[ndb::UserCountry] = Component(parts, 6);
    }
    if (const VCardProperty* url = card.Find(QStringLiteral("URL")))
        fields[ndb::UserUrl] = card.Text(*url);
    // Set last and always, which the fields.at(UserEmail) in ReadOutlookContacts relies on.
    fields[ndb::UserEmail] = ReadAddress(card);
    return fields;
}
} // namespace

CKVImportOutlook::CKVImportOutlook(CWnd* parent)
    : m_picker(
          [parent]
          {
              // An empty path means the dialog was cancelled, and Import then returns false.
              ContactsSourceDialog dialog(parent ? parent->GetSafeHwnd() : nullptr);
              return dialog.exec() == QDialog::Accepted ? dialog.GetChosen() : QString();
          })
{
}

bool CKVImportOutlook::Import(ndb::CNdbUserList& target)
{
    ImportNotes notes;
    // The notes of this overload are dropped.
    return Import(target, notes);
}

bool CKVImportOutlook::Import(ndb::CNdbUserList& target, ImportNotes& notes)
{
    const QString path = m_picker();
    WaitCursor wait;
    QList<VCard> cards;
    if (path.isEmpty() || !GetOutlookContactsFolder(path, cards))
        return false;
    return ReadOutlookContacts(cards, target, &notes);
}

bool GetOutlookContactsFolder(const QString& path, QList<VCard>& cards)
{
    const QFileInfo info(path);
    qsizetype budget = VCardLimits::MaxBytes;
    // A path that is neither folder nor file fails; a folder without card files succeeds with no
    // cards.
    if (!info.isDir())
        return info.isFile() && ReadCardFile(path, budget, cards);
    const QStringList names =
        QDir(path).entryList({QStringLiteral("*.vcf"), QStringLiteral("*.vcard")},
                             QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names)
    {
        // Files are read in name order regardless of case; the first that can't be opened, is over
        // the budget or fails to parse stops the reading with false.
        if (!ReadCardFile(QDir(path).filePath(name), budget, cards))
            return false;
    }
    return true;
}

bool ReadOutlookContacts(const QList<VCard>& cards, ndb::CNdbUserList& target, ImportNotes* notes)
{
    for (const VCard& card : cards)
    {
        if (!card.IsContact())
            continue;
        auto user = std::make_unique<ndb::CNdbUser>();
        const std::map<int, QString> fields = ReadFields(card);
        for (const auto& [code, text] : fields)
            user->SetField(code, ndb::CNdbFieldValue(text));
        // The key is the recipient's pointer, taken before target owns it; notes may be null, and
        // a card with no further address adds no entry.
        if (const int further = CountFurtherAddresses(card, fields.at(ndb::UserEmail)); notes && further != 0)
            notes->furtherAddresses[user.get()] = further;
        target.AddUser(std::move(user));
    }
    // True even when no card was a contact.
    return true;
}
