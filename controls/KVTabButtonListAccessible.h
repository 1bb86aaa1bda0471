#pragma once

#include "platform/ui/WndAccessible.h"

class CKVTabButtonList;

// The strip of image tabs as a tab list named by its window text, which it never draws (what the
// tabs are for), whose tabs are its children: each named by its text, described by its tooltip,
// selected while it is the current tab, and chosen by its action as by a click.
class CKVTabButtonListAccessible : public CWndPartsAccessible
{
public:
    static QAccessibleInterface* Create(QWidget* widget);
    explicit CKVTabButtonListAccessible(QWidget* widget);

    CKVTabButtonList& Strip() const;

protected:
    int PartCount() const override;
    QAccessibleInterface* MakePart(int index) override;
};
