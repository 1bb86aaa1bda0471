// What a screen reader names each control of every dialog and each item of every menu of the
// program by: a control is named by what a person reads for it (its text, its label, its group),
// never by the value it holds and never by nothing, never by a choice away from it, a group box by
// its caption, a choice without text by the field it stands for, and no two buttons
// of a dialog share a name, nor two fields unless each reads its own label;
// a menu item is named by its text without the shortcut, which is its key binding. The names are
// listed in test-artifacts/accessible-names-dialogs.txt and accessible-names-menus.txt.
#include "ProgramTemplates.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Wnd.h"
#include "platform/ui/WndAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMetaEnum>
#include <QRadioButton>
#include <QSet>

#include <gtest/gtest.h>

namespace
{
// A value no label of the program reads, which each combo box shows while its name is read.
const QString ShownValue = QStringLiteral("Value 7");

QString RoleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role));
}

// Collects the lines of a listing and writes it to the artefacts at the end.
class Listing
{
public:
    explicit Listing(const char* file) : m_file(file) {}
    ~Listing()
    {
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        QFile file(QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(m_file));
        if (file.open(QIODevice::WriteOnly))
            file.write(m_lines.join(u'\n').toUtf8() + '\n');
    }
    void Add(const QString& line) { m_lines << line; }

private:
    const char* m_file;
    QStringList m_lines;
};

Listing* DialogListing = nullptr;

// A field a person fills in or chooses from, which takes the focus where the dialog shows it.
bool IsReachableField(const QWidget* control)
{
    return !qobject_cast<const QAbstractButton*>(control) && !qobject_cast<const QLabel*>(control) &&
           !qobject_cast<const QGroupBox*>(control) && control->focusPolicy() != Qt::NoFocus &&
           !control->isHidden();
}

QString NameOf(QWidget* control)
{
    return QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name);
}

// A person reads a choice and a field as one only where the field lies on the choice's line to
// its right or on the line under it.
bool LiesBesideTheChoice(const QRect& field, const QRect& choice)
{
    const bool sameLine = field.top() < choice.bottom() && choice.top() < field.bottom();
    const bool lineUnder = field.top() >= choice.bottom() && field.top() - choice.bottom() <= choice.height();
    return field.left() >= choice.left() && (sameLine || lineUnder);
}

bool ReadsItsOwnLabel(QWidget* field, const QString& name, const QList<QWidget*>& controls)
{
    return std::any_of(controls.begin(), controls.end(),
                       [&](QWidget* control)
                       {
                           auto* label = qobject_cast<QLabel*>(control);
                           return label && label->buddy() == field &&
                                  WndAccessible::WithoutKeyMark(label->text()).trimmed() == name.trimmed();
                       });
}

// Faults of the fields' names: a field named by a choice away from it, which belongs to another
// field; two fields of one name, unless each reads it from a label of its own.
QStringList FieldNameFaults(const QList<QWidget*>& controls)
{
    QStringList faults;
    QMap<QString, QList<QWidget*>> fieldsByName;
    for (QWidget* field : controls)
    {
        if (!IsReachableField(field))
            continue;
        const QString name = NameOf(field);
        fieldsByName[name] << field;
        for (QWidget* control : controls)
        {
            const bool choice = qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control);
            if (choice && !static_cast<QAbstractButton*>(control)->text().isEmpty() &&
                NameOf(control) == name && !LiesBesideTheChoice(field->geometry(), control->geometry()))
                faults << QStringLiteral("a field is named \"%1\" by a choice away from it").arg(name);
        }
    }
    for (auto [name, fields] : fieldsByName.asKeyValueRange())
    {
        const bool ownLabels =
            std::all_of(fields.begin(), fields.end(),
                        [&](QWidget* field) { return ReadsItsOwnLabel(field, name, controls); });
        if (fields.size() > 1 && !ownLabels)
            faults << QStringLiteral("%1 fields share the name \"%2\"").arg(fields.size()).arg(name);
    }
    return faults;
}

