/*
 * Serves as the base of the style pages: it holds the style and context, the preview window and
 * the list of field groups. Pages register groups and call FinishInit last; until then SaveToStyle
 * does nothing. UpdatePreview stores all groups into the style and redraws the preview, and it
 * runs on activation, on value changes after initialization, and on OK (as a store only).
 */
#include "dialogs/PageStyleBase.h"

#include "dialogs/ShowHelp.h"
#include "dialogs/StylePreview.h"
#include "platform/core/AppStrings.h"

namespace
{
constexpr quint32 PreviewNameId = 11621;
} // namespace

const MessageMap* CPageStyleBase::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnNotify(PSN_HELP, &CPageStyleBase::OnNotifyHelp),
    };
    static const MessageMap map{CPropertyPage::GetMessageMap(), entries};
    return &map;
}

CPageStyleBase::CPageStyleBase(UINT templateId, IDialogContext* context, ndb::CNdbStyle* style)
    : CPropertyPage(templateId), m_context(context), m_style(style)
{
}

CPageStyleBase::~CPageStyleBase()
{
    DestroyWindow();
}

bool CPageStyleBase::CreatePreview(int placeholderId)
{
    // Returns false when the placeholder is missing or the preview cannot be created; the result
    // of Navigate decides success otherwise.
    CWnd* placeholder = GetDlgItem(placeholderId);
    if (!placeholder)
        return false;
    CRect rect;
    placeholder->GetWindowRect(&rect);
    // Converts the placeholder's screen rectangle into page client coordinates, so the preview
    // covers the placeholder exactly.
    ScreenToClient(&rect);
    if (!m_preview.Create(QString(), WS_CHILD | WS_VISIBLE, rect, this, StylePreviewId))
        return false;
    // Tab stops in the preview: it is heard by what it shows.
    m_preview.GetSafeHwnd()->setAccessibleName(LoadAppString(PreviewNameId));
    return m_preview.Navigate(QStringLiteral("about:blank"));
}

void CPageStyleBase::AddFieldGroup(std::function<QString()> state, std::function<void()> store)
{
    m_groups.Add(std::move(state), std::move(store));
}

void CPageStyleBase::FinishInit()
{
    m_groups.Mark();
    m_initialized = true;
}

void CPageStyleBase::SaveToStyle()
{
    // Until FinishInit, nothing is written, so loading the controls cannot alter the style.
    if (!m_initialized)
        return;
    UpdateData(true);
    m_groups.Store();
}

void CPageStyleBase::UpdatePreview()
{
    // The style is updated first, so the preview shows the current state of the controls.
    SaveToStyle();
    ShowStylePreview(m_preview, *m_style, m_context);
}

bool CPageStyleBase::OnSetActive()
{
    UpdatePreview();
    return true;
}

void CPageStyleBase::OnOK()
{
    SaveToStyle();
}

LRESULT CPageStyleBase::OnValueChanged(WPARAM, LPARAM)
{
    // Loading the controls changes them too; the page shows its preview once it is loaded.
    if (m_initialized)
        UpdatePreview();
    return 0;
}

LRESULT CPageStyleBase::OnNotifyHelp(WPARAM, LPARAM)
{
    // The page's template id serves as the help topic.
    PostHelpRequest(GetTemplateId());
    return 0;
}
