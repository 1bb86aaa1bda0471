/*
 * Tests for resources and layouts in the ndb archive. They check how a resource's fields and
 * payload are written and read through the NdbTest helpers, and how a layout looks up, adds,
 * renames, separates and deletes the resources it owns. They also check that loading a layout
 * replaces its lists with the archived ones. Expected bytes are built from Int and Text, so each
 * test pins the exact archive bytes rather than only a round trip.
 */
#include "ndb/NdbLayout.h"

#include "ndb/NdbArchiveHelpers.h"

#include <gtest/gtest.h>

using namespace ndb;
using NdbTest::Int;
using NdbTest::Text;

namespace
{
// Returns a heap resource because AddResource and Attachments take ownership through a unique_ptr;
// the default empty payload leaves a resource with no bytes.
std::unique_ptr<CNdbResource> Resource(const QString& id, const QString& path, const QByteArray& payload = {})
{
    auto resource = std::make_unique<CNdbResource>();
    resource->SetField(ResourceId, CNdbFieldValue(id));
    resource->SetField(ResourcePath, CNdbFieldValue(path));
    resource->SetPayload(payload);
    return resource;
}

// The field record of a resource holding only its identifier.
QByteArray IdOnlyFields(const QString& id)
{
    // The order is kind, a field count of 1, then the field's id, its value type and its text,
    // which is the order the writer emits them in.
    return Int(NdbKindResource) + Int(1) + Int(ResourceId) + Int(NdbValueText) + Text(id);
}
} // namespace

// A fresh resource holds exactly one field, its generated identifier, and no payload bytes.
TEST(NdbResource, NewResourceHasOnlyAGuidAndNoBytes)
{
    const CNdbResource resource;
    EXPECT_EQ(resource.GetKind(), NdbKindResource);
    ASSERT_EQ(resource.GetFields().size(), 1u);
    const QString id = resource.GetString(ResourceId);
    // 38 is the length of a braced GUID: 32 hex digits, 4 hyphens and 2 braces.
    EXPECT_EQ(id.size(), 38);
    EXPECT_TRUE(id.startsWith(u'{') && id.endsWith(u'}'));
    // A second fresh resource must get a different identifier, so identifiers are made per
    // construction, not fixed.
    EXPECT_NE(CNdbResource().GetString(ResourceId), id);
    EXPECT_TRUE(resource.GetPayload().isEmpty());
}

TEST(NdbResource, PayloadFollowsTheFieldsAsLengthAndBytes)
{
    CNdbResource empty;
    empty.SetField(ResourceId, CNdbFieldValue(u"{R}"));
    // An empty payload still writes its length of 0, so a reader always finds a length after the
    // fields.
    EXPECT_EQ(NdbTest::WriteRoot(empty), IdOnlyFields("{R}") + Int(0));

    // The explicit size 6 keeps the embedded zero byte, which a plain C-string constructor would
    // stop at.
    const QByteArray bytes("\x89PNG\0\xff", 6);
    CNdbResource image;
    image.SetField(ResourceId, CNdbFieldValue(u"{R}"));
    image.SetPayload(bytes);
    const QByteArray archived = NdbTest::WriteRoot(image);
    // The length 6 is followed by the six bytes exactly as given.
    EXPECT_EQ(archived, IdOnlyFields("{R}") + Int(6) + bytes);

    // The archived identifier replaces the one the reader's constructor made.
    CNdbResource read;
    // The seeded payload shows that reading replaces the payload rather than keeping or extending
    // it.
    read.SetPayload("stale");
    ASSERT_TRUE(NdbTest::ReadRoot(archived, read));
    EXPECT_EQ(read.GetString(ResourceId), "{R}");
    EXPECT_EQ(read.GetPayload(), bytes);

    CNdbResource readEmpty;
    // A zero length read back must clear an earlier payload instead of leaving it in place.
    readEmpty.SetPayload("stale");
    ASSERT_TRUE(NdbTest::ReadRoot(IdOnlyFields("{R}") + Int(0), readEmpty));
    EXPECT_TRUE(readEmpty.GetPayload().isEmpty());
}