// Faults of the names of the controls that read no text of their own beside them: a group box is
// named by its caption; a radio button or check box without a text by the field it stands for,
// never by another choice's text.
QStringList FrameAndChoiceFaults(const QList<QWidget*>& controls)
{
    QStringList faults;
    QSet<QString> choiceTexts;
    for (QWidget* control : controls)
    {
        if (auto* choice = qobject_cast<QAbstractButton*>(control); choice && !choice->text().isEmpty())
            choiceTexts.insert(WndAccessible::WithoutKeyMark(choice->text()));
    }
    for (QWidget* control : controls)
    {
        const QString name = NameOf(control);
        if (auto* group = qobject_cast<QGroupBox*>(control);
            group && name != WndAccessible::WithoutKeyMark(group->title()))
            faults << QStringLiteral("the group box \"%1\" is named \"%2\"").arg(group->title(), name);
        const bool choice = qobject_cast<QRadioButton*>(control) || qobject_cast<QCheckBox*>(control);
        if (choice && static_cast<QAbstractButton*>(control)->text().isEmpty() && choiceTexts.contains(name))
            faults << QStringLiteral("a choice without text is named \"%1\" by another choice").arg(name);
    }
    return faults;
}

// Faults of the words a person reads on the controls: a text that begins or ends with a blank, and
// a frame of choices without a caption.
QStringList WordFaults(const QList<QWidget*>& controls)
{
    QStringList faults;
    for (QWidget* control : controls)
    {
        QString text;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            text = button->text();
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            text = group->title();
        else if (auto* label = qobject_cast<QLabel*>(control))
            text = label->text();
        if (!text.isEmpty() && text != text.trimmed())
            faults << QStringLiteral("the text \"%1\" has a blank at an end").arg(text);
        const QList<QRadioButton*> framed = control->parentWidget()->findChildren<QRadioButton*>();
        auto* group = qobject_cast<QGroupBox*>(control);
        if (group && group->title().isEmpty() &&
            std::any_of(framed.begin(), framed.end(),
                        [&](const QRadioButton* radio)
                        { return group->geometry().contains(radio->geometry()); }))
            faults << QStringLiteral("a frame of choices has no caption");
    }
    return faults;
}

// The faults of the names of the template's dialog, each control listed with its role and name.
QStringList NameFaults(UINT id)
{
    CDialog dialog(id);
    if (!dialog.Create(id))
        return {QStringLiteral("is not made")};
    QWidget* window = dialog.GetSafeHwnd();
    DialogListing->Add(QStringLiteral("dialog %1 \"%2\"").arg(id).arg(window->windowTitle()));
    QStringList faults;
    QSet<QString> buttonNames;
    const QList<QWidget*> controls = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    faults << FieldNameFaults(controls) << FrameAndChoiceFaults(controls) << WordFaults(controls);
    for (QWidget* control : controls)
    {
        if (auto* combo = qobject_cast<QComboBox*>(control))
        {
            combo->addItem(ShownValue);
            combo->setCurrentIndex(combo->count() - 1);
        }
        QAccessibleInterface* item = QAccessible::queryAccessibleInterface(control);
        const QString name = item->text(QAccessible::Name);
        const QString line = QStringLiteral("%1 \"%2\"").arg(RoleName(item->role()), name);
        DialogListing->Add(QStringLiteral("  ") + line);
        // What nobody can reach needs no name: a template hides a control its dialog may never show.
        if (control->focusPolicy() == Qt::NoFocus || control->isHidden())
            continue;
        if (name.trimmed().isEmpty())
            faults << line + QStringLiteral(" has no name");
        if (name.contains(ShownValue))
            faults << line + QStringLiteral(" is named by its value");
        if (item->role() == QAccessible::ComboBox && item->text(QAccessible::Value) != ShownValue)
            faults << line + QStringLiteral(" does not say its value");
        if (item->role() == QAccessible::Button && buttonNames.contains(name))
            faults << line + QStringLiteral(" is the name of another button");
        buttonNames.insert(name);
    }
    return faults;
}
} // namespace

