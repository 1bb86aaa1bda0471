/*
 * Tests the project container: storing, replacing and removing images and pipelines by id,
 * collecting the image ids a layer tree names, copying a pipeline with the images it needs into
 * another project, and reading and writing whole projects. Save and Load turn a project into bytes
 * and back, while the file tests add the archive header, the version check and the handling of
 * failed reads and writes. Each TEST_F case gets its own temporary folder from the fixture, so
 * files written in one case never meet another.
 */
#include "GreRenderSupport.h"
#include "GreSamples.h"
#include "GreTestSupport.h"

#include "base/PSStreamFile.h"
#include "gre/GreProject.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

using namespace gre;
using namespace GreTest;

namespace
{
// Two images and two pipelines, each pipeline under its key.
void FillSample(CGreProject& project)
{
    project.SetImage(QStringLiteral("img-a"), Picture(QSize(3, 2), 0xFF336699));
    project.SetImage(QStringLiteral("img-b"), Picture(QSize(1, 4), 0x80FF0000));
    for (const QString& imageId : {QStringLiteral("img-a"), QStringLiteral("img-b")})
    {
        auto pipeline = SamplePipeline(imageId);
        // Each pipeline is stored under its own hash key, which lets ExpectSameContent check that
        // a pipeline read back still gives the key it is stored under.
        const QString key = pipeline->GetHashKey();
        project.SetPipeline(key, std::move(pipeline));
    }
}

// Walks the expected project. Image ids and bitmaps must match, while pipelines are only checked
// for presence and for a hash key equal to their id. ASSERT inside a helper only leaves the
// helper, so the calling test carries on after a failure here.
void ExpectSameContent(const CGreProject& read, const CGreProject& expected)
{
    ASSERT_EQ(read.GetImages().size(), expected.GetImages().size());
    for (const auto& [id, image] : expected.GetImages())
    {
        ASSERT_NE(read.GetImage(id), nullptr) << id.toStdString();
        EXPECT_EQ(read.GetImage(id)->GetBitmap(), image->GetBitmap());
    }
    ASSERT_EQ(read.GetPipelines().size(), expected.GetPipelines().size());
    for (const auto& [id, pipeline] : expected.GetPipelines())
    {
        ASSERT_NE(read.GetPipeline(id), nullptr) << id.toStdString();
        EXPECT_EQ(read.GetPipeline(id)->GetHashKey(), id);
    }
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    // Gives empty bytes for a file that cannot be opened, so callers cannot tell it from an empty
    // file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write fails as well as a failed open, so a test never goes on with a truncated file
    // it did not mean to make.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Header(const QByteArray& tag, int major, int minor)
{
    // The bytes a file begins with: Int(ArchiveMagic), one byte of value 1, the type tag, the
    // major and minor version, an empty text and two zero ints, built with the same Int and Text
    // helpers as the hand-made streams below.
    return Int(ArchiveMagic) + QByteArray(1, '\1') + Text(tag) + Int(major) + Int(minor) + Text("") + Int(0) +
           Int(0);
}

class GreProjectFile : public testing::Test
{
protected:
    // Fails the case before it runs if no temporary folder could be made, since every path below
    // lies inside it.
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    QString Path(const QString& name) const { return m_folder.filePath(name); }

    QTemporaryDir m_folder;
};
} // namespace

TEST(GreProject, RoundTripThroughAnArchiveInMemory)
{
    CGreProject project;
    FillSample(project);
    const QByteArray bytes = Save(project);
    // Objects carry their class names.
    EXPECT_TRUE(bytes.contains("CGreImage"));
    EXPECT_TRUE(bytes.contains("CGrePipeline"));
    EXPECT_TRUE(bytes.contains("CGreEffectDropShadow"));

    CGreProject read;
    ASSERT_TRUE(Load(bytes, read));
    ExpectSameContent(read, project);
    // Saving what was read gives the very same bytes, so reading keeps everything writing puts out
    // and writing is deterministic.
    EXPECT_EQ(Save(read), bytes);
}

TEST(GreProject, ReadingKeepsEntriesAlreadyPresent)
{
    CGreProject project;
    FillSample(project);
    CGreProject read;
    read.SetImage(QStringLiteral("img-a"), Picture(QSize(1, 1), 0xFF000000));
    // Load merges into a project that already holds entries: the 1 x 1 img-a already there wins
    // over the loaded 3 x 2 one, while img-b, absent before, is added.
    ASSERT_TRUE(Load(Save(project), read));
    EXPECT_EQ(read.GetImage(QStringLiteral("img-a"))->GetSize(), QSize(1, 1));
    EXPECT_EQ(read.GetImage(QStringLiteral("img-b"))->GetSize(), QSize(1, 4));
}

TEST(GreProject, EmptyEntriesFailTheRead)
{
    CGreProject read;
    // The first stream declares one image entry under img and the second one pipeline entry under
    // key, each with no content; Load must refuse both.
    EXPECT_FALSE(Load(Int(1) + Text("img") + Int(0) + Int(0), read));
    EXPECT_FALSE(Load(Int(0) + Int(1) + Text("key") + Int(0), read));
}

TEST(GreProject, StoringReplacesWhatTheIdHeld)
{
    CGreProject project;
    project.SetImage(QStringLiteral("a"), Picture(QSize(1, 1), 0));
    project.SetImage(QStringLiteral("a"), Picture(QSize(2, 2), 0));
    // A second SetImage under the same id replaces the first image, as the 2 x 2 size shows.
    EXPECT_EQ(project.GetImage(QStringLiteral("a"))->GetSize(), QSize(2, 2));

    // Storing the object already held there keeps it.
    CGreImage* held = project.GetImage(QStringLiteral("a"));
    // Handing back the pointer already held must neither free it nor replace it; GetImage still
    // returns the same address afterwards.
    project.SetImage(QStringLiteral("a"), std::unique_ptr<CGreImage>(held));
    EXPECT_EQ(project.GetImage(QStringLiteral("a")), held);
    // Ids are case-sensitive: A finds nothing next to a, and removing K fails while removing k
    // succeeds.
    EXPECT_EQ(project.GetImage(QStringLiteral("A")), nullptr);

    project.SetPipeline(QStringLiteral("k"), SamplePipeline());
    EXPECT_FALSE(project.RemovePipeline(QStringLiteral("K")));
    EXPECT_TRUE(project.RemovePipeline(QStringLiteral("k")));
    EXPECT_EQ(project.GetPipeline(QStringLiteral("k")), nullptr);
}

TEST(GreProject, CollectsTheProjectImagesThatImageLayersName)
{
    auto pipeline = SamplePipeline(QStringLiteral("img-a"));
    // Layer 2 of the sample pipeline's root group is a group and its layer 0 an image layer; the
    // static casts hold only for the way SamplePipeline builds it.
    auto* badge = static_cast<CGreLayerGroup*>(pipeline->GetRootGroup().GetLayer(2));
    static_cast<CGreLayerImage*>(badge->GetLayer(0))->SetImageId(QStringLiteral("source-only"));
    auto nested = std::make_unique<CGreLayerImage>();
    nested->SetUseSource(false);
    nested->SetImageId(QStringLiteral("img-c"));
    badge->AddLayer(std::move(nested));
    auto unnamed = std::make_unique<CGreLayerImage>();
    unnamed->SetUseSource(false);
    badge->AddLayer(std::move(unnamed));

    std::set<QString> ids;
    CGreProject::CollectImageIds(ids, &pipeline->GetRootGroup());
    // The expected set leaves out source-only and the layer with no id, and takes img-c from one
    // group down, so collection descends into groups; img-a comes from the rest of the sample
    // pipeline.
    EXPECT_EQ(ids, (std::set<QString>{QStringLiteral("img-a"), QStringLiteral("img-c")}));
}

TEST(GreProject, CopyPipelineToTakesOnlyTheImagesTheTargetLacks)
{
    CGreProject source;
    FillSample(source);
    source.SetImage(QStringLiteral("img-unused"), Picture(QSize(1, 1), 0));
    // A fresh sample pipeline on img-a gives the same key as the one FillSample stored under.
    const QString key = SamplePipeline(QStringLiteral("img-a"))->GetHashKey();

    CGreProject target;
    target.SetImage(QStringLiteral("img-a"), Picture(QSize(5, 5), 0));
    EXPECT_FALSE(source.CopyPipelineTo(target, QStringLiteral("unknown")));
    ASSERT_TRUE(source.CopyPipelineTo(target, key));
    ASSERT_NE(target.GetPipeline(key), nullptr);
    // The target gets its own pipeline object with the same key; its own 5 x 5 img-a is kept, and
    // img-unused, named by no layer, is not taken.
    EXPECT_NE(target.GetPipeline(key), source.GetPipeline(key));
    EXPECT_EQ(target.GetPipeline(key)->GetHashKey(), key);
    EXPECT_EQ(target.GetImage(QStringLiteral("img-a"))->GetSize(), QSize(5, 5));
    EXPECT_EQ(target.GetImage(QStringLiteral("img-unused")), nullptr);

    // A target that has the pipeline gets nothing, not even the images it lacks.
    CGreProject other;
    other.SetPipeline(key, std::make_unique<CGrePipeline>());
    // Returns true although nothing moves: the pipeline already in other is not replaced and no
    // images follow it.
    EXPECT_TRUE(source.CopyPipelineTo(other, key));
    EXPECT_TRUE(other.GetImages().empty());

    CGreProject fresh;
    ASSERT_TRUE(source.CopyPipelineTo(fresh, key));
    ASSERT_NE(fresh.GetImage(QStringLiteral("img-a")), nullptr);
    fresh.GetImage(QStringLiteral("img-a"))->GetBitmap().fill(0);
    // Clearing the copied bitmap leaves the source pixel unchanged, so the copy does not share
    // pixels with the original.
    EXPECT_EQ(source.GetImage(QStringLiteral("img-a"))->GetBitmap().pixel(0, 0), 0xFF336699u);
}

TEST_F(GreProjectFile, EffectLibraryFileAndThumbnailRoundTrip)
{
    CGreProject library;
    auto pipeline = SamplePipeline();
    pipeline->SetName(QStringLiteral("Polaroid"));
    pipeline->SetCategory(QStringLiteral("Frames"));
    const QString key = pipeline->GetHashKey();
    library.SetImage(QStringLiteral("img-a"), Picture(QSize(3, 2), 0xFF336699));
    library.SetPipeline(key, std::move(pipeline));
    ASSERT_TRUE(library.SaveToFile(Path(QStringLiteral("Polaroid.kvnlp")), QString()));
    CGreImage thumbnail = *Picture(QSize(48, 36), 0xFFEEDDCC);
    // The thumbnail is a plain PNG written next to the library file; it is read back on its own
    // and compared pixel for pixel.
    ASSERT_TRUE(thumbnail.SaveToFile(Path(QStringLiteral("Polaroid_en.png")), QStringLiteral("image/png")));

    const QByteArray bytes = ReadAll(Path(QStringLiteral("Polaroid.kvnlp")));
    // An empty second argument to SaveToFile matches the empty text that Header writes, so the
    // file starts with exactly that header for GREPROJECT 2.0.
    EXPECT_TRUE(bytes.startsWith(Header("GREPROJECT", 2, 0)));

    CGreProject read;
    ASSERT_TRUE(read.LoadFromFile(Path(QStringLiteral("Polaroid.kvnlp"))));
    ExpectSameContent(read, library);
    // Name and category survive the file round trip, which ExpectSameContent alone does not check.
    EXPECT_EQ(read.GetPipeline(key)->GetName(), QStringLiteral("Polaroid"));
    EXPECT_EQ(read.GetPipeline(key)->GetCategory(), QStringLiteral("Frames"));
    CGreImage readThumbnail;
    ASSERT_TRUE(readThumbnail.LoadFromFile(Path(QStringLiteral("Polaroid_en.png"))));
    EXPECT_EQ(readThumbnail.GetBitmap(), thumbnail.GetBitmap());
}

TEST_F(GreProjectFile, EmptyProjectIsTheHeaderAndTwoZeros)
{
    CGreProject project;
    ASSERT_TRUE(project.SaveToFile(Path(QStringLiteral("empty.kvnlp")), QStringLiteral("Kelvora")));
    // The second argument of SaveToFile lands where Header writes its empty text; after the
    // header's own two zero ints come two more, the whole content of an empty project.
    const QByteArray expected = Int(ArchiveMagic) + QByteArray(1, '\1') + Text("GREPROJECT") + Int(2) +
                                Int(0) + Text("Kelvora") + Int(0) + Int(0) + Int(0) + Int(0);
    EXPECT_EQ(ReadAll(Path(QStringLiteral("empty.kvnlp"))), expected);
}

TEST_F(GreProjectFile, NewerVersionsAndOtherTypesAreRefused)
{
    struct Case
    {
        QByteArray tag;
        int major;
        int minor;
        bool accepted;
    };
    // Versions up to 2.0 are read, including an older major with a high minor such as 1.9, while
    // 2.1 and 3.0 are refused. The tag is compared exactly, so another letter case, an extra
    // letter or another tag is refused.
    const Case cases[] = {
        {"GREPROJECT", 2, 0, true},   {"GREPROJECT", 1, 9, true},  {"GREPROJECT", 2, 1, false},
        {"GREPROJECT", 3, 0, false},  {"GREPROJECt", 2, 0, false}, {"greproject", 2, 0, false},
        {"GREPROJECTS", 2, 0, false}, {"KVN", 2, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tag.toStdString() + " " + std::to_string(c.major) + "." + std::to_string(c.minor));
        const QString path = Path(QStringLiteral("versions.kvnlp"));
        // Each case overwrites the same file with the header and two zeros, the content of an
        // empty project, so only the header decides.
        ASSERT_TRUE(WriteAll(path, Header(c.tag, c.major, c.minor) + Int(0) + Int(0)));
        CGreProject project;
        EXPECT_EQ(project.LoadFromFile(path), c.accepted);
    }
}

TEST_F(GreProjectFile, DamagedFileIsRefusedAndChangesNothing)
{
    CGreProject project;
    FillSample(project);
    const QString good = Path(QStringLiteral("good.kvnlp"));
    ASSERT_TRUE(project.SaveToFile(good, QString()));
    const QByteArray bytes = ReadAll(good);

    const QString damaged = Path(QStringLiteral("damaged.kvnlp"));
    // Every prefix of a good file, from zero bytes up to one byte short, must be refused.
    for (qsizetype length = 0; length < bytes.size(); ++length)
    {
        ASSERT_TRUE(WriteAll(damaged, bytes.left(length)));
        CGreProject read;
        read.SetImage(QStringLiteral("mine"), Picture(QSize(1, 1), 0));
        ASSERT_FALSE(read.LoadFromFile(damaged)) << "cut at " << length;
        // After each failed read the project still holds only its own image and no pipeline, so a
        // read that fails part-way adds nothing.
        EXPECT_EQ(read.GetImages().size(), 1u);
        EXPECT_TRUE(read.GetPipelines().empty());
    }

    CGreProject missing;
    EXPECT_FALSE(missing.LoadFromFile(Path(QStringLiteral("none.kvnlp"))));
}

TEST_F(GreProjectFile, FailedSaveKeepsThePreviousFile)
{
    CGreProject previous;
    previous.SetImage(QStringLiteral("small"), Picture(QSize(2, 2), 0xFF00FF00));
    const QString path = Path(QStringLiteral("library.kvnlp"));
    ASSERT_TRUE(previous.SaveToFile(path, QString()));
    const QByteArray before = ReadAll(path);

    // The larger project hits a file size limit halfway through its write.
    CGreProject larger;
    larger.SetImage(QStringLiteral("large"), Picture(QSize(256, 256), 0xFF0000FF));
    // The limit is lowered only around the one SaveToFile call and restored right after it, before
    // any check, so a failing expectation cannot leave later writes limited.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the test
    // process, so SaveToFile sees the failure and can report false.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit drops, to 64 KiB; the hard limit stays, which is what lets the saved
    // value be set back afterwards.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved64k = larger.SaveToFile(path, QString());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(saved64k);

    // The file keeps its old bytes and still loads, and the folder holds no other file, so the
    // failed save left no partial or extra file beside it.
    EXPECT_EQ(ReadAll(path), before);
    CGreProject read;
    ASSERT_TRUE(read.LoadFromFile(path));
    EXPECT_NE(read.GetImage(QStringLiteral("small")), nullptr);
    EXPECT_EQ(QDir(m_folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("library.kvnlp")});

    // A path inside a folder that does not exist fails the save.
    EXPECT_FALSE(previous.SaveToFile(Path(QStringLiteral("no/such/folder.kvnlp")), QString()));
}