TEST(NdbResource, BadPayloadLengthFailsBeforeAllocating)
{
    // The cases are a negative length, a length of 4 with 3 bytes left, and a length near the
    // largest int with 3 bytes left. Each one must fail the read.
    const QByteArray cases[] = {
        IdOnlyFields("{R}") + Int(-1),
        IdOnlyFields("{R}") + Int(4) + "abc",
        IdOnlyFields("{R}") + Int(0x7FFFFFFF) + "abc",
    };
    for (const QByteArray& bytes : cases)
    {
        CNdbResource read;
        // The hex dump in the failure message shows which case failed.
        EXPECT_FALSE(NdbTest::ReadRoot(bytes, read)) << bytes.toHex().toStdString();
    }
}

TEST(NdbResource, TypeCheckAndCopy)
{
    CNdbResource resource;
    // Width, height and size take only int values and refuse the same number written as text.
    for (const int id : {ResourceWidth, ResourceHeight, ResourceSize})
    {
        EXPECT_TRUE(resource.SetField(id, CNdbFieldValue(NdbValueInt, 10)));
        EXPECT_FALSE(resource.SetField(id, CNdbFieldValue(u"10")));
    }
    // The mime type refuses an int, so it is a text-only field.
    EXPECT_FALSE(resource.SetField(ResourceMimeType, CNdbFieldValue(NdbValueInt, 1)));
    EXPECT_TRUE(resource.SetField(ResourceFileName, CNdbFieldValue(u"logo.png")));
    // GetName answers with the file-name field.
    EXPECT_EQ(resource.GetName(), "logo.png");
    resource.SetPayload("bytes");

    // The copy keeps the kind, the identifier, every field and the payload.
    CNdbResource copy(resource);
    EXPECT_EQ(copy.GetKind(), NdbKindResource);
    EXPECT_EQ(copy.GetString(ResourceId), resource.GetString(ResourceId));
    EXPECT_EQ(copy.GetFields().size(), resource.GetFields().size());
    EXPECT_EQ(copy.GetPayload(), "bytes");
    // Changing the copy's payload leaves the original's bytes alone, so each resource holds its
    // own payload.
    copy.SetPayload("other");
    EXPECT_EQ(resource.GetPayload(), "bytes");
}

TEST(NdbLayout, NewLayoutHasZeroPageMargins)
{
    const CNdbLayout layout;
    EXPECT_EQ(layout.GetKind(), NdbKindLayout);
    const CNdbStyle& page = layout.PageStyle();
    // The page style of a new layout holds exactly the four margins and nothing else.
    ASSERT_EQ(page.GetFields().size(), 4u);
    for (const int margin : {StyleMarginTop, StyleMarginBottom, StyleMarginLeft, StyleMarginRight})
    {
        CNdbFieldValue value;
        ASSERT_TRUE(page.GetField(margin, value)) << margin;
        EXPECT_EQ(value.GetType(), NdbValueLength);
        EXPECT_EQ(value.GetUnit(), NdbUnitPx);
        // Each margin is a pixel length formatted as 0, so a new page has no margin.
        EXPECT_EQ(value.FormatLength(), "0");
    }
    EXPECT_TRUE(layout.Resources().empty());
    EXPECT_TRUE(layout.Attachments().empty());
}

TEST(NdbLayout, LookUpsAreExactAndTakeTheFirstMatch)
{
    CNdbLayout layout;
    layout.AddResource(Resource("{ABC}", "img/Logo.png"));
    // This repeats the first identifier, so the id lookup must still answer with the first
    // resource added.
    layout.AddResource(Resource("{ABC}", "img/second.png"));
    layout.AddResource(Resource("{DEF}", "files/a.pdf"));
    const CNdbResource* first = layout.Resources()[0].get();

    EXPECT_EQ(layout.FindResourceById("{ABC}"), first);
    // The lower-case identifier finds nothing, so id lookup is case-sensitive.
    EXPECT_EQ(layout.FindResourceById("{abc}"), nullptr);
    EXPECT_EQ(layout.FindResourceByPath("img/Logo.png"), first);
    // Path lookup is exact as well, although AddResource ignores case when it decides whether a
    // path clashes.
    EXPECT_EQ(layout.FindResourceByPath("img/logo.png"), nullptr);
    EXPECT_EQ(layout.FindResourceByPath("files/a.pdf"), layout.Resources()[2].get());
    // IndexOfResource compares pointers, so it finds the resource's position and not merely an
    // equal one.
    EXPECT_EQ(layout.IndexOfResource(layout.Resources()[1].get()), 1);

    CNdbResource stranger;
    // A resource no layout owns yields -1.
    EXPECT_EQ(layout.IndexOfResource(&stranger), -1);
}