TEST(AccessibleNames, EveryControlOfEveryDialogIsNamedByWhatAPersonReadsForIt)
{
    Listing listing("accessible-names-dialogs.txt");
    DialogListing = &listing;
    ExpectEveryTemplateWithout(NameFaults);
    DialogListing = nullptr;
}

// A control its dialog hides is not offered to assistive technology, a combo box as little as a
// button, and is offered again once the dialog shows it.
TEST(AccessibleNames, HiddenControlsAreOutOfTheTree)
{
    constexpr UINT LinkProperties = 168;
    constexpr int ProtocolList = 1509;
    CDialog dialog(LinkProperties);
    ASSERT_TRUE(dialog.Create(LinkProperties));
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dialog.GetSafeHwnd());
    const auto offered = [&](QWidget* control)
    {
        for (int i = 0; i < window->childCount(); ++i)
        {
            if (window->child(i)->object() == control)
                return true;
        }
        return false;
    };
    for (const int id : {ProtocolList, int(IDOK)})
    {
        SCOPED_TRACE(id);
        QWidget* control = dialog.GetDlgItem(id)->GetSafeHwnd();
        ASSERT_TRUE(offered(control));
        control->hide();
        EXPECT_FALSE(offered(control));
        control->show();
        EXPECT_TRUE(offered(control));
    }
}

namespace
{
// Walks the items of the menu, opening each pop-up as a person would to fill it, and lists them;
// the faults of their names.
QStringList MenuFaults(QMenu* menu, int depth, Listing& listing)
{
    emit menu->aboutToShow();
    QStringList faults;
    QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(menu);
    for (int i = 0; i < shown->childCount(); ++i)
    {
        QAccessibleInterface* item = shown->child(i);
        if (item->role() == QAccessible::Separator)
            continue;
        auto* action = qobject_cast<QAction*>(item->object());
        const QString name = item->text(QAccessible::Name);
        QStringList keys;
        if (QAccessibleActionInterface* actions = item->actionInterface())
            keys = actions->keyBindingsForAction(QAccessibleActionInterface::pressAction());
        listing.Add(QString(depth * 2, u' ') +
                    QStringLiteral("%1 \"%2\" %3").arg(RoleName(item->role()), name, keys.join(u' ')));
        const QString line = QStringLiteral("\"%1\"").arg(action->text());
        const QString shortcut = action->text().section(u'\t', 1);
        if (name.isEmpty() || name.contains(u'\t') || (!shortcut.isEmpty() && name.contains(shortcut)))
            faults << line + QStringLiteral(" is named \"%1\"").arg(name);
        if (!shortcut.isEmpty() && keys != QStringList{shortcut})
            faults << line + QStringLiteral(" has the key binding \"%1\"").arg(keys.join(u' '));
        if (QMenu* popup = action->menu<QMenu*>())
        {
            if (item->childCount() != 1 || item->child(0)->object() != popup)
                faults << line + QStringLiteral(" does not hold its menu");
            faults << MenuFaults(popup, depth + 1, listing);
        }
    }
    return faults;
}
} // namespace

TEST(AccessibleNames, EveryMenuItemIsNamedByItsTextWithItsShortcutAsKeyBinding)
{
    Listing listing("accessible-names-menus.txt");
    const QStringList files = QDir(GetResourceRoot() + QStringLiteral("menus")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty()) << "the program's menus";
    CWnd owner;
    ASSERT_TRUE(owner.Create({}, {}, WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
    for (const QString& file : files)
    {
        CMenu menu;
        ASSERT_TRUE(menu.LoadMenu(file.chopped(5).toUInt())) << file.toStdString();
        QMenu shown(owner.GetSafeHwnd());
        menu.FillQtMenu(&shown, nullptr);
        listing.Add(QStringLiteral("menu ") + file.chopped(5));
        const QStringList faults = MenuFaults(&shown, 1, listing);
        EXPECT_TRUE(faults.isEmpty()) << "menu " << file.toStdString() << ":\n"
                                      << faults.join(u'\n').toStdString();
    }
}
