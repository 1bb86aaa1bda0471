/*
 * Tests the spam-check dialog against a fake rater that returns a fixed rating, token scores and
 * success flag. Each case checks the three lamp icon ids the dialog shows and the words its list
 * shows, then saves a screenshot of the dialog.
 */
#include "mailui/DlgSpamCheck.h"
#include "mail/SpamRater.h"
#include "res/dialogs/SpamCheck.h"

#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{
// Records every page it is asked to rate, and answers with whatever the test stored in its fields.
class CFixedRater : public ISpamRater
{
public:
    bool RateSpamWithTokens(const QString& page, int& rating, SpamFilter::TokenScoreMap& tokens) override
    {
        pages << page;
        rating = m_rating;
        tokens = m_tokens;
        return m_succeeds;
    }

    int m_rating{0};
    SpamFilter::TokenScoreMap m_tokens;
    bool m_succeeds{true};
    QStringList pages;
};

// Reads column 0 of each row of the dialog's word list, top to bottom.
QStringList Words(CDlgSpamCheck& dialog)
{
    QStringList words;
    for (int row = 0; row < dialog.GetWordList().GetItemCount(); ++row)
        words << dialog.GetWordList().GetItemText(row, 0);
    return words;
}

TEST(DlgSpamCheck, EachRatingLightsItsLampAndListsTheHeavyWords)
{
    struct Case
    {
        const char* name;
        int rating;
        bool succeeds;
        std::vector<UINT> lamps;
        QStringList words;
    };
    // "hello" at 0.55 never appears in an expected list, while "Free" at 0.6 does; expected words
    // are capitalised, lowest score first.
    const SpamFilter::TokenScoreMap tokens{{"cheap", 0.99}, {"viagra", 0.95}, {"hello", 0.55}, {"Free", 0.6}};
    // A low rating lists no words, and a failed rating lists none although the rater returned
    // tokens; the failed case expects the same lamps as the high one.
    for (const Case& c :
         {Case{"high", 2, true, {310, 311, 311}, {"Free", "Viagra", "Cheap"}},
          Case{"medium", 1, true, {311, 312, 311}, {"Free", "Viagra", "Cheap"}},
          Case{"low", 0, true, {311, 311, 309}, {}}, Case{"failed", 2, false, {310, 311, 311}, {}}})
    {
        CFixedRater rater;
        rater.m_rating = c.rating;
        rater.m_tokens = tokens;
        rater.m_succeeds = c.succeeds;
        CDlgSpamCheck dialog(&rater, QStringLiteral("<p>Cheap viagra</p>"));
        ASSERT_TRUE(dialog.Create(IDD_SPAM_CHECK));
        // Create rates the page exactly once, with the text given to the constructor.
        EXPECT_EQ(rater.pages, QStringList{"<p>Cheap viagra</p>"});
        EXPECT_EQ(std::vector<UINT>(dialog.GetLampIcons(), dialog.GetLampIcons() + 3), c.lamps) << c.name;
        EXPECT_EQ(Words(dialog), c.words) << c.name;
        // The artifact folder may not exist yet; each case writes its own spam-check-<name>.png
        // there.
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        dialog.GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/spam-check-%1.png").arg(c.name));
        // Each iteration builds a new dialog, so the old window is destroyed first.
        dialog.DestroyWindow();
    }
}

TEST(DlgSpamCheck, TenEquallyHeavyWordsAllAppear)
{
    CFixedRater rater;
    rater.m_rating = 2;
    for (int i = 0; i < 10; ++i)
        rater.m_tokens[QStringLiteral("word%1").arg(i)] = 0.99;
    CDlgSpamCheck dialog(&rater, QStringLiteral("x"));
    ASSERT_TRUE(dialog.Create(IDD_SPAM_CHECK));
    EXPECT_EQ(Words(dialog).size(), 10);
    EXPECT_EQ(Words(dialog).front(), QStringLiteral("Word0"));
}
} // namespace
