/*
 * Tests for CNdbNewsletter and the send bookkeeping around it: field type checks, the seven
 * default style presets, style lookup, archive bytes at each format version, whole-file save and
 * load, template files, atomic saves, and recovery of interrupted sends from a journal, a mark and
 * a per-issue record. The anonymous-namespace helpers build SampleNewsletter, which fills every
 * archived member, and Bytes, which serializes it at archive version 2007.2 so two documents can
 * be compared byte for byte. File tests use the NdbNewsletterFile fixture, whose Path() names
 * files in its folder and whose FolderFiles() lists that folder. The send tests run in order:
 * CNdbSendJournal writes lines, CNdbNewsletter::MarkSendStarted marks the saved file, and Load,
 * TakeUnfinishedSendAsUnknown and Save consume or clear the mark.
 */
#include "ndb/NdbNewsletter.h"
#include "base/PSStreamFile.h"
#include "ndb/NdbLogEntry.h"
#include "ndb/NdbMailGroup.h"
#include "ndb/NdbSendJournal.h"
#include "ndb/NdbSendRecord.h"
#include "ndb/NdbShortcuts.h"

#include "gre/GreSamples.h"
#include "ndb/NdbFileHelpers.h"

#include <QCryptographicHash>
#include <QUrl>

#include <gtest/gtest.h>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
// Keys of the "Heading 2" and "Normal" presets, as listed in the preset table of
// DefaultStylesHoldTheirPresets; tests use them to replace or remove those presets.
const QString Heading2Key = QStringLiteral("{209CCC29-A9B4-45AA-9A22-4595D34FD885}");
const QString NormalKey = QStringLiteral("{016B14AA-389E-408C-A753-FEBD03303CF1}");

// Builds an image of the given size filled with one colour. Create is checked with EXPECT rather
// than ASSERT because the helper must still return a value; a failed Create fails the test but the
// image is returned anyway.
std::unique_ptr<gre::CGreImage> Picture(int width, int height, QRgb fill)
{
    auto image = std::make_unique<gre::CGreImage>();
    EXPECT_TRUE(image->Create(width, height));
    image->GetBitmap().fill(fill);
    return image;
}

// Makes a resource whose id is the path in braces, whose file name is the last path segment and
// whose size is the payload length. For "img/logo.png" with an 8-byte payload this gives id
// "{img/logo.png}", file name "logo.png" and size 8.
std::unique_ptr<CNdbResource> FileResource(const QString& path, const QByteArray& payload)
{
    auto resource = std::make_unique<CNdbResource>();
    resource->SetField(ResourceId, CNdbFieldValue(u'{' + path + u'}'));
    resource->SetField(ResourcePath, CNdbFieldValue(path));
    resource->SetField(ResourceFileName, CNdbFieldValue(path.section(u'/', -1)));
    resource->SetField(ResourceSize, CNdbFieldValue(NdbValueInt, static_cast<int>(payload.size())));
    resource->SetPayload(payload);
    return resource;
}

// A newsletter with something in every member.
std::unique_ptr<CNdbNewsletter> SampleNewsletter()
{
    // Every value is fixed except the time the log's CountAttempt records, so the result
    // serializes the same way on each call apart from that time.
    auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Spring news"));
    letter->SetField(NewsletterId, CNdbFieldValue(u"{LETTER}"));
    // Importance only takes an NdbValueIntCode value; TypeCheckFollowsTheFieldTable shows a plain
    // NdbValueInt being refused.
    letter->SetField(NewsletterImportance, CNdbFieldValue(NdbValueIntCode, 1));
    letter->SetField(NewsletterCreated, CNdbFieldValue(QDateTime(QDate(2007, 3, 1), QTime(9, 15, 30))));
    letter->SetField(NewsletterLastClassStyle, CNdbFieldValue(NdbValueInt, 3));

    // The pipeline refers to the image by the name "img-a", so the image must be stored under that
    // same name.
    letter->Project().SetImage(QStringLiteral("img-a"), Picture(2, 2, 0xFF336699));
    auto pipeline = GreTest::SamplePipeline(QStringLiteral("img-a"));
    // The key is read before the move, because the pipeline is no longer reachable through this
    // pointer afterwards; RoundTripKeepsEveryMember checks that a loaded pipeline's hash key
    // equals its map key.
    const QString pipelineKey = pipeline->GetHashKey();
    letter->Project().SetPipeline(pipelineKey, std::move(pipeline));

    CNdbLayout& layout = letter->Layout();
    layout.SetField(LayoutHtml, CNdbFieldValue(u"<h1>Spring</h1><p><span name=\"fc_130\">Ann</span></p>"));
    layout.SetField(LayoutPlainText, CNdbFieldValue(u"Spring"));
    // The byte count is given explicitly, so the payload is exactly eight bytes and the read-back
    // comparison checks every one of them.
    layout.AddResource(FileResource(QStringLiteral("img/logo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8)));
    layout.Attachments().push_back(FileResource(QStringLiteral("files/terms.pdf"), "%PDF-1.4"));
    layout.PageStyle().SetField(StyleMarginTop, CNdbFieldValue(8.0f, NdbUnitPx));

    // A class style with rule name "c3" whose colour refers to the palette entry "{BRAND}" by key;
    // after a load, FindStyleByTag("c3") yields this style and its colour text reads "P{BRAND}".
    auto classStyle = std::make_unique<CNdbStyle>();
    classStyle->SetField(StyleRuleName, CNdbFieldValue(u"c3"));
    classStyle->SetField(StyleColor, CNdbFieldValue(CNdbColor(QStringLiteral("{BRAND}"))));
    letter->SetStyle(QStringLiteral("{CLASS-3}"), std::move(classStyle));
    // Adds the seven presets beside the class style, so the sample holds eight styles, the count
    // RoundTripKeepsEveryMember expects.
    letter->EnsureDefaultStyles();
    // Supplies the palette entry the class style's colour names, so the key reference resolves
    // after a load.
    letter->Palette().AddColor(QStringLiteral("Brand"), QStringLiteral("{BRAND}"), CNdbRgba(10, 20, 30, 255));

    for (const char* email : {"ann@example.com", "bob@example.com"})
    {
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(QString::fromLatin1(email)));
        user->SetField(UserFirstName, CNdbFieldValue(QString::fromLatin1(email).section(u'@', 0, 0)));
        letter->Users().AddUser(std::move(user));
    }
    // After these calls, ann has one attempt and is sent, and bob is pending. The pending entry is
    // what the journal tests later overwrite.
    letter->Log().CountAttempt(QStringLiteral("ann@example.com"));
    letter->Log().SetStatus(NdbSendSent, QStringLiteral("ann@example.com"));
    letter->Log().SetStatus(NdbSendPending, QStringLiteral("bob@example.com"));

    letter->Sender().SetField(SenderFromAddress, CNdbFieldValue(u"news@example.com"));
    letter->Sender().SetField(SenderRelayPort, CNdbFieldValue(NdbValueInt, 587));
    // One handled bounce, so the round trip can show that loading replaces this map rather than
    // merging into it.
    letter->HandledBounces()[QStringLiteral("msg-1")] = true;
    return letter;
}

// Version 2007.2 is the archive version that carries the sender profile. Comparing two documents'
// Bytes therefore also compares their senders.
QByteArray Bytes(CNdbNewsletter& letter)
{
    return NdbTest::Write(
        [&letter](CPSArchive& archive)
        {
            archive.SetVersion(CPSArchive::MakeVersion(2007, 2));
            letter.Serialize(archive);
        });
}

// Fixture for tests that work on files; SavedSample adds a helper that writes the sample
// newsletter to a named file.
class NdbNewsletterFile : public NdbTest::FileTest
{
protected:
    // Saves with creator name and creator version 2007.1, the header the send tests expect a
    // marked file to keep. The save is checked with EXPECT because the path must still be
    // returned.
    QString SavedSample(const QString& name)
    {
        const QString path = Path(name);
        EXPECT_TRUE(SampleNewsletter()->Save(path, QStringLiteral("Kelvora"), 2007, 1));
        return path;
    }
};
} // namespace

// A fresh newsletter carries only its name, no styles and no template flag. Its layout's page
// style already holds four fields.
TEST(NdbNewsletter, NewNewsletterHasNameAndNoStyles)
{
    const CNdbNewsletter named(QStringLiteral("Hello"));
    EXPECT_EQ(named.GetKind(), NdbKindNewsletter);
    EXPECT_EQ(named.GetString(NewsletterName), "Hello");
    // The name is the only field set by the naming constructor; the default constructor at the end
    // of this test sets none at all.
    EXPECT_EQ(named.GetFields().size(), 1u);
    EXPECT_TRUE(named.Styles().empty());
    EXPECT_FALSE(named.IsModified());
    EXPECT_FALSE(named.IsTemplate());
    EXPECT_EQ(named.Layout().PageStyle().GetFields().size(), 4u);
    EXPECT_TRUE(CNdbNewsletter().GetFields().empty());
}

// SetField checks the value type against each known field id and refuses a mismatch, while an id
// outside the table (777) is taken with any value.
TEST(NdbNewsletter, TypeCheckFollowsTheFieldTable)
{
    CNdbNewsletter letter;
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_TRUE(letter.SetField(NewsletterImportance, CNdbFieldValue(NdbValueIntCode, 2)));
    EXPECT_FALSE(letter.SetField(NewsletterImportance, CNdbFieldValue(NdbValueInt, 2)));
    EXPECT_TRUE(letter.SetField(NewsletterCreated, CNdbFieldValue(now)));
    EXPECT_TRUE(letter.SetField(NewsletterTime200, CNdbFieldValue(now)));
    // A date field refuses a string value even when the text reads like a date.
    EXPECT_FALSE(letter.SetField(NewsletterCreated, CNdbFieldValue(u"today")));
    EXPECT_TRUE(letter.SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1)));
    EXPECT_TRUE(letter.SetField(NewsletterFlag510, CNdbFieldValue(NdbValueBool, 0)));
    EXPECT_FALSE(letter.SetField(NewsletterFlag510, CNdbFieldValue(NdbValueInt, 0)));
    EXPECT_TRUE(letter.SetField(NewsletterLastClassStyle, CNdbFieldValue(NdbValueInt, 4)));
    EXPECT_FALSE(letter.SetField(NewsletterLastClassStyle, CNdbFieldValue(u"4")));
    EXPECT_FALSE(letter.SetField(NewsletterPath, CNdbFieldValue(NdbValueBool, 1)));
    EXPECT_TRUE(letter.SetField(NewsletterPath, CNdbFieldValue(u"/home/u/Spring.kvnl")));
    // An unknown field id is accepted with any value type.
    EXPECT_TRUE(letter.SetField(777, CNdbFieldValue(u"any")));
    EXPECT_EQ(letter.GetPath(), "/home/u/Spring.kvnl");
    EXPECT_TRUE(letter.IsTemplate());
}

