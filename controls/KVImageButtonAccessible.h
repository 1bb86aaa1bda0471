#pragma once

#include "platform/ui/WndAccessible.h"

class CKVImageButton;

// The program's image button as assistive technology hears it: a push button named by its text,
// else by the tooltip shown over it (an icon or a colour swatch has no text) and described by its
// tooltip or a swatch's colour, pressed while it is held down or shown checked, and pressed by its
// action as by a click. A button without a command is a divider.
class CKVImageButtonAccessible : public CWndAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget);
    explicit CKVImageButtonAccessible(QWidget* widget);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    CKVImageButton& Button() const;
    // A toolbar draws its dividers as buttons without a command.
    bool IsDivider() const;
    // What a swatch shows: its colour as #rrggbb.
    QString SwatchColorName() const;
};
