/*
 * Builds the layout editor's toolbar in two button sets. The view set is made when the window is
 * created. The edit set is made once, on first need, by any getter for its controls or by
 * SetEditMode. The edit set's second row holds three combo boxes for style, font and size; their
 * selection changes, and an Enter in the size box, reach the main window as WM_COMMAND with the
 * box's id. The style box lists the current newsletter's styles, with pointers to them as item
 * data. A box that has the focus is left out of idle updates until the focus leaves.
 */
#include "editor/ToolbarLayout.h"

#include "editor/LayoutCommandIds.h"
#include "editor/LayoutContext.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "platform/core/AppStrings.h"
#include "platform/ui/WndAccessible.h"

#include <utility>

namespace
{
constexpr DWORD StyleComboStyle = 0x40000103;
constexpr DWORD FontComboStyle = 0x50200723;
constexpr DWORD SizeComboStyle = 0x40200402;
constexpr int FontFieldHeight = 15;
constexpr int ComboHeight = 18;
constexpr int ComboYOffset = 1;
// The point sizes the size box offers after its default entry; each entry's item data is its
// number.
constexpr int Sizes[] = {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 32, 36, 48, 72};
// A typed size has at most the three digits the box has room for.
constexpr int MaxTypedSize = 999;

// One picture button: its image, the command it sends, and the update flag handed to AddButton.
struct PictureItem
{
    UINT image;
    UINT command;
    BYTE update;
};
} // namespace

const MessageMap* CToolbarLayout::GetMessageMap() const
{
    // The three boxes share one handler per notification, and each handler tells them apart by the
    // control id in LOWORD(wParam).
    static const MessageMapEntry entries[] = {
        OnMessage(WM_CREATE, &CToolbarLayout::OnCreate),
        OnControl(CBN_SELCHANGE, ID_LAYOUT_STYLES, &CToolbarLayout::OnComboSelChange),
        OnControl(CBN_SELCHANGE, ID_LAYOUT_FONT_FAMILY, &CToolbarLayout::OnComboSelChange),
        OnControl(CBN_SELCHANGE, ID_LAYOUT_FONT_SIZE, &CToolbarLayout::OnComboSelChange),
        OnControl(CBN_SETFOCUS, ID_LAYOUT_STYLES, &CToolbarLayout::OnComboSetFocus),
        OnControl(CBN_SETFOCUS, ID_LAYOUT_FONT_FAMILY, &CToolbarLayout::OnComboSetFocus),
        OnControl(CBN_SETFOCUS, ID_LAYOUT_FONT_SIZE, &CToolbarLayout::OnComboSetFocus),
        OnControl(CBN_KILLFOCUS, ID_LAYOUT_STYLES, &CToolbarLayout::OnComboKillFocus),
        OnControl(CBN_KILLFOCUS, ID_LAYOUT_FONT_FAMILY, &CToolbarLayout::OnComboKillFocus),
        OnControl(CBN_KILLFOCUS, ID_LAYOUT_FONT_SIZE, &CToolbarLayout::OnComboKillFocus),
    };
    // Chained to the base toolbar's map for every other message.
    static const MessageMap map{CToolbarBase::GetMessageMap(), entries};
    return &map;
}

CToolbarLayout::CToolbarLayout(ILayoutContext* context) : m_context(context) {}

CToolbarLayout::~CToolbarLayout()
{
    // The pickers go before the font they were given.
    m_items.clear();
}

LRESULT CToolbarLayout::OnCreate(WPARAM, LPARAM)
{
    // Creation fails when the default handling refuses it.
    if (Default() == -1)
        return -1;

    // View mode.
    AddTextButton(144, ID_LAYOUT_EDIT, LoadAppString(14200), 0, 0, 0);
    AddTextButton(145, ID_EMAIL_SETTINGS, LoadAppString(14201), 0, 0, 0);
    AddTextButton(142, ID_TEST_SEND, LoadAppString(14202), 0, 1, 0);
    AddTextButton(141, ID_SEND, LoadAppString(14203), 0, 1, 0);
    AddButton(DividerImageId, 0, 0, 0, 0, 1);
    AddButton(140, ID_LAYOUT_HELP, 0, 0, 0, 1);
    // Set 0 is the view set and set 1 the edit set. At this point only set 0 has buttons; set 1 is
    // filled by MakeEditSet.
    NameSet(0, ViewToolbarNameId);
    NameSet(1, EditToolbarNameId);
    ShowCurrentSet();
    return 0;
}