// Checks each of the seven presets field by field against a table of key, display name, element
// tag, font, size, weight, italic flag and top and bottom margins.
TEST(NdbNewsletter, DefaultStylesHoldTheirPresets)
{
    CNdbNewsletter letter;
    letter.EnsureDefaultStyles();
    ASSERT_EQ(letter.Styles().size(), 7u);

    struct Expected
    {
        const char* key;
        const char* name;
        const char* element;
        const char* family;
        const char* size;
        int weight;
        int style;
        const char* top;
        const char* bottom;
    };
    // Headings 1 to 3 use "Arial, Verdana" with margins of 12px and 3px; headings 4 to 6 and
    // Normal use Verdana with smaller margins. Only headings 2 and 5 have a style value of 1.
    const Expected presets[] = {
        {"{1B143B6C-323B-42D7-82D7-1D9EF454DBA4}", "Heading 1", "h1", "Arial, Verdana", "15pt", 1, 0, "12px",
         "3px"},
        {"{209CCC29-A9B4-45AA-9A22-4595D34FD885}", "Heading 2", "h2", "Arial, Verdana", "13pt", 1, 1, "12px",
         "3px"},
        {"{36628ABD-9793-4793-BDC0-135DD9F25EDF}", "Heading 3", "h3", "Arial, Verdana", "12pt", 1, 0, "12px",
         "3px"},
        {"{4E229165-DA33-4097-BB57-AA5371296448}", "Heading 4", "h4", "Verdana", "11pt", 1, 0, "6px", "2px"},
        {"{5A68E4F1-45CE-48E2-88FA-A107A2B68B3F}", "Heading 5", "h5", "Verdana", "10pt", 1, 1, "6px", "2px"},
        {"{66471195-DCC8-4E57-B87B-DCD02BA916C5}", "Heading 6", "h6", "Verdana", "9pt", 1, 0, "3px", "0"},
        {"{016B14AA-389E-408C-A753-FEBD03303CF1}", "Normal", "normal", "Verdana", "9pt", 0, 0, "0", "0"},
    };
    for (const Expected& preset : presets)
    {
        SCOPED_TRACE(preset.name);
        const CNdbStyle* style = letter.FindStyleByKey(QString::fromLatin1(preset.key));
        ASSERT_NE(style, nullptr);
        const auto& fields = style->GetFields();
        // Every preset holds exactly twelve fields, so the twelve assertions below cover each
        // preset completely.
        EXPECT_EQ(fields.size(), 12u);
        EXPECT_TRUE(style->IsElementStyle());
        EXPECT_EQ(style->GetName(), preset.name);
        EXPECT_EQ(style->GetString(StyleRuleName), preset.element);
        EXPECT_EQ(style->GetString(StyleFontFamily), preset.family);
        EXPECT_EQ(fields.at(StyleFontSize).FormatLength(), preset.size);
        EXPECT_EQ(fields.at(StyleFontWeight).GetType(), NdbValueFontWeight);
        EXPECT_EQ(fields.at(StyleFontWeight).GetInt(), preset.weight);
        EXPECT_EQ(fields.at(StyleFontStyle).GetType(), NdbValueFontStyle);
        EXPECT_EQ(fields.at(StyleFontStyle).GetInt(), preset.style);
        EXPECT_EQ(fields.at(StyleMarginTop).FormatLength(), preset.top);
        EXPECT_EQ(fields.at(StyleMarginBottom).FormatLength(), preset.bottom);
        EXPECT_EQ(fields.at(StyleMarginLeft).FormatLength(), "0");
        EXPECT_EQ(fields.at(StyleMarginRight).GetUnit(), NdbUnitPx);
        EXPECT_EQ(style->GetTextDecorationText(), "none");
    }
}

// EnsureDefaultStyles only fills keys that are missing: a style already stored under a preset key
// stays exactly as it is.
TEST(NdbNewsletter, EnsureDefaultStylesKeepsChangedOnesAndRestoresMissing)
{
    CNdbNewsletter letter;
    auto changed = std::make_unique<CNdbStyle>();
    changed->SetField(StyleFontSize, CNdbFieldValue(20.0f, NdbUnitPt));
    // This replacement holds one field, the 20pt font size; no preset field is merged into it.
    letter.SetStyle(Heading2Key, std::move(changed));
    letter.EnsureDefaultStyles();
    EXPECT_EQ(letter.Styles().size(), 7u);
    // Still one field after EnsureDefaultStyles, so the preset did not overwrite or extend the
    // changed style.
    EXPECT_EQ(letter.FindStyleByKey(Heading2Key)->GetFields().size(), 1u);
    EXPECT_EQ(letter.FindStyleByKey(Heading2Key)->GetFields().at(StyleFontSize).FormatLength(), "20pt");

    // RemoveStyle takes the style object, found here through its key, and returns true when the
    // newsletter held it. The next EnsureDefaultStyles puts "Normal" back.
    EXPECT_TRUE(letter.RemoveStyle(letter.FindStyleByKey(NormalKey)));
    EXPECT_EQ(letter.FindStyleByKey(NormalKey), nullptr);
    letter.EnsureDefaultStyles();
    EXPECT_EQ(letter.FindStyleByKey(NormalKey)->GetName(), "Normal");
}