// The page, the mail and the web view find a picture by its path: a path already taken, in
// any letter case, gets a number before its extension; the file name stays as it was.
TEST(NdbLayout, AddedResourceGetsAPathNoOtherHas)
{
    CNdbLayout layout;
    // Rows are added in turn to one layout, so each row clashes with every earlier path.
    // "img/LOGO.PNG" clashes with logo.png ignoring case; -2 is already taken, so it gets -3 and
    // keeps its own case. "img/logo-2.png" then clashes with row two and gains its own suffix,
    // giving logo-2-2. A path with no dot, or with its dot only in a folder name, gets the suffix
    // at its end, and so does a name that starts with its dot. An empty path stays empty, even
    // twice.
    const struct
    {
        const char* given;
        const char* added;
    } cases[] = {
        {"img/logo.png", "img/logo.png"},
        {"img/logo.png", "img/logo-2.png"},
        {"img/LOGO.PNG", "img/LOGO-3.PNG"},
        {"img/logo-2.png", "img/logo-2-2.png"},
        {"files/report", "files/report"},
        {"files/report", "files/report-2"},
        {"files/v1.0/notes", "files/v1.0/notes"},
        {"files/v1.0/notes", "files/v1.0/notes-2"},
        {"img/.png", "img/.png"},
        {"img/.png", "img/.png-2"},
        {"", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        // Every row shares the identifier {R}, so only the path can clash.
        auto resource = Resource("{R}", QString::fromLatin1(c.given));
        // The file name is set so the test can check that renaming the path leaves it unchanged.
        resource->SetField(ResourceFileName, CNdbFieldValue(u"logo.png"));
        const CNdbResource* added = layout.AddResource(std::move(resource));
        // AddResource returns the resource it appended at the end of the list.
        ASSERT_EQ(added, layout.Resources().back().get());
        EXPECT_EQ(added->GetString(ResourcePath), QString::fromLatin1(c.added)) << c.given;
        EXPECT_EQ(added->GetString(ResourceFileName), "logo.png");
    }
    // A null resource is refused with null and adds nothing; the count check below shows only the
    // table's rows were added.
    EXPECT_EQ(layout.AddResource(nullptr), nullptr);
    EXPECT_EQ(layout.Resources().size(), std::size(cases));
}

// A page may name a picture in hundreds of characters, which no file system holds as one name:
// the stored name and each part of its path are cut to what one holds, their endings kept, and a
// second picture of that long name still gets a path of its own.
TEST(NdbLayout, AddedNamesAreCutToWhatAFileSystemHolds)
{
    // 300 ASCII characters take 300 UTF-8 bytes, more than one name may hold.
    const QString longStem = QString(300, u'a');
    // This is 150 two-byte UTF-8 characters followed by two characters outside the BMP, each four
    // UTF-8 bytes and a surrogate pair in UTF-16. A cut by bytes or by code units could split one
    // of them.
    const QString wideStem = QString(150, QChar(0x00E9)) + QStringLiteral("\U0001F600\U0001F600");
    CNdbLayout layout;
    const struct
    {
        QString name;
        QString ending;
    } cases[] = {
        {longStem + ".png", ".png"},
        {longStem + ".png", ".png"},
        {wideStem + ".jpeg", ".jpeg"},
        {longStem, ""},
        {longStem + "." + QString(40, u'x'), ""},
    };
    QStringList paths;
    for (const auto& c : cases)
    {
        // The 300-character folder means a path part other than the file name also has to be cut.
        auto resource = Resource("{R}", QString(300, u'f') + "/" + c.name);
        resource->SetField(ResourceFileName, CNdbFieldValue(c.name));
        const CNdbResource* added = layout.AddResource(std::move(resource));
        const QString path = added->GetString(ResourcePath);
        const QString name = added->GetString(ResourceFileName);
        for (const QString& part : path.split(u'/') + QStringList{name})
        {
            // The limit is counted in UTF-8 bytes, not characters.
            EXPECT_LE(part.toUtf8().size(), 255) << part.toStdString();
            // Each cut part keeps more than 16 characters.
            EXPECT_GT(part.size(), 16) << part.toStdString();
            // The UTF-8 round trip gives back the same string only if no surrogate pair was left
            // half cut.
            EXPECT_EQ(QString::fromUtf8(part.toUtf8()), part) << "no character is cut in half";
        }
        EXPECT_TRUE(name.endsWith(c.ending)) << name.toStdString();
        EXPECT_TRUE(path.endsWith(c.ending)) << path.toStdString();
        // Paths are compared ignoring case, the same rule AddResource uses to decide that a path
        // is taken.
        EXPECT_FALSE(paths.contains(path, Qt::CaseInsensitive)) << path.toStdString();
        paths << path;
    }
}

// A document saved before paths were kept apart may hold two pictures under one path: both
// load with the paths they were stored with.
TEST(NdbLayout, StoredPathsLoadAsTheyWereStored)
{
    CNdbLayout layout;
    layout.AddResource(Resource("{A}", "img/logo.png", "first"));
    layout.AddResource(Resource("{B}", "img/logx.png", "second"));
    QByteArray bytes = NdbTest::WriteRoot(layout);
    const QByteArray stored = Text(QStringLiteral("img/logx.png"));
    // The second path's Text record occurs only once, so the replacement changes only that
    // resource. Both paths are 12 characters long, so the edit changes no size in the archive.
    ASSERT_EQ(bytes.count(stored), 1);
    bytes.replace(stored, Text(QStringLiteral("img/logo.png")));

    CNdbLayout read;
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, read));
    ASSERT_EQ(read.Resources().size(), 2u);
    EXPECT_EQ(read.Resources()[0]->GetString(ResourcePath), "img/logo.png");
    // Reading does not make paths unique; the duplicate loads exactly as stored, with its own
    // payload.
    EXPECT_EQ(read.Resources()[1]->GetString(ResourcePath), "img/logo.png");
    EXPECT_EQ(read.Resources()[1]->GetPayload(), "second");
    // Adding after the load still avoids the stored paths: logo.png is taken, so the new resource
    // gets -2.
    EXPECT_EQ(read.AddResource(Resource("{C}", "img/logo.png"))->GetString(ResourcePath), "img/logo-2.png");
}