void CToolbarLayout::MakeEditSet()
{
    // std::exchange returns the old flag, so the set is built on the first call only and every
    // later call returns here.
    if (std::exchange(m_editSetMade, true))
        return;
    // Edit mode, first row.
    AddTextButton(165, ID_LAYOUT_SAVE, LoadAppString(14208), 1, 0, 0);
    AddTextButton(164, ID_LAYOUT_CANCEL, LoadAppString(14204), 1, 0, 0);
    static constexpr PictureItem insertItems[] = {
        {147, ID_INSERT_LINK, 0},    {156, ID_INSERT_IMAGE, 0}, {337, ID_FORMAT_PALETTE, 0},
        {161, ID_INSERT_TABLE, 0},   {153, ID_INSERT_BOX, 0},   {167, ID_INSERT_RULE, 0},
        {160, ID_OUTDENT, 1},        {157, ID_INDENT, 1},       {159, ID_ORDERED_LIST, 1},
        {163, ID_UNORDERED_LIST, 1},
    };
    for (const PictureItem& item : insertItems)
        AddButton(item.image, item.command, 1, 0, item.update, 0);
    // The swatch buttons are kept for the getters that hand them out.
    m_textColorButton = AddSwatchButton(162, ID_TEXT_COLOR);
    AddButton(274, ID_SELECT_TEXT_COLOR, 1, 0, 1, 0);
    m_fillColorButton = AddSwatchButton(154, ID_FILL_COLOR);
    AddButton(274, ID_SELECT_FILL_COLOR, 1, 0, 1, 0);
    AddTextButton(138, ID_SPAM_CHECK, LoadAppString(14205), 1, 1, 0);
    AddButton(DividerImageId, 0, 1, 0, 0, 1);
    AddButton(140, ID_LAYOUT_HELP, 1, 0, 0, 1);

    // Edit mode, second row.
    AddButton(277, ID_FORMAT_STYLES, 1, 1, 0, 0);

    auto style = std::make_unique<CComboBox>();
    style->Create(QString(), QString(), StyleComboStyle, CRect(0, 0, 100, 1000), this, ID_LAYOUT_STYLES);
    style->SetFont(m_font.GetFont());
    // Raw pointers are kept for lookups; once AddCombo takes a box, the toolbar's item list owns
    // it.
    m_styleCombo = style.get();
    AddCombo(std::move(style), 120);

    auto font = std::make_unique<CKVFontSelectCB>();
    font->m_fieldHeight = FontFieldHeight;
    font->Create(QString(), QString(), FontComboStyle, CRect(0, 0, 100, 1000), this, ID_LAYOUT_FONT_FAMILY);
    m_fontCombo = font.get();
    AddCombo(std::move(font), 160);

    auto size = std::make_unique<CComboBox>();
    size->Create(QString(), QString(), SizeComboStyle, CRect(0, 0, 100, 108), this, ID_LAYOUT_FONT_SIZE);
    size->SetFont(m_font.GetFont());
    // The first entry is the default-size text with item data 0, which matches the 0 that
    // GetSelectedFontSize returns for that text.
    size->SetItemData(size->AddString(LoadAppString(DefaultSizeStringId)), 0);
    for (int points : Sizes)
        size->SetItemData(size->AddString(QString::number(points)), UINT_PTR(points));
    // The box starts out showing 10 as text, not as a selection.
    size->SetWindowText(QStringLiteral("10"));
    m_sizeCombo = size.get();
    AddCombo(std::move(size), 100);

    static constexpr PictureItem formatItems[] = {
        {152, ID_BOLD, 1},         {158, ID_ITALIC, 1},      {150, ID_ALIGN_LEFT, 1},
        {148, ID_ALIGN_CENTER, 1}, {151, ID_ALIGN_RIGHT, 1}, {149, ID_ALIGN_FULL, 1},
    };
    for (const PictureItem& item : formatItems)
        AddButton(item.image, item.command, 1, 1, item.update, 0);

    // The style box is filled from the current document once the boxes exist.
    FillStyleCombo();
    ShowCurrentSet();
}