// FindStyleByTag matches the rule name exactly and with case: "h1" finds the Heading 1 preset,
// while "H1" and an unused tag find nothing.
TEST(NdbNewsletter, StyleLookUpsAndReplacement)
{
    CNdbNewsletter letter;
    letter.EnsureDefaultStyles();
    EXPECT_EQ(letter.FindStyleByTag("h1"), letter.FindStyleByKey("{1B143B6C-323B-42D7-82D7-1D9EF454DBA4}"));
    EXPECT_EQ(letter.FindStyleByTag("H1"), nullptr);
    EXPECT_EQ(letter.FindStyleByTag("c1"), nullptr);

    // Two styles for one tag: the smaller key wins.
    auto later = std::make_unique<CNdbStyle>();
    later->SetField(StyleRuleName, CNdbFieldValue(u"c1"));
    auto earlier = std::make_unique<CNdbStyle>();
    earlier->SetField(StyleRuleName, CNdbFieldValue(u"c1"));
    // The pointer is kept before the move. "{A}" sorts before "{B}", so FindStyleByTag returns
    // this style even though it was stored second.
    const CNdbStyle* expected = earlier.get();
    letter.SetStyle("{B}", std::move(later));
    letter.SetStyle("{A}", std::move(earlier));
    EXPECT_EQ(letter.FindStyleByTag("c1"), expected);

    // SetStyle under an existing key replaces that entry instead of adding one: the count is 9,
    // the seven presets plus "{A}" and "{B}".
    letter.SetStyle("{A}", std::make_unique<CNdbStyle>());
    EXPECT_NE(letter.FindStyleByKey("{A}"), expected);
    EXPECT_EQ(letter.Styles().size(), 9u);

    auto keyless = std::make_unique<CNdbStyle>();
    const CNdbStyle* stored = keyless.get();
    // An empty key makes SetStyle generate one. The generated key is 38 characters long, the same
    // length as each preset key.
    letter.SetStyle({}, std::move(keyless));
    ASSERT_EQ(letter.Styles().size(), 10u);
    const auto entry = std::find_if(letter.Styles().begin(), letter.Styles().end(),
                                    [stored](const auto& e) { return e.second.get() == stored; });
    ASSERT_NE(entry, letter.Styles().end());
    EXPECT_EQ(entry->first.size(), 38);

    // RemoveStyle returns false and leaves the map alone both for a style it does not hold and for
    // null.
    CNdbStyle foreign;
    EXPECT_FALSE(letter.RemoveStyle(&foreign));
    EXPECT_FALSE(letter.RemoveStyle(nullptr));
    EXPECT_EQ(letter.Styles().size(), 10u);
    // DeleteAllStyles also removes the presets, leaving the map empty.
    letter.DeleteAllStyles();
    EXPECT_TRUE(letter.Styles().empty());
}

// At version 2007.2 the archive ends with the sender profile's root; at the archive's default
// version that tail is left out and the other bytes are identical.
TEST(NdbNewsletter, SenderProfileIsArchivedOnlyAfter2007_0)
{
    auto letter = SampleNewsletter();
    const QByteArray current = Bytes(*letter);
    // No SetVersion call here, so the write uses the archive's default version.
    const QByteArray old = NdbTest::Write([&letter](CPSArchive& archive) { letter->Serialize(archive); });
    const QByteArray sender = NdbTest::WriteRoot(letter->Sender());
    EXPECT_TRUE(current.endsWith(sender));
    // Cutting the sender's bytes off the end of the 2007.2 bytes gives exactly the default-version
    // bytes, so the sender is written last and nothing before it changes with the version.
    EXPECT_EQ(old, current.left(current.size() - sender.size()));

    // Read at the default version, the profile keeps what it had.
    CNdbNewsletter read;
    // The reader's sender is given a value first. Because old bytes carry no sender, a load that
    // left it alone is told apart from one that cleared it.
    read.Sender().SetField(SenderFromAddress, CNdbFieldValue(u"mine@example.com"));
    ASSERT_TRUE(NdbTest::ReadRoot(old, read));
    EXPECT_EQ(read.Sender().GetString(SenderFromAddress), "mine@example.com");
}

