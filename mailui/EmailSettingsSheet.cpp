/*
 * Runs the five-page e-mail settings sheet over one newsletter. The pages edit m_working, a copy
 * of the newsletter's sender, plus page members that Fill loads from the newsletter. Commit writes
 * everything back only when the sheet ends with OK, while holding the document's write lock.
 * Cancel leaves the newsletter exactly as it was.
 */
#include "mailui/EmailSettingsSheet.h"

#include "mailui/SendContext.h"
#include "ndb/NdbNewsletter.h"
#include "platform/core/AppStrings.h"

using namespace ndb;

namespace
{
constexpr quint32 CaptionText = 14810;
} // namespace

// m_working starts as a copy of the newsletter's sender, and the General, Delivery and Services
// pages edit that copy.
EmailSettingsSheet::EmailSettingsSheet(ISendContext& context, CNdbNewsletter& newsletter, CWnd* parent)
    : m_context(context), m_newsletter(newsletter), m_working(newsletter.Sender()),
      m_sheet(LoadAppString(CaptionText), parent)
{
    // Adds the sheet's Help button; each page answers it through PSN_HELP.
    m_sheet.m_psh.dwFlags |= PSH_HASHELP;
    m_sheet.UseProgramButtonCaptions();
    // The order of AddPage sets the indexes named by GeneralPage (0), DeliveryPage (1) and
    // ServicesPage (4).
    m_sheet.AddPage(&m_general);
    m_sheet.AddPage(&m_delivery);
    m_sheet.AddPage(&m_plainText);
    m_sheet.AddPage(&m_attachments);
    m_sheet.AddPage(&m_services);
}

void EmailSettingsSheet::Fill()
{
    m_general.m_subject = m_newsletter.GetString(NewsletterName);
    CNdbFieldValue importance;
    // Importance is set only when the newsletter has the field; otherwise the page keeps its own
    // value.
    if (m_newsletter.GetField(NewsletterImportance, importance))
        m_general.m_importance = importance.GetInt();
    const CNdbLayout& layout = m_newsletter.Layout();
    m_plainText.m_text = layout.GetString(LayoutPlainText);
    for (const auto& attachment : layout.Attachments())
        m_attachments.m_attachments.push_back(std::make_unique<CNdbResource>(*attachment));
}

bool EmailSettingsSheet::Run(int startPage, int focusId)
{
    Fill();
    m_sheet.m_psh.nStartPage = UINT(startPage);
    m_sheet.m_initialFocusId = focusId;
    if (m_sheet.DoModal() != IDOK)
        return false;
    Commit();
    return true;
}

void EmailSettingsSheet::Commit()
{
    // The lock stays held for the whole commit, until the function returns.
    const auto lock = m_context.WriteDocument();
    m_newsletter.SetField(NewsletterName, CNdbFieldValue(m_general.m_subject));
    m_newsletter.SetField(NewsletterImportance, CNdbFieldValue(NdbValueIntCode, m_general.m_importance));
    CNdbLayout& layout = m_newsletter.Layout();
    layout.SetField(LayoutPlainText, CNdbFieldValue(m_plainText.m_text));
    // The layout's old attachments are dropped and the page's records are moved in, in the page's
    // order. The page's vector, now holding emptied pointers, is then cleared.
    layout.DeleteAllAttachments();
    for (auto& attachment : m_attachments.m_attachments)
        layout.Attachments().push_back(std::move(attachment));
    m_attachments.m_attachments.clear();
    // The edited sender replaces the newsletter's own only here, after OK.
    m_newsletter.Sender() = m_working;
}

bool RunEmailSettings(ISendContext& context, int startPage, CWnd* parent, int focusId)
{
    CNdbNewsletter* newsletter = context.GetCurrentNewsletter();
    if (!newsletter)
        return false;
    EmailSettingsSheet sheet(context, *newsletter, parent);
    return sheet.Run(startPage, focusId);
}
