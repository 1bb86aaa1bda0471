#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

class QComboBox;

// A combo box as assistive technology hears it: named by its label, its value the text it shows.
// Qt names a combo box by its current text on this desktop, so that a screen reader would say
// "Normal" or "5" where a person reads "Bold:" or "Delay sending every". Its children are the
// list that opens and, when it has one, its text field.
class CComboBoxAccessible : public QAccessibleWidget
{
public:
    explicit CComboBoxAccessible(QComboBox* combo);

    QString text(QAccessible::Text kind) const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    QComboBox* Combo() const;
    QList<QWidget*> Parts() const;
};