// Saves the full sample and loads it back. Equal Bytes show that every archived member survived;
// the checks after that spot-check the values themselves.
TEST_F(NdbNewsletterFile, RoundTripKeepsEveryMember)
{
    auto letter = SampleNewsletter();
    letter->SetModified(true);
    const QString path = Path("Spring.kvnl");
    // Save takes a creator name and a creator version; both land in the header after the format
    // tag "KVN" and the format version 2007.2.
    ASSERT_TRUE(letter->Save(path, "Kelvora", 2007, 1));
    EXPECT_FALSE(letter->IsModified());
    // A successful save has already cleared the modified flag, so the header is checked on a file
    // that needs no further write.
    EXPECT_TRUE(NdbTest::ReadAll(path).startsWith(NdbTest::Header("KVN", 2007, 2, "Kelvora", 2007, 1)));

    CNdbNewsletter read;
    read.SetModified(true);
    // A stale entry in the reader, so the following load has to prove that it replaces the
    // handled-bounce map rather than adding to it.
    read.HandledBounces()[QStringLiteral("old")] = true;
    ASSERT_TRUE(read.Load(path));
    EXPECT_FALSE(read.IsModified());
    // Only the file's "msg-1" remains; the reader's "old" entry is gone.
    EXPECT_EQ(read.HandledBounces(), (std::map<QString, bool>{{QStringLiteral("msg-1"), true}}))
        << "returned mail taken in stays taken in";
    // Both sides go through Bytes at the same version, so any member lost or changed in the file
    // round trip shows up as a difference.
    EXPECT_EQ(Bytes(read), Bytes(*letter));

    EXPECT_EQ(read.GetString(NewsletterName), "Spring news");
    // The seven presets plus the "c3" class style.
    EXPECT_EQ(read.Styles().size(), 8u);
    EXPECT_EQ(read.FindStyleByTag("c3")->GetFields().at(StyleColor).GetColor()->ToText(), "P{BRAND}");
    EXPECT_EQ(read.Palette().FindColorByKey("{BRAND}")->GetName(), "Brand");
    ASSERT_NE(read.Layout().FindResourceByPath("img/logo.png"), nullptr);
    EXPECT_EQ(read.Layout().FindResourceByPath("img/logo.png")->GetPayload(),
              QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(read.Layout().Attachments()[0]->GetPayload(), "%PDF-1.4");
    EXPECT_EQ(read.Users().GetCount(), 2);
    EXPECT_EQ(read.Log().FindEntry("ann@example.com")->GetAttempts(), 1);
    EXPECT_EQ(read.Log().FindEntry("bob@example.com")->GetInt(LogEntryStatus), NdbSendPending);
    // The default of 25 would be returned only for a missing field; reading 587 shows the port was
    // read from the file.
    EXPECT_EQ(read.Sender().GetInt(SenderRelayPort, 25), 587);
    ASSERT_EQ(read.Project().GetPipelines().size(), 1u);
    // The one pipeline is read back under the key it was saved with, and that key is still its own
    // hash key.
    const auto& [key, pipeline] = *read.Project().GetPipelines().begin();
    EXPECT_EQ(pipeline->GetHashKey(), key);
    EXPECT_EQ(pipeline->GetRootGroup().GetLayerCount(), 3);
    EXPECT_EQ(read.Project().GetImage("img-a")->GetBitmap().pixel(1, 1), 0xFF336699u);
}

// The numbering of objects and every byte around it are the file format: a document whose every
// value is fixed saves to the very bytes that earlier versions of the program wrote for it.
TEST_F(NdbNewsletterFile, FixedDocumentSavesToTheBytesItAlwaysHad)
{
    // Every time and id in this document is made fixed, so the saved file's SHA-256 digest can be
    // compared with a constant.
    auto letter = SampleNewsletter();
    // Returned mail taken in came later than the bytes below.
    letter->HandledBounces().clear();
    // A fixed base time. Reader i logs its attempt i seconds after it, so every log time is known
    // in advance.
    const QDateTime when(QDate(2007, 4, 2), QTime(10, 30, 0));
    // Adds 300 readers, each with a user record, a log attempt and a status, so the file grows
    // past the small sample.
    for (int i = 0; i < 300; ++i)
    {
        const QString email = QStringLiteral("reader%1@example.com").arg(i);
        auto user = std::make_unique<CNdbUser>();
        user->SetField(UserEmail, CNdbFieldValue(email));
        user->SetField(UserLastName, CNdbFieldValue(QStringLiteral("Reader %1").arg(i)));
        letter->Users().AddUser(std::move(user));
        letter->Log().CountAttempt(email, when.addSecs(i));
        // Every third reader, i equal to 0, 3, and so on up to 297, fails: 100 failures and 200
        // sends.
        letter->Log().SetStatus(i % 3 == 0 ? NdbSendFailed : NdbSendSent, email);
    }
    // Sets every user's id, the sample's two included, to a fixed text "{USER-0}" to "{USER-301}",
    // since the bytes must not depend on ids set elsewhere.
    for (int i = 0; i < letter->Users().GetCount(); ++i)
        letter->Users().GetUserAt(i)->SetField(UserId, CNdbFieldValue(QStringLiteral("{USER-%1}").arg(i)));
    // The sample counts its attempt at the present time.
    ASSERT_TRUE(letter->Log().RemoveEntry(QStringLiteral("ann@example.com")));
    letter->Log().CountAttempt(QStringLiteral("ann@example.com"), when);
    letter->Log().SetStatus(NdbSendSent, QStringLiteral("ann@example.com"));

    const QString path = Path("Fixed.kvnl");
    ASSERT_TRUE(letter->Save(path, QStringLiteral("Kelvora"), 2007, 1));
    const QByteArray saved = NdbTest::ReadAll(path);
    // Compares a hex SHA-256 of the whole saved file with a stored digest; on failure the message
    // shows the file size to help locate the change.
    EXPECT_EQ(QCryptographicHash::hash(saved, QCryptographicHash::Sha256).toHex(),
              "5a7268d88372ed26c86d68ba72ed90ece5a8eae0c49a9d5c2d25f3769c18f048")
        << saved.size() << " bytes";
}

// Load reads the format version from the header and refuses only a version newer than 2007.2. The
// tag text is never compared, so "KVNLT" or "anything" load the same way.
TEST_F(NdbNewsletterFile, VersionsAreRefusedOnlyWhenNewerAndTagsAreNotLookedAt)
{
    // Each case lists a tag, a major and minor version, and whether Load should accept the file.
    const NdbTest::VersionCase cases[] = {
        {"KVN", 2007, 2, true},   {"KVN", 2007, 0, true},      {"KVN", 2006, 9, true},
        {"KVNLT", 2007, 2, true}, {"anything", 2007, 2, true}, {"KVN", 2007, 3, false},
        {"KVN", 2008, 0, false},
    };
    auto letter = SampleNewsletter();
    for (const NdbTest::VersionCase& c : cases)
    {
        SCOPED_TRACE(c.ToString());
        const QString path = Path("versions.kvnl");
        // WriteWithHeader writes the given header followed by the sample's archive.
        ASSERT_TRUE(NdbTest::WriteWithHeader(path, c.ToHeader(), *letter));
        CNdbNewsletter read;
        EXPECT_EQ(read.Load(path), c.accepted);
        EXPECT_EQ(read.Users().GetCount(), c.accepted ? 2 : 0);
        // Only at exactly 2007.2 is the sender read; older accepted versions load without it, and
        // refused files load nothing, so the reader's users stay at 0.
        const bool hasSender = c.accepted && c.major == 2007 && c.minor == 2;
        EXPECT_EQ(read.Sender().GetString(SenderFromAddress), hasSender ? "news@example.com" : "");
    }
}

// An older file loads without a sender profile, and saving it writes the current format with the
// profile included.
TEST_F(NdbNewsletterFile, OldFormatIsSavedAgainWithTheSenderProfile)
{
    auto letter = SampleNewsletter();
    const QString path = Path("old.kvnl");
    // A 2007.0 header with no creator name and creator version 0.0.
    ASSERT_TRUE(NdbTest::WriteWithHeader(path, {"KVN", 2007, 0, {}, 0, 0}, *letter));
    CNdbNewsletter read;
    ASSERT_TRUE(read.Load(path));
    EXPECT_TRUE(read.Sender().GetFields().empty());
    // An empty creator name and version 0.0 are accepted by Save.
    ASSERT_TRUE(read.Save(path, {}, 0, 0));
    const QByteArray bytes = NdbTest::ReadAll(path);
    EXPECT_TRUE(bytes.startsWith(NdbTest::Header("KVN", 2007, 2)));
    // The file ends with the sender's kind tag followed by a zero, written for a sender that has
    // no fields.
    EXPECT_TRUE(bytes.endsWith(Int(NdbKindSender) + Int(0)));
}

// A newsletter saved with no styles at all gets the seven presets when loaded; a saved preset that
// was changed comes back unchanged.
TEST_F(NdbNewsletterFile, FileWithoutDefaultStylesGetsThemBackAndKeepsChangedOnes)
{
    CNdbNewsletter bare;
    const QString path = Path("bare.kvnl");
    // The newsletter has no styles here, so the file holds none.
    ASSERT_TRUE(bare.Save(path, {}, 0, 0));
    CNdbNewsletter read;
    ASSERT_TRUE(read.Load(path));
    // The load added the seven presets, although the file held no style.
    EXPECT_EQ(read.Styles().size(), 7u);

    auto changed = std::make_unique<CNdbStyle>();
    changed->SetField(StyleDisplayName, CNdbFieldValue(u"Heading 2"));
    changed->SetField(StyleFontSize, CNdbFieldValue(20.0f, NdbUnitPt));
    // The changed Heading 2 holds two fields: a display name and a 20pt size.
    bare.SetStyle(Heading2Key, std::move(changed));
    ASSERT_TRUE(bare.Save(path, {}, 0, 0));
    CNdbNewsletter again;
    ASSERT_TRUE(again.Load(path));
    EXPECT_EQ(again.Styles().size(), 7u);
    EXPECT_EQ(again.FindStyleByKey(Heading2Key)->GetFields().at(StyleFontSize).FormatLength(), "20pt");
    // Two fields after the load, so the preset was not merged into the saved style.
    EXPECT_EQ(again.FindStyleByKey(Heading2Key)->GetFields().size(), 2u);
}

// A load that fails partway leaves the newsletter exactly as it was before: name, styles, users
// and modified flag are all unchanged.
TEST_F(NdbNewsletterFile, DamagedFileLeavesTheNewsletterAsItWas)
{
    // Without the project's images the file stays small enough to try every cut, in memory.
    auto letter = SampleNewsletter();
    // Removing the images and pipelines keeps the file small, since the loop below tries every
    // prefix of it.
    letter->Project().RemoveAllImages();
    letter->Project().RemoveAllPipelines();
    const QString good = Path("good.kvnl");
    ASSERT_TRUE(letter->Save(good, {}, 0, 0));
    const QByteArray bytes = NdbTest::ReadAll(good);
    // Tries every cut length from 0 up to one byte short of the whole file; each truncated stream
    // must fail to load.
    for (qsizetype length = 0; length < bytes.size(); ++length)
    {
        CPSStreamMemory stream;
        // The stream reads from memory, so the loop writes no file for each length.
        stream.SetBuffer(bytes.left(length));
        stream.Open(CPSStreamMemory::ModeRead);
        CNdbNewsletter read(QStringLiteral("Mine"));
        read.SetModified(true);
        // The cut length is printed on failure, which shows exactly where the reader accepted a
        // short stream.
        ASSERT_FALSE(read.LoadFromStream(stream)) << length;
        EXPECT_EQ(read.GetString(NewsletterName), "Mine");
        EXPECT_TRUE(read.Styles().empty());
        EXPECT_EQ(read.Users().GetCount(), 0);
        // The modified flag, set to true before the load, is still true, so a failed load does not
        // reset it.
        EXPECT_TRUE(read.IsModified());
    }

    const QString damaged = Path("damaged.kvnl");
    // The same cut on disk: the file is one byte short of a complete save.
    ASSERT_TRUE(NdbTest::WriteAll(damaged, bytes.left(bytes.size() - 1)));
    CNdbNewsletter read;
    EXPECT_FALSE(read.Load(damaged));
    // A missing file fails too, and the same reader then loads the good file, so an earlier
    // failure leaves no state that blocks a later load.
    EXPECT_FALSE(read.Load(Path("none.kvnl")));
    EXPECT_TRUE(read.Load(good));
}

// The kind word stored in a file is not used: each class loads under its own kind, whatever the
// file says.
TEST_F(NdbNewsletterFile, FileCannotChangeTheKindOfItsDocument)
{
    // The shell takes a document of kind 7 for a mailing list and one of kind 1 for a newsletter.
    auto letter = SampleNewsletter();
    const QString letterPath = Path("kind.kvnl");
    // mid(4) drops the first four bytes of the archive, the written kind, and the Int inserted
    // before them puts a mail-group kind in its place.
    ASSERT_TRUE(NdbTest::WriteAll(letterPath, NdbTest::Header("KVN", 2007, 2) + Int(NdbKindMailGroup) +
                                                  Bytes(*letter).mid(4)));
    CNdbNewsletter readLetter;
    ASSERT_TRUE(readLetter.Load(letterPath));
    // The newsletter keeps NdbKindNewsletter, although the file named a mail-group kind.
    EXPECT_EQ(readLetter.GetKind(), NdbKindNewsletter);

    CNdbMailGroup group;
    const QString groupPath = Path("kind.kvmg");
    // The mirror case: a mail-group file that names the newsletter kind.
    ASSERT_TRUE(NdbTest::WriteAll(groupPath, NdbTest::Header("KVM", 2007, 0) + Int(NdbKindNewsletter) +
                                                 NdbTest::WriteRoot(group).mid(4)));
    CNdbMailGroup readGroup;
    ASSERT_TRUE(readGroup.Load(groupPath));
    EXPECT_EQ(readGroup.GetKind(), NdbKindMailGroup);
}

// A template file has the "KVNLT" tag, the newsletter archive, the object map and, at its very
// end, the text map. Loading merges the maps into those passed in.
TEST_F(NdbNewsletterFile, TemplateRoundTripCarriesTheExtras)
{
    auto letter = SampleNewsletter();
    letter->SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1));
    CNdbNewsletter::ObjectMap objects;
    // A user object saved under "sample", and a null pointer under "empty" that must come back as
    // null.
    objects.emplace("sample", std::make_unique<CNdbUser>());
    // A null entry is kept as an entry: two objects are read back, one of them null.
    objects.emplace("empty", nullptr);
    const CNdbNewsletter::TextMap texts{{"title", "Spring"}, {"lang", "en"}};
    const QString path = Path("Spring.kvnlt");
    // The fourth argument is the creator name; the creator version in the header comes out as
    // 2007.1 without being passed here.
    ASSERT_TRUE(letter->SaveTemplate(path, objects, texts, "Kelvora"));
    const QByteArray bytes = NdbTest::ReadAll(path);
    EXPECT_TRUE(bytes.startsWith(NdbTest::Header("KVNLT", 2007, 2, "Kelvora", 2007, 1)));
    // The text map is written as a count and then key-value pairs in key order: "lang" sorts
    // before "title", so the file ends with 2, "lang", "en", "title", "Spring".
    EXPECT_TRUE(bytes.endsWith(Int(2) + Text("lang") + Text("en") + Text("title") + Text("Spring")));

    CNdbNewsletter read;
    CNdbNewsletter::ObjectMap readObjects;
    CNdbNewsletter::TextMap readTexts{{"title", "mine"}};
    // readTexts already holds "title" with the value "mine" before the load.
    ASSERT_TRUE(read.LoadTemplate(path, readObjects, readTexts));
    EXPECT_TRUE(read.IsTemplate());
    EXPECT_EQ(Bytes(read), Bytes(*letter));
    ASSERT_EQ(readObjects.size(), 2u);
    EXPECT_NE(dynamic_cast<CNdbUser*>(readObjects["sample"].get()), nullptr);
    EXPECT_EQ(readObjects["empty"], nullptr);
    // The loaded "lang" is added, but "title" keeps "mine": a loaded text does not replace a key
    // the caller already has.
    EXPECT_EQ(readTexts, (CNdbNewsletter::TextMap{{"title", "mine"}, {"lang", "en"}}));

    // A template opens as a newsletter too, flag and all.
    CNdbNewsletter asNewsletter;
    ASSERT_TRUE(asNewsletter.Load(path));
    EXPECT_TRUE(asNewsletter.IsTemplate());
}

