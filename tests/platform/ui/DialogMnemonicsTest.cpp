// The Alt letters of every dialog and menu of the program: no two controls shown together, and no
// two items of one menu, answer to the same letter, so Alt and a letter always reach the one
// control or item it names.
#include "ProgramTemplates.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Menu.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QMap>

#include <gtest/gtest.h>

namespace
{
// The text of the control whose "&" gives it an Alt letter: buttons, group boxes and labels that
// move the focus to the control after them.
QString TextWithLetter(QWidget* control)
{
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(control))
        return group->title();
    if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
        return label->text();
    return {};
}

QStringList Clashes(UINT id)
{
    CDialog dialog(id);
    if (!dialog.Create(id))
        return {QStringLiteral("is not made")};
    QWidget* window = dialog.GetSafeHwnd();
    QMap<QKeySequence, QString> owners;
    QStringList clashes;
    for (QWidget* control : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    {
        const QString text = TextWithLetter(control);
        const QKeySequence letter = QKeySequence::mnemonic(text);
        if (letter.isEmpty() || !control->isVisibleTo(window))
            continue;
        if (owners.contains(letter))
            clashes << QStringLiteral("\"%1\" and \"%2\"").arg(owners.value(letter), text);
        owners.insert(letter, text);
    }
    return clashes;
}
// The items of the menu that share a letter, and those of its pop-ups, each named by its path.
void CollectMenuClashes(const CMenu& menu, const QString& path, QStringList& clashes)
{
    QMap<QKeySequence, QString> owners;
    for (int position = 0; position < menu.GetMenuItemCount(); ++position)
    {
        const QString text = menu.GetMenuString(UINT(position), MF_BYPOSITION);
        if (const CMenu* popup = menu.GetSubMenu(position))
            CollectMenuClashes(*popup, path + QStringLiteral(" > ") + text, clashes);
        // The key after a tab is the item's accelerator, not part of its text.
        const QKeySequence letter = QKeySequence::mnemonic(text.section(u'\t', 0, 0));
        if (letter.isEmpty())
            continue;
        if (owners.contains(letter))
            clashes << QStringLiteral("%1: \"%2\" and \"%3\"").arg(path, owners.value(letter), text);
        owners.insert(letter, text);
    }
}
} // namespace

TEST(DialogMnemonics, NoTwoControlsOfADialogShareAnAltLetter)
{
    ExpectEveryTemplateWithout(Clashes);
}

TEST(DialogMnemonics, NoTwoItemsOfAMenuShareAnAltLetter)
{
    const QStringList files = QDir(GetResourceRoot() + QStringLiteral("menus")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty()) << "the program's menus";
    for (const QString& file : files)
    {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(file.chopped(5).toUInt())) << file.toStdString();
        QStringList clashes;
        CollectMenuClashes(menu, QStringLiteral("menu ") + file.chopped(5), clashes);
        EXPECT_TRUE(clashes.isEmpty()) << clashes.join(QStringLiteral("; ")).toStdString();
    }
}
