/*
 * Checks the spam database that ships with the sources and the builder tool that makes it. When
 * KV_SPAMDB_BUILDER is defined, the builder is run on small and real corpora: it must count ham
 * and spam messages per word, refuse an empty corpus without touching its output, and reproduce
 * the shipped file byte for byte. The rating test always runs. It loads the shipped file, scores
 * held-out pages through Score, and turns each score and its token scores into a verdict with
 * Rating.
 */
#include "mail/SpamFilter.h"
#include "support/ProcessWait.h"
#include "support/QStringPrinter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace SpamFilter;

namespace
{
const QString ShippedDatabase = QStringLiteral(KV_SOURCE_DIR "/data/spamdb/spamdb.dat");
const QString Corpus = QStringLiteral(KV_SOURCE_DIR "/data/spamdb/corpus");

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, so callers test for emptiness to notice a
    // failure.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Rated the way a page is: lower-cased text.
double Score(CSpamFilter& filter, const QString& dataFile, TokenScoreMap& tokens)
{
    const QString text = QString::fromUtf8(ReadAll(QStringLiteral(KV_TEST_DATA_DIR "/") + dataFile));
    EXPECT_FALSE(text.isEmpty()) << dataFile.toStdString();
    // Stays -1 if Classify does not write a score.
    double score = -1;
    filter.GetClassifier().Classify(tokens, text.toLower(), filter.GetDatabase(), score);
    return score;
}
// The page rating's verdict: 2 spam, 1 suspicious, 0 clean.
int Rating(double score, const TokenScoreMap& tokens)
{
    // Any one token at 0.99 or above makes the page spam whatever the overall score; tokens {0.5,
    // 0.995} with score 0.1 give 2.
    for (const auto& token : tokens)
    {
        if (token.second >= 0.99)
            return 2;
    }
    // Score 0.995 gives 2, 0.985 gives 1, 0.97 gives 0.
    return score >= 0.99 ? 2 : score >= 0.98 ? 1 : 0;
}
} // namespace

