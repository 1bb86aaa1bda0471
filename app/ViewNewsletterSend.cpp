// The newsletter view's commands that start a delivery, the test recipient and the bounce check.
#include "app/BorrowedUserList.h"
#include "app/KVContext.h"
#include "app/TestRecipient.h"
#include "app/ViewNewsletter.h"
#include "base/TextHelpers.h"
#include "controls/CommandIds.h"
#include "controls/ReasonText.h"
#include "mail/ReturnedMarks.h"
#include "mail/SendPlan.h"
#include "mailui/DlgSend.h"
#include "mailui/EmailSettingsSheet.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbSendRecord.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WinApp.h"
#include "recipients/DlgUserAdd.h"
#include "res/dialogs/PageSenderGeneral.h"
#include "res/dialogs/Send.h"

#include <QFileInfo>

#include <set>
#include <vector>

namespace
{
enum StringIds
{
    AddRecipientsQuestion = 14803,
    NoRecipientsEnabledText = 14804,
    SentToAllText = 14805,
    SentToRecipientText = 14806,
    NoFromAddressText = 14807,
    NoSubjectQuestion = 14808,
    EditingText = 14809,
    NoTestAddressText = 14811,
    TestSendQuestion = 14812,
    SelectedOnlyQuestion = 14813,
    NewStatusQuestion = 14814,
};

// The texts that word what a returned message says, by what it holds.
struct BounceTexts
{
    quint32 withReply;
    quint32 withReplyAndStatus;
    quint32 withStatus;
    quint32 alone;
};
constexpr BounceTexts ReturnedTexts{14815, 14816, 14817, 14818};
constexpr BounceTexts DelayedTexts{14819, 14820, 14821, 14822};

void SendToMainWindow(UINT command)
{
    if (CWnd* main = AfxGetMainWnd())
        main->SendMessage(WM_COMMAND, command);
}

// What a returned message says of the recipient, as the recipient list shows it: returned or
// delayed, with the receiving server's reply, and the report's status where the reply does not
// carry it already.
QString BounceReason(const CBounceChecker::Bounce& bounce)
{
    const BounceTexts& texts = bounce.IsDelayed() ? DelayedTexts : ReturnedTexts;
    if (bounce.diagnostic.isEmpty())
        return bounce.status.isEmpty() ? LoadAppString(texts.alone)
                                       : LoadAppString(texts.withStatus).arg(bounce.status);
    if (bounce.status.isEmpty() || bounce.diagnostic.contains(bounce.status))
        return LoadAppString(texts.withReply).arg(bounce.diagnostic);
    return LoadAppString(texts.withReplyAndStatus).arg(bounce.diagnostic, bounce.status);
}

// Keeps the ids of the messages the check examined with the newsletter, so that no check of it
// downloads them again, whether they changed anybody or not; those that name a recipient whose
// change the person declined are offered again. They reach the file with the newsletter's next
// save.
void KeepSeenMessages(ndb::CNdbNewsletter& newsletter, const CBounceChecker::SeenMap& seen,
                      const std::vector<ReturnedMark>& declined)
{
    std::set<QString> offeredAgain;
    for (const ReturnedMark& mark : declined)
        offeredAgain.insert(mark.recipientId);
    for (const auto& [messageId, recipientId] : seen)
    {
        if (!offeredAgain.count(recipientId))
            newsletter.HandledBounces()[messageId] = true;
    }
}
} // namespace

LRESULT CViewNewsletter::OnEmailSettingsDelivery(WPARAM, LPARAM)
{
    RunSettingsSheet(EmailSettingsSheet::DeliveryPage);
    return 0;
}

