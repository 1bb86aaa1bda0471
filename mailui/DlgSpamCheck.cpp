/*
 * Rates an HTML page for spam once, when the dialog opens, and shows the outcome. The rater fills
 * a rating and a map of token scores. FillWords lists the tokens that weigh towards spam, and
 * LightLamp then lights one of three lamps from the rating. The painting only draws the banner
 * image.
 */
#include "mailui/DlgSpamCheck.h"

#include "dialogs/ShowHelp.h"
#include "mail/SpamRater.h"
#include "platform/ui/DataExchange.h"
#include "platform/ui/PaintDC.h"
#include "platform/ui/StandardIcons.h"
#include "res/dialogs/SpamCheck.h"

#include <QPainter>

#include <algorithm>
#include <vector>

namespace
{
constexpr int LampIds[] = {IDC_HIGH_RISK_LAMP, IDC_MEDIUM_RISK_LAMP, IDC_LOW_RISK_LAMP};
constexpr int RiskTextIds[] = {IDC_HIGH_RISK_TEXT, IDC_MEDIUM_RISK_TEXT, IDC_LOW_RISK_TEXT};
// Lit icon ids in the order of LampIds (high, medium, low). Every lamp that is not lit shows
// UnlitIcon.
constexpr UINT LitIcons[] = {310, 312, 309};
constexpr UINT UnlitIcon = 311;
// Probabilities travel as the rows' item data in millionths.
constexpr double SortScale = 1e6;
} // namespace

const MessageMap* CDlgSpamCheck::GetMessageMap() const
{
    static const MessageMapEntry entries[] = {
        OnCommand(IDC_HELP, &CDlgSpamCheck::OnHelp),
        OnMessage(WM_PAINT, &CDlgSpamCheck::OnPaint),
    };
    static const MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

CDlgSpamCheck::CDlgSpamCheck(ISpamRater* rater, const QString& html, CWnd* parent)
    : CDialog(IDD_SPAM_CHECK, parent), m_html(html), m_rater(rater)
{
}

void CDlgSpamCheck::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_WORDS, m_words);
    for (int i = 0; i < 3; ++i)
        DDX_Control(dx, LampIds[i], m_lamps[i]);
}

bool CDlgSpamCheck::OnInitDialog()
{
    CDialog::OnInitDialog();
    int rating = 0;
    // With no rater, or when rating fails, the word list stays empty. With no rater the rating
    // stays 0, which lights the low lamp.
    if (!m_rater || !m_rater->RateSpamWithTokens(m_html, rating, m_tokenScores))
        m_tokenScores.clear();
    m_banner.LoadFromResource(BannerImageId);
    CRect client;
    GetClientRect(&client);
    // The single column leaves 35 units of the client width unused.
    m_words.InsertColumn(0, QString(), LVCFMT_LEFT, client.Width() - 35);
    FillWords();
    LightLamp(rating);
    return true;
}

void CDlgSpamCheck::FillWords()
{
    std::vector<std::pair<double, QString>> rows;
    for (const auto& [token, probability] : m_tokenScores)
        if (probability >= ListThreshold && !token.isEmpty())
            rows.emplace_back(probability, token.left(1).toUpper() + token.mid(1));
    // stable_sort keeps the map's order among rows of equal probability.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& first, const auto& second)
                     { return CompareSpamRows(first.first, second.first); });
    for (const auto& [probability, word] : rows)
    {
        const int row = m_words.InsertItem(m_words.GetItemCount(), word);
        // The item data holds the probability in whole millionths, truncated: 0.72 is stored as
        // 720000.
        m_words.SetItemData(row, UINT_PTR(probability * SortScale));
    }
}

void CDlgSpamCheck::LightLamp(int rating)
{
    // Rating 2 lights the high lamp (index 0) and 1 the medium lamp. Any other rating lights the
    // low lamp (index 2).
    const int lit = rating == 2 ? 0 : rating == 1 ? 1 : 2;
    for (int i = 0; i < 3; ++i)
    {
        // The chosen icon id is also kept in m_lampIcons for GetLampIcons.
        m_lampIcons[i] = i == lit ? LitIcons[i] : UnlitIcon;
        m_lamps[i].SetIcon(LoadProgramIcon(m_lampIcons[i]));
        if (CWnd* text = GetDlgItem(RiskTextIds[i]))
            text->EnableWindow(i == lit);
    }
    // A page of low risk lists no words, whatever the tokens weighed.
    if (lit == 2)
        m_words.DeleteAllItems();
}

LRESULT CDlgSpamCheck::OnHelp(WPARAM, LPARAM)
{
    PostHelpRequest(IDD_SPAM_CHECK);
    return 0;
}

LRESULT CDlgSpamCheck::OnPaint(WPARAM, LPARAM)
{
    CPaintDC dc(this);
    // The banner is drawn at the top-left corner and is skipped when no image was loaded.
    DrawBanner(*dc.Painter());
    return 0;
}

void CDlgSpamCheck::DrawBanner(QPainter& painter) const
{
    if (m_banner.HasImage())
        painter.drawImage(0, 0, m_banner.GetBitmap()->Image());
}