// LoadTemplate needs a template file and a true flag, at a version no newer than the reader's. It
// refuses the rest and fills neither the newsletter nor the maps.
TEST_F(NdbNewsletterFile, TemplateLoadRefusesOtherFiles)
{
    CNdbNewsletter::ObjectMap objects;
    CNdbNewsletter::TextMap texts;
    auto letter = SampleNewsletter();

    // A newsletter file, even one with the template flag.
    letter->SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1));
    // A plain newsletter save, even with the flag true, is refused by LoadTemplate.
    ASSERT_TRUE(letter->Save(Path("flagged.kvnl"), {}, 0, 0));
    CNdbNewsletter read;
    EXPECT_FALSE(read.LoadTemplate(Path("flagged.kvnl"), objects, texts));

    // Template files without the flag, or with it false, or of a newer format.
    letter->RemoveField(NewsletterTemplateFlag);
    // Saved as a template with the flag removed.
    ASSERT_TRUE(letter->SaveTemplate(Path("absent.kvnlt"), objects, texts, {}));
    letter->SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 0));
    ASSERT_TRUE(letter->SaveTemplate(Path("false.kvnlt"), objects, texts, {}));
    letter->SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1));
    // A template header whose version 2007.3 is newer than the reader's 2007.2.
    ASSERT_TRUE(NdbTest::WriteWithHeader(Path("newer.kvnlt"), {"KVNLT", 2007, 3, {}, 0, 0}, *letter));
    // Each refusal leaves the newsletter without users, so no part of the file was taken in.
    for (const char* name : {"absent.kvnlt", "false.kvnlt", "newer.kvnlt"})
    {
        CNdbNewsletter other;
        EXPECT_FALSE(other.LoadTemplate(Path(name), objects, texts)) << name;
        EXPECT_EQ(other.Users().GetCount(), 0) << name;
    }
    // The caller's maps are still empty after every refused load.
    EXPECT_TRUE(objects.empty());
    EXPECT_TRUE(texts.empty());
}

// Every document: a small version saved first, then a larger one whose write fails halfway.
TEST_F(NdbNewsletterFile, FailedSaveKeepsThePreviousFile)
{
    // Each document pairs a file name with a save that makes a small or a large version, and a
    // load that reports success.
    struct Document
    {
        const char* name;
        std::function<bool(const QString&, bool large)> save;
        std::function<bool(const QString&)> load;
    };
    // 256 KiB of data, four times the 64 KiB write limit set below, so a large save cannot
    // complete.
    const QByteArray big(256 * 1024, 'x');
    const Document documents[] = {
        {"letter.kvnl",
         [&big](const QString& path, bool large)
         {
             CNdbNewsletter letter;
             letter.SetModified(true);
             // Only the large version carries the big resource.
             if (large)
                 letter.Layout().AddResource(FileResource("img/big.png", big));
             const bool saved = letter.Save(path, {}, 0, 0);
             // The modified flag is cleared exactly when the save succeeds; a failed save leaves
             // it set.
             EXPECT_EQ(letter.IsModified(), !saved);
             return saved;
         },
         [](const QString& path) { return CNdbNewsletter().Load(path); }},
        {"letter.kvnlt",
         [&big](const QString& path, bool large)
         {
             CNdbNewsletter letter;
             letter.SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1));
             CNdbNewsletter::TextMap texts;
             if (large)
                 texts["big"] = QString::fromLatin1(big);
             // The template carries its bulk in a text entry instead of a resource.
             return letter.SaveTemplate(path, {}, texts, {});
         },
         [](const QString& path)
         {
             CNdbNewsletter::ObjectMap objects;
             CNdbNewsletter::TextMap texts;
             return CNdbNewsletter().LoadTemplate(path, objects, texts);
         }},
        {"members.kvmg",
         [&big](const QString& path, bool large)
         {
             CNdbMailGroup group;
             group.SetModified(true);
             if (large)
                 group.SetField(MailGroupName, CNdbFieldValue(QString::fromLatin1(big)));
             const bool saved = group.Save(path, {}, 0, 0);
             EXPECT_EQ(group.IsModified(), !saved);
             return saved;
         },
         [](const QString& path) { return CNdbMailGroup().Load(path); }},
        {"newsletter.kvsc",
         [&big](const QString& path, bool large)
         {
             CNdbShortcuts store;
             // The shortcut store grows through a link whose name is the big text.
             if (large)
                 store.AddRecentLink(
                     std::make_unique<CNdbShortcutLink>(QString::fromLatin1(big), "/x.kvnl", 1));
             return store.Save(path, {});
         },
         [](const QString& path) { return CNdbShortcuts().Load(path); }},
    };
    for (const Document& document : documents)
    {
        SCOPED_TRACE(document.name);
        const QString path = Path(document.name);
        ASSERT_TRUE(document.save(path, false));
        const QByteArray before = NdbTest::ReadAll(path);
        // Set to true first, so the assertion after the block shows the large save really returned
        // false.
        bool saved = true;
        {
            // The limit lasts only for this block, so the later load and save run without it.
            const NdbTest::FileSizeLimit limit(64 * 1024);
            saved = document.save(path, true);
        }
        EXPECT_FALSE(saved);
        // The file holds the small version's bytes unchanged after the failed large save.
        EXPECT_EQ(NdbTest::ReadAll(path), before);
        EXPECT_TRUE(document.load(path));
        // A save into a folder that does not exist fails as well.
        EXPECT_FALSE(document.save(Path(QStringLiteral("no/such/folder/") + document.name), false));
    }
    // Only the four document files remain in the folder, so no failed save left another file
    // behind.
    EXPECT_EQ(FolderFiles(), QStringList({"letter.kvnl", "letter.kvnlt", "members.kvmg", "newsletter.kvsc"}));
}

