// The Alt letters of every dialog and menu of the program: no two controls shown together, and no
// two items of one menu, answer to the same letter, so Alt and a letter always reach the one
// control or item it names; no item or control that a person reaches by its letter goes without
// one while a letter of its text is still free; and a caption that carries a letter keeps one
// wherever letters move to stay unique (tests/platform/ui/data/lettered-captions.txt lists them).
// The letters are listed per menu and dialog in test-artifacts/alt-letters-dialogs.txt and
// alt-letters-menus.txt.
#include "ProgramTemplates.h"
#include "platform/ui/KeyMarks.h"
#include "platform/ui/Menu.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace
{
// The menus whose top entries are shown; the other menus are sets of pop-ups, each opened on its
// own, whose names nobody sees.
constexpr UINT MenuBarId = 128;

// What a check found in one dialog or menu, the letters it gives, as "letter text" lines, and
// the captions that have a letter, as a person reads them.
struct LetterCheck
{
    QStringList faults;
    QStringList letters;
    QStringList lettered;
};

// The captions that carry a letter, per dialog and menu as the listings name them ("dialog 196",
// "menu 174 > Layout - Edit Mode"): letters made unique by taking them away from a caption would
// leave a person without the key the caption had.
class LetteredCaptions
{
public:
    LetteredCaptions()
    {
        QFile file(QStringLiteral(KV_TEST_DATA_DIR "/lettered-captions.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts))
        {
            if (!line.startsWith(u'#'))
                m_captions[line.section(u'\t', 0, 0)] << line.section(u'\t', 1);
        }
    }

    bool IsEmpty() const { return m_captions.isEmpty(); }

    // Each listed caption of the dialog or menu that it does not show with a letter; a caption
    // listed twice needs two.
    QStringList Missing(const QString& owner, QStringList lettered)
    {
        m_asked.insert(owner);
        QStringList missing;
        for (const QString& caption : m_captions.value(owner))
        {
            if (!lettered.removeOne(caption))
                missing << QStringLiteral("\"%1\" is not shown with a letter").arg(caption);
        }
        return missing;
    }

    // The listed dialogs and menus that the program no longer has by that name.
    QStringList Unasked() const
    {
        QStringList unasked;
        for (const QString& owner : m_captions.keys())
        {
            if (!m_asked.contains(owner))
                unasked << owner;
        }
        return unasked;
    }

private:
    QMap<QString, QStringList> m_captions;
    QSet<QString> m_asked;
};

// The letters of the dialogs or the menus, for a person to read over: one line each.
class LetterListing
{
public:
    explicit LetterListing(const QString& name) : m_file(QStringLiteral(KV_ARTIFACT_DIR "/") + name)
    {
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name.toStdString();
    }
    void Add(const QString& owner, const QStringList& letters)
    {
        m_file.write((owner + QStringLiteral(": ") + letters.join(QStringLiteral(", ")) + u'\n').toUtf8());
    }

private:
    QFile m_file;
};

// The letter the text gives, lower case; empty without one.
QString LetterOf(const QString& text)
{
    const QKeySequence letter = QKeySequence::mnemonic(text);
    return letter.isEmpty() ? QString() : letter.toString().right(1).toLower();
}

// A text that has no letter although one of its own letters is free among the taken ones.
bool LacksAFreeLetter(const QString& text, const QMap<QString, QString>& taken)
{
    if (!LetterOf(text).isEmpty())
        return false;
    for (const QChar character : text.toLower())
    {
        if (character.isLetterOrNumber() && !taken.contains(QString(character)))
            return true;
    }
    return false;
}

// Takes the text's letter; a letter that another text already took is a clash.
void Take(const QString& text, QMap<QString, QString>& taken, LetterCheck& check)
{
    const QString letter = LetterOf(text);
    if (letter.isEmpty())
        return;
    if (taken.contains(letter))
        check.faults << QStringLiteral("\"%1\" and \"%2\" share %3").arg(taken.value(letter), text, letter);
    taken.insert(letter, text);
    check.lettered << WithoutKeyMarks(text.section(u'\t', 0, 0)).simplified();
    check.letters << letter + u' ' + check.lettered.last();
}

// A control of a dialog template as the person sees it: its text, and whether it is a group box,
// a radio button or a check box, which a person reaches by its own letter.
struct TemplateControl
{
    QString text;
    bool expectsLetter = false;
};

// The shown controls of the dialog template with a text, in their order; none when the template
// cannot be read.
std::optional<std::vector<TemplateControl>> ShownControls(UINT id)
{
    QFile file(GetResourceRoot() + QStringLiteral("dialogs/%1.json").arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<TemplateControl> shown;
    for (const QJsonValue value :
         QJsonDocument::fromJson(file.readAll())[QLatin1String("controls")].toArray())
    {
        const QJsonObject control = value.toObject();
        const QString styles = control[QLatin1String("style")].toVariant().toStringList().join(u' ');
        const QString text = control[QLatin1String("text")].toString();
        if (text.isEmpty() || styles.contains(QLatin1String("hidden")))
            continue;
        const bool button = control[QLatin1String("class")].toString() == QLatin1String("button");
        shown.push_back({text, button && (styles.contains(QLatin1String("groupbox")) ||
                                          styles.contains(QLatin1String("radio")) ||
                                          styles.contains(QLatin1String("checkbox")))});
    }
    return shown;
}

LetterCheck CheckDialog(UINT id)
{
    LetterCheck check;
    const std::optional<std::vector<TemplateControl>> controls = ShownControls(id);
    if (!controls)
    {
        check.faults << QStringLiteral("is not read");
        return check;
    }
    const std::vector<TemplateControl>& shown = *controls;
    QMap<QString, QString> taken;
    for (const TemplateControl& control : shown)
        Take(control.text, taken, check);
    // A dialog without any letters is left to Tab and Enter.
    if (taken.isEmpty())
        return check;
    for (const TemplateControl& control : shown)
    {
        if (control.expectsLetter && LacksAFreeLetter(control.text, taken))
            check.faults << QStringLiteral("\"%1\" has no letter").arg(control.text);
    }
    return check;
}

// The items of the menu and of its pop-ups, each menu named by its path; the pop-ups of a menu
// other than the menu bar are containers whose names are not shown.
void CheckMenu(const CMenu& menu, const QString& path, bool namesShown, LetterCheck& all,
               LetterListing& listing, LetteredCaptions& kept)
{
    LetterCheck check;
    QMap<QString, QString> taken;
    QStringList texts;
    for (int position = 0; position < menu.GetMenuItemCount(); ++position)
    {
        const QString text = menu.GetMenuString(UINT(position), MF_BYPOSITION);
        const CMenu* popup = menu.GetSubMenu(position);
        if (popup)
            CheckMenu(*popup, path + QStringLiteral(" > ") + WithoutKeyMarks(text), true, all, listing, kept);
        if (text.isEmpty() || (popup && !namesShown))
            continue;
        // The key after a tab is the item's accelerator, not part of its text.
        texts << text.section(u'\t', 0, 0);
        Take(texts.last(), taken, check);
    }
    for (const QString& text : texts)
    {
        if (LacksAFreeLetter(text, taken))
            check.faults << QStringLiteral("\"%1\" has no letter").arg(text);
    }
    check.faults << kept.Missing(path, check.lettered);
    for (const QString& fault : check.faults)
        all.faults << path + QStringLiteral(": ") + fault;
    if (!texts.isEmpty())
        listing.Add(path, check.letters);
}
} // namespace

TEST(DialogMnemonics, EveryDialogGivesItsControlsLettersOfTheirOwn)
{
    LetteredCaptions kept;
    ASSERT_FALSE(kept.IsEmpty()) << "the captions that carry a letter";
    LetterListing listing(QStringLiteral("alt-letters-dialogs.txt"));
    ExpectEveryTemplateWithout(
        [&](UINT id)
        {
            const QString owner = QStringLiteral("dialog %1").arg(id);
            LetterCheck check = CheckDialog(id);
            if (!check.letters.isEmpty())
                listing.Add(owner, check.letters);
            return check.faults << kept.Missing(owner, check.lettered);
        });
    EXPECT_EQ(kept.Unasked().filter(QStringLiteral("dialog ")), QStringList()) << "dialogs the program lacks";
}

TEST(DialogMnemonics, EveryMenuGivesItsItemsLettersOfTheirOwn)
{
    const QStringList files = QDir(GetResourceRoot() + QStringLiteral("menus")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty()) << "the program's menus";
    LetteredCaptions kept;
    ASSERT_FALSE(kept.IsEmpty()) << "the captions that carry a letter";
    LetterListing listing(QStringLiteral("alt-letters-menus.txt"));
    for (const QString& file : files)
    {
        const UINT id = file.chopped(5).toUInt();
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(id)) << file.toStdString();
        LetterCheck check;
        CheckMenu(menu, QStringLiteral("menu ") + file.chopped(5), id == MenuBarId, check, listing, kept);
        EXPECT_TRUE(check.faults.isEmpty()) << check.faults.join(QStringLiteral("\n")).toStdString();
    }
    EXPECT_EQ(kept.Unasked().filter(QStringLiteral("menu ")), QStringList()) << "menus the program lacks";
}