// Opened again, such a document gives each later picture that the page can name, by its
// identifier, a path of its own; a resource without an identifier stays where it was.
TEST(NdbLayout, SharedPathsAreSeparated)
{
    CNdbLayout layout;
    const char* stored[][2] = {
        {"{A}", "img/logo.png"}, {"{B}", "img/LOGO.png"}, {"{C}", "img/logo-2.png"},
        {"{D}", "img/logo.png"}, {"", "img/logo.png"},    {"{E}", "img/banner.gif"},
        {"{A}", "img/logo.png"},
    };
    // Each resource is added under a placeholder path, then its real path is forced with SetField.
    // This bypasses AddResource's renaming and builds the shared paths an older file may hold.
    for (const auto& resource : stored)
        layout.AddResource(Resource(resource[0], "img/new.png"))
            ->SetField(ResourcePath, CNdbFieldValue(QString::fromLatin1(resource[1])));

    // The result maps each moved identifier to the path it had before. A keeps logo.png as the
    // first holder. B clashes ignoring case; -2 is held by C, so B becomes LOGO-3 and keeps its
    // case. D then finds -2 and -3 taken and gets -4. The resource without an identifier stays
    // put, and so does the second {A}, whose identifier is the one already holding that path.
    const std::map<QString, QString> moved = layout.SeparateSharedPaths();
    EXPECT_EQ(moved, (std::map<QString, QString>{{"{B}", "img/LOGO.png"}, {"{D}", "img/logo.png"}}));
    QStringList paths;
    for (const auto& resource : layout.Resources())
        paths << resource->GetString(ResourcePath);
    EXPECT_EQ(paths, (QStringList{"img/logo.png", "img/LOGO-3.png", "img/logo-2.png", "img/logo-4.png",
                                  "img/logo.png", "img/banner.gif", "img/logo.png"}));
    // A second run finds nothing to move, so separating is idempotent.
    EXPECT_TRUE(layout.SeparateSharedPaths().empty()) << "a second time finds nothing shared";
}

TEST(NdbLayout, DeleteResourceOnlyDeletesItsOwn)
{
    CNdbLayout layout;
    CNdbLayout other;
    layout.AddResource(Resource("{A}", "img/a.png"));
    layout.AddResource(Resource("{B}", "img/b.png"));
    other.AddResource(Resource("{C}", "img/c.png"));

    // A resource owned by another layout is refused, and neither list changes.
    EXPECT_FALSE(layout.DeleteResource(other.Resources()[0].get()));
    EXPECT_EQ(other.Resources().size(), 1u);
    EXPECT_EQ(layout.Resources().size(), 2u);

    EXPECT_TRUE(layout.DeleteResource(layout.Resources()[0].get()));
    ASSERT_EQ(layout.Resources().size(), 1u);
    EXPECT_EQ(layout.Resources()[0]->GetString(ResourceId), "{B}");
    // DeleteAllResources empties the list.
    layout.DeleteAllResources();
    EXPECT_TRUE(layout.Resources().empty());
}