void CToolbarLayout::AddCombo(std::unique_ptr<CComboBox> combo, int width)
{
    // No label stands before the boxes: a screen reader hears them by what they set. On this
    // desktop it hears a combo box by its current text, the description says what the box is.
    const QString name = LoadAppString(combo->GetDlgCtrlID());
    WndAccessible::SetName(combo->GetSafeHwnd(), name);
    combo->GetSafeHwnd()->setAccessibleDescription(name);
    // Combo items sit in set 1 on the second row, and they take part in idle updates until one
    // gets the focus.
    CToolbarItem item;
    item.set = 1;
    item.row = 1;
    item.window = std::move(combo);
    item.width = width;
    item.height = ComboHeight;
    item.update = 1;
    item.yOffset = ComboYOffset;
    m_items.push_back(std::move(item));
}

void CToolbarLayout::FillStyleCombo()
{
    // The box is emptied before anything else, so a document that is not a newsletter leaves it
    // empty.
    if (!m_styleCombo || !m_styleCombo->IsWindow())
        return;
    m_styleCombo->ResetContent();
    const ndb::CNdbBase* document = m_context ? m_context->GetCurrentDocument() : nullptr;
    if (!document || document->GetKind() != ndb::NdbKindNewsletter)
        return;
    const auto* newsletter = static_cast<const ndb::CNdbNewsletter*>(document);
    // Null styles are skipped. Each item keeps a raw pointer to the newsletter's style, which
    // GetSelectedStyle hands back as it stood at the last fill.
    for (const auto& [key, style] : newsletter->Styles())
    {
        if (!style)
            continue;
        const int index = m_styleCombo->AddString(style->GetString(ndb::StyleDisplayName));
        m_styleCombo->SetItemData(index, reinterpret_cast<UINT_PTR>(style.get()));
    }
}

ndb::CNdbStyle* CToolbarLayout::GetSelectedStyle() const
{
    if (!m_styleCombo || !m_styleCombo->IsWindow())
        return nullptr;
    // With no selection, GetCurSel is negative and null is returned.
    const int selected = m_styleCombo->GetCurSel();
    if (selected < 0)
        return nullptr;
    return reinterpret_cast<ndb::CNdbStyle*>(m_styleCombo->GetItemData(selected));
}

void CToolbarLayout::SetEditMode()
{
    // The edit set is built and the fonts filled before the base class switches sets.
    GetFontCombo();
    CToolbarBase::SetEditMode();
}

CComboBox* CToolbarLayout::GetStyleCombo()
{
    MakeEditSet();
    return m_styleCombo;
}

CKVFontSelectCB* CToolbarLayout::GetFontCombo()
{
    MakeEditSet();
    // The fonts are filled once. The flag keeps FillFonts' result, so a fill that returns false is
    // tried again on the next call.
    if (m_fontCombo && m_fontCombo->IsWindow() && !m_fontsFilled)
        m_fontsFilled = m_fontCombo->FillFonts();
    return m_fontCombo;
}

QString CToolbarLayout::GetSelectedFont() const
{
    if (!m_fontCombo || !m_fontCombo->IsWindow())
        return QString();
    const int selected = m_fontCombo->GetCurSel();
    return selected < 0 ? QString() : m_fontCombo->GetLBText(selected);
}

int CToolbarLayout::GetSelectedFontSize() const
{
    if (!m_sizeCombo || !m_sizeCombo->IsWindow())
        return -1;
    // The size is read from the box's text, not its selection, so a typed size counts.
    const QString text = m_sizeCombo->GetWindowText().trimmed();
    if (text == LoadAppString(DefaultSizeStringId))
        return 0;
    bool number = false;
    const int points = text.toInt(&number);
    // Returns 0 for the default entry, the number for 1 to 999, and -1 otherwise. For example,
    // "12" gives 12, while "1000" and "abc" give -1, as does a missing box.
    return number && points >= 1 && points <= MaxTypedSize ? points : -1;
}

