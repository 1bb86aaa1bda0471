#pragma once

#include "mail/DirectDeliveryTest.h"
#include "platform/ui/BackgroundCall.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/IEBrowser.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>

class ISendDialogContext;
namespace ndb
{
class CNdbNewsletter;
class CNdbUserList;
} // namespace ndb

// "Send": the last step before a newsletter goes out. Shows a summary of what will be sent in
// its browser, a page of the local web server, and on Send tests direct delivery when the
// newsletter uses it before the send status dialog takes over. The test shows which server it
// waits for and how much of its time is gone; Close reads Cancel meanwhile and drops it. Only a
// test that could connect to no server at all refuses the send. Ends with
// IDCANCEL when closed, IDC_EMAIL_SETTINGS for "Email Settings..." and IDOK after Send, whether
// the send ran or was refused.
class CDlgSend : public CDialog
{
public:
    static constexpr UINT BrowserId = 4711;
    static constexpr const char* PageName = "dlgsend.htm";

    // The list only points at the recipients; a test send mails them whatever the send log holds.
    CDlgSend(ISendDialogContext* context, const ndb::CNdbUserList& recipients, bool testSend,
             CWnd* parent = nullptr);
    // Waits for the count of those waiting, which reads the newsletter.
    ~CDlgSend() override;

    ndb::CNdbNewsletter* GetCurrentNewsletter() const;
    // The XHTML summary of the open newsletter; every text in it is escaped.
    QString BuildSummaryPage() const;
    CIEBrowser& GetBrowser() { return m_browser; }
    bool IsCheckingDirectDelivery() const { return m_directCheck.IsRunning(); }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

    const MessageMap* GetMessageMap() const override;
    LRESULT OnBeforeNavigate(WPARAM, LPARAM url);
    LRESULT OnEmailSettings(WPARAM, LPARAM);
    LRESULT OnHelp(WPARAM, LPARAM);
    LRESULT OnTimer(WPARAM id, LPARAM);

private:
    void OnSend();
    void OnDirectChecked(DirectDeliveryTest::Verdict verdict);
    // Shows or hides the test's line and bar below a shorter page, and names Close Cancel.
    void ShowDirectCheck(bool checking);
    void ShowDirectCheckProgress();
    CRect ItemRect(int id);
    void OpenSendStatus();
    // The page the summary is on, or about:blank; nothing else may replace it.
    bool IsOwnAddress(const QString& address) const;
    // Counts those the send will mail as its plan decides; a record of the sends is read
    // beside the window, and the page shows the count once it has it.
    void CountWaiting();
    void OnCounted();
    void ShowSummary();

    ISendDialogContext* m_context;
    const ndb::CNdbUserList& m_recipients;
    bool m_testSend;
    CIEBrowser m_browser;
    CBackgroundCall m_directCheck;
    std::shared_ptr<DirectDeliveryTest::Progress> m_checkProgress;
    std::chrono::steady_clock::time_point m_checkStarted;
    QString m_closeText;
    std::future<int> m_counting;
    std::atomic<bool> m_stopCounting{false};
    // Unknown while the record is read.
    std::optional<int> m_waiting;
};
