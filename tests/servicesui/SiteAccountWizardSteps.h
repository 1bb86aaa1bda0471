#pragma once

#include "dialogs/DialogTestSupport.h"
#include "platform/ui/PropertySheet.h"
#include "res/dialogs/FtpAdvanced.h"

#include <QAbstractButton>

// The steps of a site-account wizard's script from its advanced settings, where the FTP server's
// port is typed, over step 1's Next, which onStepOne recognises, to the question about a site
// address that matches no remote folder yet, answered Yes so that the folder is searched for.
template <class OnStep>
ModalScript& TypePortAndSearchTheFolder(ModalScript& script, CWnd& sheet, OnStep onStepOne, int ftpPort)
{
    return script
        .ThenTitled("FTP and Web Server Advanced Settings",
                    [ftpPort](QWidget* dialog)
                    {
                        DialogTest::TypeOver(DialogTest::Widget(DialogTest::DialogItem(dialog, IDC_FTP_PORT)),
                                             QString::number(ftpPort));
                        DialogTest::ClickButton(dialog, "OK");
                    })
        .ThenAgain(onStepOne,
                   [&sheet](QWidget*)
                   {
                       QTest::mouseClick(
                           qobject_cast<QAbstractButton*>(sheet.GetDlgItem(ID_WIZNEXT)->GetSafeHwnd()),
                           Qt::LeftButton);
                   })
        .ThenShowing("There is a mismatch between the website url and the remote directory",
                     [](QWidget* box) { DialogTest::ClickButton(box, "Yes"); });
}