// The seeds of the newsletter fuzz target: written with KV_WRITE_FUZZ_SEEDS=1, and loaded on
// every run so that they stay readable newsletters.
TEST_F(NdbNewsletterFile, FuzzSeedsLoad)
{
    // KV_SOURCE_DIR is pasted as a string literal in front of the corpus path, so it must be a
    // literal string itself.
    const QString corpus = QStringLiteral(KV_SOURCE_DIR "/fuzz/newsletter/corpus/");
    // Only with KV_WRITE_FUZZ_SEEDS set does the test write the seed files; every run loads them.
    if (qEnvironmentVariableIsSet("KV_WRITE_FUZZ_SEEDS"))
    {
        ASSERT_TRUE(QDir().mkpath(corpus));
        auto letter = SampleNewsletter();
        ASSERT_TRUE(letter->Save(corpus + "sample.kvnl", "Kelvora", 2007, 1));
        ASSERT_TRUE(
            NdbTest::WriteWithHeader(corpus + "format-2007.0.kvnl", {"KVN", 2007, 0, {}, 0, 0}, *letter));
        letter->SetField(NewsletterTemplateFlag, CNdbFieldValue(NdbValueBool, 1));
        CNdbNewsletter::ObjectMap objects;
        objects.emplace("user", std::make_unique<CNdbUser>());
        ASSERT_TRUE(letter->SaveTemplate(corpus + "template.kvnlt", objects, {{"key", "value"}}, {}));
        ASSERT_TRUE(CNdbNewsletter().Save(corpus + "empty.kvnl", {}, 0, 0));
    }
    // Every file in the corpus folder is loaded as a newsletter, the template seed included.
    const QStringList seeds = QDir(corpus).entryList(QDir::Files);
    // Exactly four seeds: the sample, its 2007.0 form, the template and the empty newsletter.
    EXPECT_EQ(seeds.size(), 4);
    for (const QString& seed : seeds)
        EXPECT_TRUE(CNdbNewsletter().Load(corpus + seed)) << seed.toStdString();
}

// A send marks the file as it is on disk; opened with its journal, the newsletter takes the
// send's statuses in and the next save leaves neither mark nor journal. The mark is a field of
// the newsletter's own, so the file keeps its format and an older reader opens it.
TEST_F(NdbNewsletterFile, AMarkedFileOpenedWithItsJournalTakesItInAndIsSavedUnmarked)
{
    // The sample holds ann as sent and bob as pending.
    const QString path = SavedSample("marked.kvnl");
    // PathFor names the journal beside the newsletter; for "marked.kvnl" the mark records
    // "marked.kvnl.journal".
    const QString journalPath = CNdbSendJournal::PathFor(path);
    // One second before now, so a start time stored at a coarser clock resolution still passes the
    // lower bound.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    {
        // The journal is opened before the file is marked, so the journal exists when the mark
        // records its name.
        CNdbSendJournal journal(path);
        ASSERT_TRUE(journal.Open());
        // MarkSendStarted changes the saved file itself; the header check after the block shows
        // the creator fields stay as they were.
        ASSERT_TRUE(CNdbNewsletter::MarkSendStarted(path));
        ASSERT_TRUE(journal.HandOver(QStringLiteral("bob@example.com")));
        // The journal records bob as handed over and then as sent. Closing it at the end of this
        // block leaves its lines on disk.
        ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("bob@example.com"), {}, false));
    }
    // The file keeps the creator its header named.
    EXPECT_TRUE(NdbTest::ReadAll(path).startsWith(NdbTest::Header("KVN", 2007, 2, "Kelvora", 2007, 1)));
    {
        // LoadFromStream reads the file but not the journal, so the mark and bob's old pending
        // status are still visible here.
        CNdbNewsletter stored;
        CPSStreamFile stream;
        ASSERT_TRUE(stream.Open(path, true, false));
        ASSERT_TRUE(stored.LoadFromStream(stream));
        // The mark stores the journal's file name only, without a folder.
        EXPECT_EQ(stored.UnfinishedSendJournal(), "marked.kvnl.journal");
        // The start time lies between the moment before the mark and now.
        EXPECT_GE(stored.UnfinishedSendStart(), before);
        EXPECT_LE(stored.UnfinishedSendStart(), QDateTime::currentDateTime());
        // Everything else stays as the file had it.
        EXPECT_EQ(stored.Users().GetCount(), 2);
        EXPECT_EQ(stored.Sender().GetString(SenderFromAddress), "news@example.com");
    }

    CNdbNewsletter reopened;
    // Load also reads the journal: the mark is dropped, bob becomes sent, and the newsletter is
    // marked modified because it now differs from its file.
    ASSERT_TRUE(reopened.Load(path));
    EXPECT_EQ(reopened.UnfinishedSendJournal(), "");
    // Modified, so the statuses taken from the journal reach the file on the next save.
    EXPECT_TRUE(reopened.IsModified());
    EXPECT_EQ(reopened.Log().FindEntry(QStringLiteral("bob@example.com"))->GetInt(LogEntryStatus),
              NdbSendSent);
    ASSERT_TRUE(reopened.Save(path, QStringLiteral("Kelvora"), 2007, 1));
    // Saving the document deletes the journal, and the saved file has no mark.
    EXPECT_FALSE(QFile::exists(journalPath));
    CNdbNewsletter saved;
    ASSERT_TRUE(saved.Load(path));
    EXPECT_EQ(saved.UnfinishedSendJournal(), "");
    EXPECT_FALSE(saved.IsModified());
}

// Without its journal a marked file keeps the mark when loaded: whom the send mailed is not known.
// Taken as unknown are exactly the recipients the send could have mailed.
TEST_F(NdbNewsletterFile, AMarkedFileWithoutItsJournalKeepsTheMarkUntilItsRecipientsAreTakenAsUnknown)
{
    // For each recipient: the status logged before the send, whether the recipient is blocked, and
    // the expected status once TakeUnfinishedSendAsUnknown has run.
    const struct
    {
        const char* address;
        int loggedStatus;
        bool blocked;
        int statusAfter;
    } recipients[] = {
        {"ann@example.com", 0, false, NdbSendUnknown},
        {"bob@example.com", NdbSendPending, false, NdbSendUnknown},
        {"cy@example.com", NdbSendSent, false, NdbSendSent},
        {"dan@example.com", NdbSendFailedPermanently, false, NdbSendFailedPermanently},
        {"eve@example.com", NdbSendUnknown, false, NdbSendUnknown},
        {"fay@example.com", 0, true, 0},
    };
    // No journal is ever written for this file, so the mark cannot be resolved at load.
    const QString path = Path("moved.kvnl");
    {
        CNdbNewsletter newsletter(QStringLiteral("Moved"));
        for (const auto& r : recipients)
        {
            auto user = std::make_unique<CNdbUser>();
            user->SetField(UserEmail, CNdbFieldValue(QString::fromLatin1(r.address)));
            user->SetField(UserBlocked, CNdbFieldValue(NdbValueBool, r.blocked));
            newsletter.Users().AddUser(std::move(user));
            // A logged status of 0 means no log entry at all: ann and fay never appear in the log.
            if (r.loggedStatus != 0)
                newsletter.Log().SetStatus(r.loggedStatus, QString::fromLatin1(r.address));
        }
        ASSERT_TRUE(newsletter.Save(path, QStringLiteral("Kelvora"), 2007, 1));
    }
    // Marks the file after the save, with no journal beside it.
    ASSERT_TRUE(CNdbNewsletter::MarkSendStarted(path));

    CNdbNewsletter opened;
    ASSERT_TRUE(opened.Load(path));
    EXPECT_EQ(opened.UnfinishedSendJournal(), "moved.kvnl.journal");
    EXPECT_TRUE(opened.UnfinishedSendStart().isValid());
    // Load keeps the mark but does not set the modified flag; the newsletter still matches its
    // file.
    EXPECT_FALSE(opened.IsModified());
    // Returns 2: ann, with no entry, and bob, pending, become unknown. Cy (sent), dan (refused for
    // good) and eve (already unknown) stay, and fay is blocked, so she gets no entry.
    EXPECT_EQ(opened.TakeUnfinishedSendAsUnknown(), 2);
    EXPECT_EQ(opened.UnfinishedSendJournal(), "");
    EXPECT_TRUE(opened.IsModified());
    for (const auto& r : recipients)
    {
        const CNdbLogEntry* entry = opened.Log().FindEntry(QString::fromLatin1(r.address));
        // A missing entry is read as 0, matching the table's value for fay.
        EXPECT_EQ(entry ? entry->GetInt(LogEntryStatus) : 0, r.statusAfter) << r.address;
    }
}

