// The Alt letters of every dialog of the program: no two controls shown together answer to the
// same letter, so Alt and a letter always reach the one control it names.
#include "ProgramTemplates.h"
#include "platform/ui/Dialog.h"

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
} // namespace

TEST(DialogMnemonics, NoTwoControlsOfADialogShareAnAltLetter)
{
    ExpectEveryTemplateWithout(Clashes);
}