#ifdef KV_SPAMDB_BUILDER
namespace
{
// The builder's exit code, -1 when it did not end normally.
int RunBuilder(const QString& ham, const QString& spam, const QString& output)
{
    QProcess builder;
    // The builder's three arguments are, in order, the ham folder, the spam folder and the output
    // path.
    builder.start(QStringLiteral(KV_SPAMDB_BUILDER), {ham, spam, output});
    // A run that does not end, or that crashes, gives -1, so the callers' checks for 0 or 1 fail
    // instead of reading a meaningless exit code.
    if (!WaitForEnd(builder) || builder.exitStatus() != QProcess::NormalExit)
        return -1;
    return builder.exitCode();
}

void WriteMessageFile(const QString& path, const QByteArray& text)
{
    // Creates the ham/ or spam/ subfolder first, because QFile::open does not create folders.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A failed ASSERT here only returns from this helper, and the test goes on with the file
    // missing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}
} // namespace

TEST(SpamDatabaseBuilder, CountsTheMessagesThatContainEachWord)
{
    QTemporaryDir dir;
    WriteMessageFile(dir.filePath(u"ham/a.txt"_qs), "Club news: the club meets on Friday.");
    WriteMessageFile(dir.filePath(u"ham/b.txt"_qs), "News from the bakery");
    // The builder skips a file that is not .txt: the ham total stays 2 and "message" stays at 0.
    WriteMessageFile(dir.filePath(u"ham/notes.md"_qs), "not a message");
    // The literal is split because a \x escape would otherwise take the hex digits "BE" that
    // follow as part of itself.
    WriteMessageFile(dir.filePath(u"spam/a.txt"_qs), "FREE money, free \xc3\x9c"
                                                     "BERWEISUNG");
    const QString output = dir.filePath(u"spamdb.dat"_qs);
    ASSERT_EQ(RunBuilder(dir.filePath(u"ham"_qs), dir.filePath(u"spam"_qs), output), 0);

    CSpamFilter filter;
    ASSERT_TRUE(filter.LoadDatabase(output));
    const CSpamDB& database = filter.GetDatabase();
    EXPECT_EQ(database.GetHamTotal(), 2);
    EXPECT_EQ(database.GetSpamTotal(), 1);
    // Lower-cased as a page is before rating; a word counts once per message.
    EXPECT_EQ(database.GetHamCount(u"club"_qs), 1);
    // "news" is in both ham messages, so it counts 2; "club" appears twice in a.txt yet counts 1.
    EXPECT_EQ(database.GetHamCount(u"news"_qs), 2);
    EXPECT_EQ(database.GetHamCount(u"the"_qs), 2);
    EXPECT_EQ(database.GetSpamCount(u"free"_qs), 1);
    EXPECT_EQ(database.GetSpamCount(u"überweisung"_qs), 1);
    EXPECT_EQ(database.GetHamCount(u"message"_qs), 0);
    // Stored words are lower case, so the capitalised key finds nothing.
    EXPECT_EQ(database.GetHamCount(u"Club"_qs), 0);

    // A corpus folder without messages fails and leaves the old output in place.
    const QByteArray before = ReadAll(output);
    // The "none" folder does not exist, and the builder ends with exit code 1.
    EXPECT_EQ(RunBuilder(dir.filePath(u"ham"_qs), dir.filePath(u"none"_qs), output), 1);
    EXPECT_EQ(ReadAll(output), before);
}

TEST(ShippedSpamDatabase, IsWhatTheBuilderMakesOfTheCorpora)
{
    QTemporaryDir dir;
    const QString built = dir.filePath(u"spamdb.dat"_qs);
    ASSERT_EQ(RunBuilder(Corpus + u"/ham"_qs, Corpus + u"/spam"_qs, built), 0);
    const QByteArray shipped = ReadAll(ShippedDatabase);
    ASSERT_FALSE(shipped.isEmpty());
    // The files are compared as bytes, so any change to the builder or the corpus needs the
    // shipped file regenerated.
    EXPECT_TRUE(ReadAll(built) == shipped) << "rebuild data/spamdb/spamdb.dat with kv_spamdb_builder";
}
#endif

TEST(ShippedSpamDatabase, RatesHeldOutMailSensibly)
{
    CSpamFilter filter;
    ASSERT_TRUE(filter.LoadDatabase(ShippedDatabase));
    // A sanity floor: the shipped file was built from more than 100 messages of each kind.
    EXPECT_GT(filter.GetDatabase().GetHamTotal(), 100);
    EXPECT_GT(filter.GetDatabase().GetSpamTotal(), 100);

    for (const QString& spam :
         {u"heldout-spam-pharmacy.txt"_qs, u"heldout-spam-phishing.txt"_qs, u"heldout-spam-lottery.txt"_qs})
    {
        TokenScoreMap tokens;
        const double score = Score(filter, spam, tokens);
        EXPECT_GT(score, 0.9) << spam.toStdString();
        EXPECT_EQ(Rating(score, tokens), 2) << spam.toStdString();
        // The classifier reports exactly ten token scores for each of these pages.
        EXPECT_EQ(tokens.size(), 10u) << spam.toStdString();
    }
    for (const QString& ham : {u"heldout-ham-choir.txt"_qs, u"heldout-ham-bookshop.txt"_qs,
                               u"heldout-ham-shopoffer.txt"_qs, u"heldout-ham-security.txt"_qs})
    {
        TokenScoreMap tokens;
        const double score = Score(filter, ham, tokens);
        // Both the score bound and the verdict must hold, so a score under 0.5 still fails if one
        // token reaches 0.99.
        EXPECT_LT(score, 0.5) << ham.toStdString();
        EXPECT_EQ(Rating(score, tokens), 0) << ham.toStdString();
        // Not a single word may mark a newsletter as spam on its own.
        for (const auto& [token, probability] : tokens)
            EXPECT_LT(probability, 0.99) << ham.toStdString() << ": " << token.toStdString();
    }
}