TEST(NdbLayout, LoadingReplacesListsWithTheArchivedOnesInOrder)
{
    CNdbLayout layout;
    layout.SetField(LayoutHtml, CNdbFieldValue(u"<p>Hello</p>"));
    layout.SetField(LayoutPlainText, CNdbFieldValue(u"Hello"));
    layout.SetField(LayoutPageSheet, CNdbFieldValue(u"@media (max-width:480px) { .col { width:100% } }"));
    layout.SetField(LayoutPageTextLook, CNdbFieldValue(NdbValueBool, 1));
    layout.AddResource(Resource("{A}", "img/a.png", "aaaa"));
    layout.AddResource(Resource("{B}", "files/b.pdf", "bb"));
    layout.Attachments().push_back(Resource("{T}", "files/terms.pdf", "terms"));
    layout.PageStyle().SetField(StyleMarginTop, CNdbFieldValue(12.0f, NdbUnitPx));
    const QByteArray bytes = NdbTest::WriteRoot(layout);

    CNdbLayout read;
    // The old resource and attachment must be gone after the read, not kept ahead of the archived
    // ones.
    read.AddResource(Resource("{OLD}", "img/old.png"));
    read.Attachments().push_back(Resource("{OLDT}", "files/old.pdf"));
    ASSERT_TRUE(NdbTest::ReadRoot(bytes, read));
    ASSERT_EQ(read.Resources().size(), 2u);
    EXPECT_EQ(read.Resources()[0]->GetString(ResourceId), "{A}");
    EXPECT_EQ(read.Resources()[0]->GetPayload(), "aaaa");
    EXPECT_EQ(read.Resources()[1]->GetString(ResourcePath), "files/b.pdf");
    ASSERT_EQ(read.Attachments().size(), 1u);
    EXPECT_EQ(read.Attachments()[0]->GetPayload(), "terms");
    EXPECT_EQ(read.GetString(LayoutHtml), "<p>Hello</p>");
    EXPECT_EQ(read.GetString(LayoutPageSheet), "@media (max-width:480px) { .col { width:100% } }");
    CNdbFieldValue textLook;
    EXPECT_TRUE(read.GetField(LayoutPageTextLook, textLook) && textLook.GetBool());
    EXPECT_EQ(read.PageStyle().GetFields().at(StyleMarginTop).FormatLength(), "12px");
    // Writing the loaded layout reproduces the bytes exactly, so the round trip loses and reorders
    // nothing.
    EXPECT_EQ(NdbTest::WriteRoot(read), bytes);
}

TEST(NdbLayout, TypeCheckTakesTimesUnder150And160AndTextElsewhere)
{
    CNdbLayout layout;
    const QDateTime now = QDateTime::currentDateTime();
    // Both time fields take a date and time and refuse text, while the HTML field refuses a date
    // and time.
    EXPECT_TRUE(layout.SetField(LayoutTime150, CNdbFieldValue(now)));
    EXPECT_TRUE(layout.SetField(LayoutTime160, CNdbFieldValue(now)));
    EXPECT_FALSE(layout.SetField(LayoutTime150, CNdbFieldValue(u"now")));
    EXPECT_FALSE(layout.SetField(LayoutHtml, CNdbFieldValue(now)));
    // The text-look flag takes only a bool value.
    EXPECT_TRUE(layout.SetField(LayoutPageTextLook, CNdbFieldValue(NdbValueBool, 1)));
    EXPECT_FALSE(layout.SetField(LayoutPageTextLook, CNdbFieldValue(u"yes")));
    EXPECT_TRUE(layout.SetField(LayoutName, CNdbFieldValue(u"Spring")));
    EXPECT_EQ(layout.GetName(), "Spring");
}

TEST(NdbLayout, ResourceOfAnotherClassFailsTheLoad)
{
    CNdbStyle style;
    // The bytes are the layout's kind, no fields and a count of one resource, followed by a style
    // object where the resource belongs. The read must fail rather than accept an object of
    // another class.
    const QByteArray bytes = Int(NdbKindLayout) + Int(0) + Int(1) + NdbTest::WriteObject(&style);
    CNdbLayout read;
    EXPECT_FALSE(NdbTest::ReadRoot(bytes, read));
}
