#pragma once

#include "platform/ui/WndAccessible.h"

class CDlgSendStatus;

// The Send Status window as a screen reader hears it. Its panel is painted, so what it shows is
// given as parts of the window, ahead of its buttons: the bar as a progress bar named by the
// panel's title, the current line as the status bar, the counters and the last failure as
// texts, each counter with its number as its value, and the progress in one sentence as a
// notification, which is announced as it changes. A part the panel does not show at the moment
// is there, invisible, so that the parts keep their places.
class CSendStatusAccessible : public CWndPartsAccessible
{
public:
    enum Part
    {
        Progress,
        StatusLine,
        Processed,
        Sent,
        Failed,
        Deferred,
        Unknown,
        LastFailure,
        Announcement,
        PartTotal
    };

    static QAccessibleInterface* Create(QWidget* widget);
    explicit CSendStatusAccessible(QWidget* widget);

    bool isValid() const override;
    CDlgSendStatus& Dialog() const;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

protected:
    int PartCount() const override { return PartTotal; }
    QAccessibleInterface* MakePart(int index) override;
};