// A file from before the mark, or one whose send's log was saved, opens as it always did.
TEST_F(NdbNewsletterFile, AFileWithoutTheMarkOpensAsBefore)
{
    // A file saved without a mark loads unmodified, with no journal name and an invalid start
    // time. Bob's pending status stays as the file had it.
    const QString path = SavedSample("plain.kvnl");
    CNdbNewsletter opened;
    ASSERT_TRUE(opened.Load(path));
    EXPECT_EQ(opened.UnfinishedSendJournal(), "");
    EXPECT_FALSE(opened.UnfinishedSendStart().isValid());
    EXPECT_FALSE(opened.IsModified());
    EXPECT_EQ(opened.Log().FindEntry(QStringLiteral("bob@example.com"))->GetInt(LogEntryStatus),
              NdbSendPending);
    // A newsletter not yet saved has no file to mark; none is made.
    EXPECT_TRUE(CNdbNewsletter::MarkSendStarted(Path("missing.kvnl")));
    EXPECT_FALSE(QFile::exists(Path("missing.kvnl")));
    // A file that is no newsletter is not marked, nor written over.
    ASSERT_TRUE(NdbTest::WriteAll(Path("notes.kvnl"), "Call the printer on Monday.\n"));
    // A file that is not a newsletter makes MarkSendStarted return false, and its bytes are left
    // unchanged.
    EXPECT_FALSE(CNdbNewsletter::MarkSendStarted(Path("notes.kvnl")));
    EXPECT_EQ(NdbTest::ReadAll(Path("notes.kvnl")), "Call the printer on Monday.\n");
}

// Only the journal of the marked send, read to its end, drops the mark at the open; any other
// (empty, cut before its start, of an earlier send, a link) counts as missing, and a save leaves a
// journal it did not read where it was.
TEST_F(NdbNewsletterFile, OnlyTheJournalOfTheMarkedSendReadToItsEndDropsTheMark)
{
    // For each journal shape: whether it holds the marked send's start line, what follows it,
    // whether it is a symbolic link, whether the open drops the mark, and whether the journal
    // exists after the save.
    const struct
    {
        const char* name;
        bool marked;        // the journal holds the marked send's start line
        QByteArray content; // beside it, after the start line when there is one
        bool link;
        bool markDropped;
        bool journalAfterSave;
    } cases[] = {
        {"whole", true, "10\tbob%40example.com\t1\n", false, true, false},
        {"empty", false, "", false, false, false},
        {"cut before its start", false, "10\tbob%40example.com\t1\n", false, false, false},
        {"of an earlier send", false, "start\t1000\t%7BLETTER%7D\t\n", false, false, false},
        {"a link", false, "", true, false, true},
    };
    // Each case uses its own sample file named after the case, so the journals do not interfere.
    for (const auto& c : cases)
    {
        const QString path = SavedSample(QStringLiteral("%1.kvnl").arg(QString::fromLatin1(c.name)));
        const QString journal = CNdbSendJournal::PathFor(path);
        const QDateTime started = QDateTime::currentDateTime();
        // The explicit start time lets the journal's start line name this very send.
        ASSERT_TRUE(CNdbNewsletter::MarkSendStarted(path, started));
        QByteArray content = c.content;
        // The start line holds the start time in milliseconds since the epoch and the newsletter
        // id, "{LETTER}" in percent encoding, which ties the lines after it to this send.
        if (c.marked)
            content.prepend("start\t" + QByteArray::number(started.toMSecsSinceEpoch()) +
                            "\t%7BLETTER%7D\t\n");
        // A link to a target that does not exist stands in the journal's place.
        if (c.link)
            ASSERT_TRUE(QFile::link(Path("elsewhere"), journal));
        else
            ASSERT_TRUE(NdbTest::WriteAll(journal, content));
        CNdbNewsletter opened;
        ASSERT_TRUE(opened.Load(path));
        // Only "whole" drops the mark on open; every other shape leaves it, the same as a missing
        // journal.
        EXPECT_EQ(opened.UnfinishedSendJournal().isEmpty(), c.markDropped) << c.name;
        // With the mark still present, the unresolved recipients are taken as unknown before the
        // save.
        if (!c.markDropped)
            opened.TakeUnfinishedSendAsUnknown();
        ASSERT_TRUE(opened.Save(path, QStringLiteral("Kelvora"), 2007, 1));
        // QFileInfo::exists follows a link and so reports false for one whose target is missing,
        // so isSymLink is checked as well. Only the link survives the save.
        EXPECT_EQ(QFileInfo(journal).isSymLink() || QFileInfo::exists(journal), c.journalAfterSave) << c.name;
    }
}

// A journal's lines enter the log only for the newsletter's own issue and its own recipients: a
// journal left beside the file by another issue, or a damaged line, makes no entry.
TEST_F(NdbNewsletterFile, OnlyTheIssuesLinesForItsRecipientsEnterTheLog)
{
    // The sample holds ann as sent and bob as pending.
    const QString path = SavedSample("scoped.kvnl");
    // Two sends in one journal: the first start line names "{OTHER}", the second "{LETTER}", the
    // sample's own id. A line belongs to the start line above it, and the last line holds an
    // invalid byte in its address.
    ASSERT_TRUE(NdbTest::WriteAll(CNdbSendJournal::PathFor(path), "start\t1000\t%7BOTHER%7D\t\n"
                                                                  "30\tann%40example.com\t1001\n"
                                                                  "start\t2000\t%7BLETTER%7D\t\n"
                                                                  "10\tbob%40example.com\t2001\n"
                                                                  "10\tstranger%40example.com\t2002\n"
                                                                  "10\tbo\xff\t2003\n"));
    CNdbNewsletter opened;
    ASSERT_TRUE(opened.Load(path));
    // Still two entries: the stranger is no recipient and the damaged line is dropped, so neither
    // adds an entry.
    EXPECT_EQ(opened.Log().GetEntries().size(), 2u);
    // Ann keeps the sent status from the file; her line belongs to the other issue.
    EXPECT_EQ(opened.Log().FindEntry(QStringLiteral("ann@example.com"))->GetInt(LogEntryStatus), NdbSendSent);
    // Bob is sent, taken from the line under "{LETTER}".
    EXPECT_EQ(opened.Log().FindEntry(QStringLiteral("bob@example.com"))->GetInt(LogEntryStatus), NdbSendSent);
}

// Every hand-over and answer of a send goes to the issue's record in the state folder too, which
// says, for each address, the last that came of it, when and from which file, and is the
// owner's alone. Where the log and the record meet, a recipient stands in one place only.
TEST_F(NdbNewsletterFile, TheRecordOfAnIssueKeepsEverySendOfItsFiles)
{
    // Sends the per-user state folder into the fixture's folder, so the records go to a place the
    // test owns.
    qputenv("XDG_STATE_HOME", QFile::encodeName(Path("state")));
    const QString first = Path("First.kvnl");
    const QString second = Path("Second.kvnl");
    const QString issue = QStringLiteral("{0A1B2C3D-0000-4000-8000-00000000ABCD}");
    {
        // Both journals name the same issue, so they write to one record. The first file hands
        // over three addresses and answers two of them.
        CNdbSendJournal journal(first, issue);
        ASSERT_TRUE(journal.Open());
        for (const char* address : {"ann@example.com", "bob@example.com", "cy@example.com"})
            ASSERT_TRUE(journal.HandOver(QString::fromLatin1(address)));
        ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("ann@example.com")));
        ASSERT_TRUE(journal.Append(NdbSendPending, QStringLiteral("bob@example.com")));
    }
    {
        CNdbSendJournal journal(second, issue);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.HandOver(QStringLiteral("dan@example.com")));
        ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("dan@example.com")));
        ASSERT_TRUE(journal.Append(NdbSendPending, QStringLiteral("ann@example.com")));
        // The address contains a literal "%20"; Find must return it under exactly this text, so
        // its encoding in the record is reversed on reading.
        ASSERT_TRUE(journal.HandOver(QStringLiteral("zoë%20@example.com")));
        ASSERT_TRUE(journal.Append(NdbSendSent, QStringLiteral("zoë%20@example.com")));
    }
    // PathFor depends only on the issue, which is why a record can be opened later with no file
    // given.
    const QString recordPath = CNdbSendRecord::PathFor(issue);
    // A crash cut the last line short: it says nothing.
    {
        // Appends a line cut short with no newline; reading the record skips it, so fay has no
        // status.
        QFile cut(recordPath);
        ASSERT_TRUE(cut.open(QIODevice::Append));
        ASSERT_TRUE(cut.write("10\tfay@example.com\t1") > 0);
    }
    // The record lives in a "sends" folder under the program's folder in the state folder.
    EXPECT_TRUE(recordPath.startsWith(Path("state") + QStringLiteral("/Kelvora/sends/")));
    // Neither the record nor its folder is open to the group or others.
    EXPECT_EQ(QFileInfo(recordPath).permissions() & 0x0077, 0);
    EXPECT_EQ(QFileInfo(QFileInfo(recordPath).path()).permissions() & 0x0077, 0);

    const CNdbSendRecord record(issue);
    // Returns the recorded status, or 0 when the record holds no line for the address.
    const auto status = [&](const char* address)
    {
        const CNdbSendRecord::Mailing* mailing = record.Find(QString::fromLatin1(address));
        return mailing ? mailing->status : 0;
    };
    // A later deferral does not undo a delivery; the answer replaces a hand-over's doubt.
    EXPECT_EQ(status("ann@example.com"), NdbSendSent);
    EXPECT_EQ(status("bob@example.com"), NdbSendPending);
    // Cy was handed over without an answer, so the record holds unknown.
    EXPECT_EQ(status("cy@example.com"), NdbSendUnknown);
    EXPECT_EQ(status("dan@example.com"), NdbSendSent);
    EXPECT_EQ(status("eve@example.com"), 0);
    EXPECT_EQ(status("fay@example.com"), 0);
    const CNdbSendRecord::Mailing* encoded = record.Find(QStringLiteral("zoë%20@example.com"));
    ASSERT_TRUE(encoded);
    EXPECT_EQ(encoded->status, NdbSendSent);
    EXPECT_GT(encoded->when, 0);
    // The record keeps the file whose send produced the address's status: ann's sent came from the
    // first file, dan's from the second.
    EXPECT_EQ(record.Find(QStringLiteral("ann@example.com"))->file, first);
    EXPECT_EQ(record.Find(QStringLiteral("dan@example.com"))->file, second);
    EXPECT_TRUE(CNdbSendRecord(QStringLiteral("{another issue}")).IsEmpty());

    // A log that has ann refused for good and eve unknown, set against the record above.
    CNdbLog log;
    log.SetStatus(NdbSendFailedPermanently, QStringLiteral("ann@example.com"));
    log.SetStatus(NdbSendUnknown, QStringLiteral("eve@example.com"));
    // For each address, the standing expected with the record and without it.
    const struct
    {
        const char* address;
        SendStanding withRecord;
        SendStanding withoutRecord;
    } standings[] = {
        {"ann@example.com", SendStanding::Settled, SendStanding::Settled},
        {"bob@example.com", SendStanding::Waiting, SendStanding::Waiting},
        {"cy@example.com", SendStanding::InDoubt, SendStanding::Waiting},
        {"dan@example.com", SendStanding::MailedElsewhere, SendStanding::Waiting},
        {"eve@example.com", SendStanding::InDoubt, SendStanding::InDoubt},
        {"fay@example.com", SendStanding::Waiting, SendStanding::Waiting},
    };
    // Ann is settled by the log with or without the record. Cy and dan depend on the record alone,
    // and without it they are waiting. Eve is in doubt from the log alone.
    for (const auto& s : standings)
    {
        EXPECT_EQ(StandingOf(log, QString::fromLatin1(s.address), &record), s.withRecord) << s.address;
        EXPECT_EQ(StandingOf(log, QString::fromLatin1(s.address), nullptr), s.withoutRecord) << s.address;
    }
}