bool CToolbarLayout::PreTranslateMessage(MSG* msg)
{
    // Enter in the size box sends the same command a selection would and is consumed, so a typed
    // size is applied without leaving the box.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && m_sizeCombo && msg->hwnd == m_sizeCombo)
    {
        if (CWnd* mainWnd = AfxGetMainWnd())
            mainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(ID_LAYOUT_FONT_SIZE, 0), 0);
        return true;
    }
    return CToolbarBase::PreTranslateMessage(msg);
}

void CToolbarLayout::ShowStyleOf(const QString& tag)
{
    const ndb::CNdbBase* document = m_context ? m_context->GetCurrentDocument() : nullptr;
    if (!document || document->GetKind() != ndb::NdbKindNewsletter || !m_styleCombo ||
        !m_styleCombo->IsWindow())
        return;
    const auto* newsletter = static_cast<const ndb::CNdbNewsletter*>(document);
    const ndb::CNdbStyle* style = newsletter->FindStyleByTag(tag);
    // When no style matches the tag, target stays at -1, which clears the selection.
    int target = -1;
    if (style)
    {
        const int count = m_styleCombo->GetCount();
        for (target = 0; target < count; ++target)
        {
            if (m_styleCombo->GetItemData(target) == reinterpret_cast<UINT_PTR>(style))
                break;
        }
        // A style the box does not list leaves the selection as it is.
        if (target == count)
            return;
    }
    // SetCurSel is called only when the selection differs.
    if (target != m_styleCombo->GetCurSel())
        m_styleCombo->SetCurSel(target);
}

CComboBox* CToolbarLayout::GetSizeCombo()
{
    MakeEditSet();
    return m_sizeCombo;
}

CKVImageButton* CToolbarLayout::GetTextColorButton()
{
    MakeEditSet();
    return m_textColorButton;
}

CKVImageButton* CToolbarLayout::GetFillColorButton()
{
    MakeEditSet();
    return m_fillColorButton;
}

void CToolbarLayout::ShowFontName(const QString& name)
{
    // Getting the box through GetFontCombo builds the edit set and fills the fonts first.
    CKVFontSelectCB* fonts = GetFontCombo();
    if (!fonts || !fonts->IsWindow() || fonts->GetWindowText() == name)
        return;
    fonts->SetCurSel(fonts->FindString(-1, name));
}

void CToolbarLayout::ShowFontSize(int size)
{
    // A zero or negative size shows the default-size text, which GetSelectedFontSize reads back as
    // 0. Unlike ShowFontName, this does not build the edit set.
    const QString text = size > 0 ? QString::number(size) : LoadAppString(DefaultSizeStringId);
    if (!m_sizeCombo || !m_sizeCombo->IsWindow() || m_sizeCombo->GetWindowText() == text)
        return;
    m_sizeCombo->SetWindowText(text);
}

LRESULT CToolbarLayout::OnComboSelChange(WPARAM wParam, LPARAM)
{
    // The notification becomes a WM_COMMAND carrying the box's id, sent synchronously to the main
    // window.
    if (CWnd* mainWnd = AfxGetMainWnd())
        mainWnd->SendMessage(WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
    return 0;
}

void CToolbarLayout::SetComboUpdate(UINT id, BYTE update)
{
    for (CToolbarItem& item : m_items)
    {
        // Items are matched by control id; every item with that id is set, and items without a
        // live window are passed over.
        if (item.window && item.window->IsWindow() && UINT(item.window->GetDlgCtrlID()) == id)
            item.update = update;
    }
}

LRESULT CToolbarLayout::OnComboSetFocus(WPARAM wParam, LPARAM)
{
    // The user works in the box: the idle update leaves it alone until the focus leaves.
    SetComboUpdate(LOWORD(wParam), 0);
    return 0;
}

LRESULT CToolbarLayout::OnComboKillFocus(WPARAM wParam, LPARAM)
{
    // Once the focus has gone, the box takes part in idle updates again.
    SetComboUpdate(LOWORD(wParam), 1);
    return 0;
}