bool CViewNewsletter::RunSendChecks(const ndb::CNdbUserList& recipients, bool save, bool testSend)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (!newsletter)
        return false;
    if (recipients.CountEnabled() == 0)
    {
        if (!m_users.IsWindow() || m_users.IsWindowVisible())
            AfxMessageBox(LoadAppString(NoRecipientsEnabledText), MB_ICONINFORMATION);
        else if (AfxMessageBox(LoadAppString(AddRecipientsQuestion),
                               MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            ShowPage(2, ID_VIEW_SUBSCRIBERS);
        return false;
    }
    // A test send reaches its recipient whatever the send log says. Where this computer keeps a
    // record of the sends, it may know better than the log (a clear saved in another
    // copy): the send's plan reads it beside the window. Without one the plan answers at once.
    if (!testSend &&
        !QFileInfo::exists(ndb::CNdbSendRecord::PathFor(newsletter->GetString(ndb::NewsletterId))) &&
        CSendPlan::Prepare(*newsletter, recipients.GetUserPointers(), false).IsSentToAll())
    {
        AfxMessageBox(LoadAppString(recipients.GetCount() >= 2 ? SentToAllText : SentToRecipientText),
                      MB_ICONINFORMATION);
        return false;
    }
    // A from address that is none would be refused by every server, or taken for a local name.
    const auto hasFromAddress = [newsletter] {
        return IsValidEmailAddress(EmailAddressToAce(newsletter->Sender().GetString(ndb::SenderFromAddress)));
    };
    if (!hasFromAddress())
    {
        // The settings open in the field that is missing, and the send goes on once it is given.
        AfxMessageBox(LoadAppString(NoFromAddressText), MB_ICONINFORMATION);
        if (!RunSettingsSheet(EmailSettingsSheet::GeneralPage, IDC_FROM_ADDRESS) || !hasFromAddress())
            return false;
    }
    if (newsletter->GetString(ndb::NewsletterName).isEmpty() &&
        AfxMessageBox(LoadAppString(NoSubjectQuestion), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        OnEmailSettings(0, 0);
    if (IsEditing())
    {
        AfxMessageBox(LoadAppString(EditingText), MB_ICONINFORMATION);
        ShowPage(1, ID_VIEW_EMAIL);
        return false;
    }
    for (;;)
    {
        CDlgSend dialog(m_context, recipients, testSend, this);
        const INT_PTR result = dialog.DoModal();
        if (result == IDCANCEL)
            return false;
        if (result != IDC_EMAIL_SETTINGS)
            break;
        OnEmailSettings(0, 0);
    }
    m_users.RefreshRows(recipients);
    m_users.ApplyFilter(false);
    // The send log goes to disk at once. A test send writes nothing of the newsletter, which
    // stays as it was, unmarked.
    if (save)
    {
        newsletter->SetModified(true);
        SendToMainWindow(ID_FILE_SAVE);
    }
    return true;
}

LRESULT CViewNewsletter::OnSend(WPARAM, LPARAM)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (!newsletter)
        return 0;
    std::set<const ndb::CNdbUser*> selected;
    if (m_users.IsWindowVisible())
    {
        CWndUsers::SelectedUsers rows;
        m_users.GetSelectedUsers(rows);
        for (const auto& [row, user] : rows)
            selected.insert(user);
    }
    if (!selected.empty())
    {
        const int answer =
            AfxMessageBox(LoadAppString(SelectedOnlyQuestion), MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return 0;
        if (answer == IDNO)
            selected.clear();
    }
    CBorrowedUserList recipients;
    for (const auto& user : newsletter->Users().GetUsers())
    {
        if (user->IsEnabled() && (selected.empty() || selected.count(user.get()) != 0))
            recipients.Add(user.get());
    }
    RunSendChecks(recipients.Get(), true, false);
    return 0;
}

bool CViewNewsletter::EditTestRecipient(ndb::CNdbUser& user)
{
    CDlgUserAdd dialog(CDlgUserAdd::ModeEditTest, this);
    dialog.m_user = user;
    if (dialog.DoModal() != IDOK)
        return false;
    user = dialog.m_user;
    TestRecipient::Save(user);
    return true;
}

LRESULT CViewNewsletter::OnTestSend(WPARAM, LPARAM)
{
    if (!IsNewsletterOpen())
        return 0;
    ndb::CNdbUser user;
    TestRecipient::Load(user);
    for (;;)
    {
        const QString address = user.GetString(ndb::UserEmail).trimmed();
        if (!address.isEmpty())
        {
            if (AfxMessageBox(FormatResourceText(LoadAppString(TestSendQuestion), {address}),
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
            {
                // The message goes to the address offered, without the blanks around it.
                user.SetField(ndb::UserEmail, ndb::CNdbFieldValue(address));
                CBorrowedUserList recipients;
                recipients.Add(&user);
                RunSendChecks(recipients.Get(), false, true);
            }
            return 0;
        }
        if (AfxMessageBox(LoadAppString(NoTestAddressText),
                          MB_OKCANCEL | MB_ICONINFORMATION | MB_DEFBUTTON2) != IDOK ||
            !EditTestRecipient(user))
            return 0;
    }
}

LRESULT CViewNewsletter::OnTestSendSettings(WPARAM, LPARAM)
{
    if (!IsNewsletterOpen())
        return 0;
    ndb::CNdbUser user;
    TestRecipient::Load(user);
    EditTestRecipient(user);
    return 0;
}

void CViewNewsletter::StartBounceCheck()
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    if (newsletter && !m_bounceChecker.IsRunning())
        m_bounceChecker.Start(*newsletter, [this] { PostMessage(WM_BOUNCECHECKDONE, 0, 0); });
}

LRESULT CViewNewsletter::OnBounceCheckDone(WPARAM, LPARAM)
{
    ndb::CNdbNewsletter* newsletter = m_context->GetCurrentNewsletter();
    // Results of a check started for another newsletter are not this one's.
    if (!newsletter || m_bounceChecker.GetNewsletterId() != newsletter->GetString(ndb::NewsletterId))
        return 0;
    // The report is where returned mail shows, so a check that could not read the mailbox says
    // so there, and a later one that could takes the word back.
    const Reason failure = m_bounceChecker.GetFailure();
    if (failure != m_summary.GetBounceCheckFailure())
    {
        m_summary.SetBounceCheckFailure(failure);
        m_summary.RenderReport();
    }
    const CBounceChecker::SeenMap seen = m_bounceChecker.GetSeenMessages();
    const std::vector<ReturnedMark> changes =
        DecideReturnedMarks(*newsletter, m_bounceChecker.GetResults(), BounceReason);
    const bool declined =
        !changes.empty() && !newsletter->IsModified() &&
        AfxMessageBox(LoadAppString(NewStatusQuestion), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES;
    // What the person declined is not taken in, and its messages are offered again next time.
    const std::vector<ReturnedMark> taken = declined ? std::vector<ReturnedMark>() : changes;
    CBorrowedUserList bounced;
    std::vector<ndb::CNdbNewsletter::RecipientWord> words;
    for (const ReturnedMark& change : taken)
    {
        bounced.Add(newsletter->Users().FindById(change.recipientId));
        words.push_back({change.address, change.status, change.reason});
    }
    {
        const auto lock = m_context->WriteDocument();
        KeepSeenMessages(*newsletter, seen, declined ? changes : std::vector<ReturnedMark>());
        // The record of the sends, which decides whom the next Send mails from whichever
        // copy, takes them with the newsletter's save.
        if (!words.empty())
            newsletter->TellRecipients(words);
    }
    if (taken.empty())
        return 0;
    m_users.RefreshRows(bounced.Get());
    m_users.ApplyFilter(false);
    newsletter->SetModified(true);
    SendToMainWindow(ID_CURBASE_CHANGED);
    m_summary.RenderReport();
    return 0;
}