// The next send's open drops the records kept past their time, and no younger one: an issue
// mailed a season ago is still known when one of its files is sent again.
TEST_F(NdbNewsletterFile, ASendsOpenDropsOnlyTheRecordsKeptPastTheirTime)
{
    // The state folder points into the fixture's folder here too, so the records of other tests
    // are not touched.
    qputenv("XDG_STATE_HOME", QFile::encodeName(Path("state")));
    const QString ann = QStringLiteral("ann@example.com");
    // Three records: one written today by a send, one 30 days inside KeptDays and one 30 days past
    // it; only the last should be dropped.
    const struct
    {
        const char* issue;
        int daysOld;
        bool kept;
    } records[] = {
        {"{0A1B2C3D-0000-4000-8000-000000000001}", 0, true},
        {"{0A1B2C3D-0000-4000-8000-000000000002}", CNdbSendRecord::KeptDays - 30, true},
        {"{0A1B2C3D-0000-4000-8000-000000000003}", CNdbSendRecord::KeptDays + 30, false},
    };
    // Creates the three records before the next send opens.
    for (const auto& r : records)
    {
        const QString issue = QString::fromLatin1(r.issue);
        // The record of age 0 is written through a real journal, the way a send writes it.
        if (r.daysOld == 0)
        {
            // Written by a send as it happens.
            CNdbSendJournal journal(Path("Today.kvnl"), issue);
            ASSERT_TRUE(journal.Open());
            ASSERT_TRUE(journal.HandOver(ann));
            ASSERT_TRUE(journal.Append(NdbSendSent, ann));
            continue;
        }
        // Its lines and its file as old as the send that wrote them.
        const QDateTime then = QDateTime::currentDateTime().addDays(-r.daysOld);
        const QByteArray ms = QByteArray::number(then.toMSecsSinceEpoch());
        const QString path = CNdbSendRecord::PathFor(issue);
        // A start line with the time, the encoded issue and the encoded file path, followed by a
        // line for ann at the same time.
        ASSERT_TRUE(NdbTest::WriteAll(path, "start\t" + ms + '\t' + QUrl::toPercentEncoding(issue) + '\t' +
                                                QUrl::toPercentEncoding(Path("Then.kvnl")) +
                                                "\n10\tann%40example.com\t" + ms + '\n'));
        QFile file(path);
        // setFileTime needs an open file, so the file is opened for read and write just to set the
        // time.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(then, QFileDevice::FileModificationTime));
    }
    // Opening a journal for a fourth issue is the step that drops expired records.
    CNdbSendJournal next(Path("Next.kvnl"), QStringLiteral("{0A1B2C3D-0000-4000-8000-000000000004}"));
    ASSERT_TRUE(next.Open());
    for (const auto& r : records)
    {
        const QString issue = QString::fromLatin1(r.issue);
        EXPECT_EQ(QFileInfo::exists(CNdbSendRecord::PathFor(issue)), r.kept) << r.daysOld << " days old";
        const CNdbSendRecord record(issue);
        // A kept record still shows ann mailed from another file; a dropped one leaves her
        // waiting, given an empty log.
        EXPECT_EQ(StandingOf(CNdbLog(), ann, &record),
                  r.kept ? SendStanding::MailedElsewhere : SendStanding::Waiting)
            << r.daysOld << " days old";
    }
}

// A send is over once every enabled, unblocked recipient is delivered or refused; a recipient
// never tried, deferred or in doubt, or a mark of a send whose record the file lost, keeps it open.
TEST(NdbNewsletterSend, IsOverOnlyWhenEveryEnabledRecipientIsSettled)
{
    const struct
    {
        const char* name;
        int annStatus; // bob, disabled, and cy, blocked, never count
        int danStatus;
        bool marked;
        bool over;
    } cases[] = {
        {"never sent", 0, 0, false, true},
        {"delivered", NdbSendSent, NdbSendSent, false, true},
        {"refused", NdbSendFailedPermanently, NdbSendSent, false, true},
        {"deferred", NdbSendPending, NdbSendSent, false, false},
        {"in doubt", NdbSendUnknown, NdbSendSent, false, false},
        {"marked", NdbSendSent, NdbSendSent, true, false},
        // Dan has no line in the log at all: the send stopped before it came to him.
        {"one mailed, another never tried", NdbSendSent, 0, false, false},
    };
    // Each case builds four recipients and logs only ann's and dan's statuses.
    for (const auto& c : cases)
    {
        CNdbNewsletter newsletter;
        for (const char* address :
             {"ann@example.com", "bob@example.com", "cy@example.com", "dan@example.com"})
        {
            auto user = std::make_unique<CNdbUser>();
            user->SetField(UserEmail, CNdbFieldValue(QString::fromLatin1(address)));
            // Enabled unless the address starts with 'b': bob is the only disabled recipient.
            user->SetField(UserEnabled, CNdbFieldValue(NdbValueBool, address[0] != 'b'));
            // Blocked only when the address starts with 'c': cy.
            user->SetField(UserBlocked, CNdbFieldValue(NdbValueBool, address[0] == 'c'));
            newsletter.Users().AddUser(std::move(user));
        }
        // A status of 0 means no log line for that address.
        for (const auto& [address, status] :
             {std::pair{"ann@example.com", c.annStatus}, std::pair{"dan@example.com", c.danStatus}})
            if (status != 0)
                newsletter.Log().SetStatus(status, QString::fromLatin1(address));
        // Setting NewsletterSendJournal directly puts the mark in the field the send uses, which
        // keeps the send open even when everyone is sent.
        if (c.marked)
            newsletter.SetField(NewsletterSendJournal, CNdbFieldValue(QStringLiteral("x.kvnl.journal")));
        // With no log entry at all the send counts as over; a sent ann next to an untried dan does
        // not.
        EXPECT_EQ(IsSendOver(newsletter), c.over) << c.name;
    }
}
