/*
 * Builds the recipient list's toolbar when it is created. Row 0 holds left-aligned editing
 * buttons, then either the mailing list's two buttons or right-aligned test-send and send buttons,
 * then a right-aligned help button. Row 1 holds the filter caption and its field. Each edit of the
 * field arrives as EN_CHANGE at OnFilterChange, which hands the text to the parent; ClearFilter
 * empties the field from outside.
 */
#include "controls/ToolbarUsers.h"

#include "controls/CommandIds.h"
#include "controls/ToolbarLabel.h"
#include "platform/core/AppStrings.h"

const MessageMap* CToolbarUsers::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CToolbarUsers::OnCreate),
        OnControl(EN_CHANGE, FilterFieldId, &CToolbarUsers::OnFilterChange),
    };
    static const MessageMap map{CToolbarBase::GetMessageMap(), entries};
    return &map;
}

CToolbarUsers::CToolbarUsers(BYTE mailingList) : m_mailingList(mailingList) {}

// m_items is a base-class member and would otherwise be destroyed after this class's m_font.
CToolbarUsers::~CToolbarUsers()
{
    // The field goes before the font it was given.
    m_items.clear();
}

LRESULT CToolbarUsers::OnCreate(WPARAM, LPARAM)
{
    if (Default() == -1)
        return -1;
    AddTextButton(331, ID_RECIPIENTS_ADD, LoadAppString(14400), 0, 0, 1);
    AddTextButton(333, ID_RECIPIENTS_PROPERTIES, LoadAppString(14401), 0, 0, 1);
    AddTextButton(332, ID_RECIPIENTS_DELETE, LoadAppString(14402), 0, 0, 1);
    AddButton(DividerImageId, 0, 0, 0, 0, 0);
    AddTextButton(334, ID_RECIPIENTS_IMPORT, LoadAppString(14403), 0, 0, 1);
    // m_mailingList, fixed at construction, chooses between the mailing-list buttons and the
    // newsletter's send buttons.
    if (m_mailingList)
    {
        AddButton(DividerImageId, 0, 0, 0, 0, 0);
        AddTextButton(349, ID_MAILING_LIST_SETTINGS, LoadAppString(14406), 0, 0, 0);
        AddTextButton(348, ID_MAILING_LIST_UPDATE, LoadAppString(14407), 0, 0, 1);
    }
    else
    {
        // In the newsletter variant, both send buttons and the divider after them are
        // right-aligned, and none of them is refreshed at idle.
        AddTextButton(142, ID_TEST_SEND, LoadAppString(14404), 0, 1, 0);
        AddTextButton(141, ID_SEND, LoadAppString(14405), 0, 1, 0);
        AddButton(DividerImageId, 0, 0, 0, 0, 1);
    }
    AddButton(140, ID_LAYOUT_HELP, 0, 0, 0, 1);
    const QString label = QStringLiteral(" Filter:");
    m_items.push_back(CToolbarLabel::MakeLabel(this, label, 1));
    // Row 1, below the buttons; width 0 lets the field take the rest of the row after the caption.
    CToolbarItem field = CToolbarLabel::MakeField(this, FilterFieldId, m_font.GetFont(), 0, 1, label);
    m_filterField = static_cast<CEdit*>(field.window.get());
    m_items.push_back(std::move(field));
    // The screen-reader name follows the variant, and it must be set before ShowCurrentSet.
    NameSet(0, m_mailingList ? MailingListToolbarNameId : RecipientsToolbarNameId);
    ShowCurrentSet();
    return 0;
}

void CToolbarUsers::ClearFilter()
{
    // Nothing happens when the field is missing, destroyed or already empty.
    if (m_filterField && m_filterField->IsWindow() && !m_filterField->GetWindowText().isEmpty())
        m_filterField->SetWindowText(QString());
}

LRESULT CToolbarUsers::OnFilterChange(WPARAM, LPARAM)
{
    if (!m_filterField || !m_filterField->IsWindow())
        return 0;
    const QString text = m_filterField->GetWindowText();
    // The pointer refers to the local text, which lives until this function returns, so a parent
    // that keeps the filter must copy it. Without a parent the change is not sent anywhere.
    if (CWnd* parent = GetParent())
        parent->SendMessage(UM_FILTER_CHANGED, 0, reinterpret_cast<LPARAM>(text.utf16()));
    return 0;
}
