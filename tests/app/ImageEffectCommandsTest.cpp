#include "EditorSession.h"
#include "ScreenPicture.h"
#include "controls/DlgBackgroundWait.h"
#include "dialogs/DlgImageImportOptions.h"
#include "editor/PageClicks.h"
#include "effects/EffectsTestSupport.h"
#include "effects/ImageResources.h"
#include "gre/GreLayerText.h"
#include "gre/GreProject.h"
#include "gre/GreRenderContext.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/ImageEffectSetText.h"
#include "res/dialogs/PipelineProperties.h"
#include "support/CaseWait.h"
#include "support/PageAnswer.h"
#include "support/PageMouse.h"
#include "support/ScriptedHttpServer.h"
#include "support/SilentPeer.h"
#include "support/WindowThreadWatch.h"
#include "webimport/WebPageImport.h"

#include <QPointer>
#include <QTest>

#include <iostream>

using namespace ShellTest;

namespace
{
// A red picture of 120 by 60 pixels, as a web server gives it, and that server's answer once the
// picture has gone.
ScriptedHttpServer::Route RedPicture(const QString& file)
{
    QImage red(120, 60, QImage::Format_ARGB32);
    red.fill(Qt::red);
    EXPECT_TRUE(red.save(file));
    ScriptedHttpServer::Route picture;
    picture.type = QStringLiteral("image/png");
    picture.file = file;
    return picture;
}

ScriptedHttpServer::Route Gone()
{
    ScriptedHttpServer::Route gone;
    gone.status = 404;
    gone.type = QStringLiteral("text/plain");
    gone.body = QStringLiteral("gone");
    return gone;
}

const QString ImportedPage = QStringLiteral(
    "<html><body><p>Picture of the harbour</p><p><img src=\"%1\" alt=\"Harbour\"></p></body></html>");

const QString PhotoId = QStringLiteral("{6F1D2C3B-0000-4000-8000-0000000000E1}");
const QString Plain = QStringLiteral("img/photo.png");

std::unique_ptr<gre::CGreLayerText> TextLayer(const QString& text, bool visible)
{
    auto layer = std::make_unique<gre::CGreLayerText>();
    layer->SetName(text);
    layer->SetText(text);
    layer->SetVisible(visible);
    return layer;
}

std::unique_ptr<gre::CGrePipeline> TextEffect(const QString& name, const QString& category,
                                              const QString& text)
{
    auto pipeline = std::make_unique<gre::CGrePipeline>();
    pipeline->SetName(name);
    pipeline->SetCategory(category);
    auto layer = std::make_unique<gre::CGreLayerText>();
    layer->SetText(text);
    layer->SetVisible(true);
    pipeline->GetRootGroup().AddLayer(std::move(layer));
    return pipeline;
}

// A hidden text layer under seven visible ones, "Line 1" to "Line 7".
std::unique_ptr<gre::CGrePipeline> BannerEffect()
{
    auto pipeline = std::make_unique<gre::CGrePipeline>();
    pipeline->SetName(QStringLiteral("Banner"));
    pipeline->GetRootGroup().AddLayer(TextLayer(QStringLiteral("Hidden"), false));
    for (int line = 1; line <= 7; ++line)
        pipeline->GetRootGroup().AddLayer(TextLayer(QStringLiteral("Line %1").arg(line), true));
    return pipeline;
}

QStringList Texts(const gre::CGrePipeline& pipeline)
{
    QStringList texts;
    for (const auto& layer : pipeline.GetRootGroup().GetLayers())
    {
        if (const auto* text = dynamic_cast<const gre::CGreLayerText*>(layer.get()))
            texts << (text->IsVisible() ? text->GetText() : u'(' + text->GetText() + u')');
    }
    return texts;
}

QStringList Keys(const gre::CGreProject& project)
{
    QStringList keys;
    for (const auto& [key, pipeline] : project.GetPipelines())
        keys << key;
    return keys;
}

// The test picture of the size, or the photo when there is one.
std::unique_ptr<ndb::CNdbResource> PictureResource(QSize size = QSize(60, 30), const QImage& photo = QImage())
{
    auto resource = EffectsTest::ImageResource(size.width(), size.height());
    if (!photo.isNull())
        resource->SetPayload(PngBytes(photo));
    resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(PhotoId));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
    resource->SetField(ndb::ResourceWidth, ndb::CNdbFieldValue(ndb::NdbValueInt, size.width()));
    resource->SetField(ndb::ResourceHeight, ndb::CNdbFieldValue(ndb::NdbValueInt, size.height()));
    return resource;
}

using DialogTest::Titled;

// In the effect library, the first effect clicked, then the button.
DialogTest::ModalScript::Step PickFirstEffect(int button)
{
    return [button](QWidget* window)
    {
        QWebEngineView* view = EffectsTest::GalleryPage(window);
        ASSERT_TRUE(view);
        EXPECT_TRUE(EffectsTest::ClickGalleryCell(window, view, 0));
        EffectsTest::Click(window, button);
    };
}

const auto AsksToRemove = [](QWidget* w)
{
    auto* box = dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w));
    return box && box->m_text == QLatin1String("Are you sure you wish to remove the Image Style?");
};

class ImageEffectCommands : public EditorSession
{
protected:
    // A newsletter whose picture carries the banner effect, or the one given (in the layout given:
    // "{src}" the picture's address, "{key}" the effect's key, "{id}" the picture's resource), and
    // the user's effect library.
    void OpenLetter(const QString& layout = QStringLiteral("<p>Picture <img src=\"{src}?pid={key}\" "
                                                           "name=\"src_ResID:{id};\" /> end</p>"),
                    QSize picture = QSize(60, 30), const QImage& photo = QImage(),
                    std::unique_ptr<gre::CGrePipeline> effect = BannerEffect())
    {
        UseEffectLibrary();
        ndb::CNdbNewsletter letter(QStringLiteral("June"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        auto banner = std::move(effect);
        m_startKey = banner->GetHashKey();
        letter.Project().SetPipeline(m_startKey, std::move(banner));
        letter.Layout().SetField(ndb::LayoutHtml,
                                 ndb::CNdbFieldValue(QString(layout)
                                                         .replace(QStringLiteral("{src}"), Plain)
                                                         .replace(QStringLiteral("{key}"), m_startKey)
                                                         .replace(QStringLiteral("{id}"), PhotoId)));
        letter.Layout().AddResource(PictureResource(picture, photo));
        EXPECT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        EditNewsletter(Document("June.kvnl"), QStringLiteral("Picture"));
        EXPECT_TRUE(Source().startsWith(Plain));
    }

    // Saves the newsletter the import makes of the page, whose pictures it fetches from their
    // server, as June.kvnl.
    void SaveImportedPage(const QString& markup, const QString& pageAddress)
    {
        UseEffectLibrary();
        WebPageImportResult page;
        ASSERT_TRUE(ConvertWebPage(markup, GetUrlBase(pageAddress), page));
        ndb::CNdbNewsletter letter(QStringLiteral("June"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        for (auto& resource : page.resources)
            letter.Layout().AddResource(std::move(resource));
        letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(page.body));
        EXPECT_TRUE(letter.Save(Document("June.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
    }

    // The user's effect library holds one localised effect; the store is out of reach and no
    // library is installed.
    void UseEffectLibrary()
    {
        UseOwnDataFolder();
        const QString library = Path(QStringLiteral("effects"));
        QDir().mkpath(library);
        gre::CGreProject file;
        auto glow =
            TextEffect(QStringLiteral("_(name)_"), QStringLiteral("Glows"), QStringLiteral("_(text)_"));
        const QString glowKey = glow->GetHashKey();
        file.SetPipeline(glowKey, std::move(glow));
        EXPECT_TRUE(file.SaveToFile(library + QStringLiteral("/glow.kvnlp"), QStringLiteral("test")));
        QFile localisation(library + QStringLiteral("/glow_en.xml"));
        EXPECT_TRUE(localisation.open(QIODevice::WriteOnly));
        localisation.write("<zqlocalizationdata><replace key=\"name\">Sun glow</replace>"
                           "<replace key=\"text\">Summer sale</replace></zqlocalizationdata>");
        localisation.close();
        m_libraryKey = TextEffect("Sun glow", "Glows", "Summer sale")->GetHashKey();
        WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("PipelinesCustomPath"), library);
        WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"),
                              QStringLiteral("http://127.0.0.1:9"));
    }

    // The picture's address as the page holds it, once the picture it names has come.
    QString Source()
    {
        EXPECT_TRUE(WaitInEventLoop([&] { return PicturesLoaded(); }));
        return Run(QStringLiteral("document.images[0].getAttribute('src')")).toString();
    }

    QString EffectKey() { return Source().section(QStringLiteral("?pid="), 1); }

    void DoubleClickPicture(Qt::KeyboardModifiers modifiers, DialogTest::ModalScript& script)
    {
        script.Start();
        DoubleClick(Page(), SettledCentreOf(QStringLiteral("img")), modifiers);
        WaitForScript(script);
    }

    void Undo(const QString& source)
    {
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Undo\tCtrl+Z"}));
        EXPECT_TRUE(WaitInEventLoop([&] { return Source() == source; }))
            << "one Undo gives back " << source.toStdString();
    }

    void Redo(const QString& source)
    {
        ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Redo\tCtrl+Y"}));
        EXPECT_TRUE(WaitInEventLoop([&] { return Source() == source; }));
    }

    // Ctrl+S ends the editing and Ctrl+S again saves the file: the newsletter read back from it,
    // and its layout.
    QString SaveAndRead(ndb::CNdbNewsletter& saved)
    {
        PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_FALSE(m_layout->IsEditing());
        PressKey(*m_window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(saved.Load(Document("June.kvnl")));
        return saved.Layout().GetString(ndb::LayoutHtml);
    }

    ndb::CNdbNewsletter& Newsletter() { return *m_app->GetContext()->GetCurrentNewsletter(); }

    // The user's effect library holds the shipped effect alone ("Headline").
    void OnlyShippedEffect(const QString& base)
    {
        const QString library = Path(QStringLiteral("effects"));
        for (const QString& name : QDir(library).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(library + u'/' + name));
        for (const QString& name : {base + QStringLiteral(".kvnlp"), base + QStringLiteral("_en.png")})
            ASSERT_TRUE(QFile::copy(QStringLiteral(KV_SOURCE_DIR "/data/library/pipelines/") + name,
                                    library + u'/' + name));
    }

    // The first effect of the library chosen for the picture by a double click on it: the picture
    // then names another effect.
    void ChooseFirstEffectByDoubleClick()
    {
        const QString source = Source();
        DialogTest::ModalScript gallery;
        gallery.Then(Titled("Image Effect Library"), PickFirstEffect(IDOK));
        DoubleClickPicture(Qt::NoModifier, gallery);
        ASSERT_NE(Source(), source);
    }

    // The user's effect library holds the effect alone, under the name.
    void OnlyEffect(const QString& name, std::unique_ptr<gre::CGrePipeline> effect)
    {
        const QString library = Path(QStringLiteral("effects"));
        for (const QString& file : QDir(library).entryList(QDir::Files))
            ASSERT_TRUE(QFile::remove(library + u'/' + file));
        gre::CGreProject file;
        const QString key = effect->GetHashKey();
        file.SetPipeline(key, std::move(effect));
        ASSERT_TRUE(
            file.SaveToFile(library + u'/' + name + QStringLiteral(".kvnlp"), QStringLiteral("test")));
    }

    // The picture's size as the page lays it out and as it came from the local server; empty
    // while it has not come.
    std::pair<QSize, QSize> ShownAndNatural()
    {
        const QVariantList sizes =
            Run(QStringLiteral(
                    "(function () { const i = document.images[0]; const r = i.getBoundingClientRect();"
                    " return i.complete && i.naturalWidth > 0 ? [r.width, r.height, i.naturalWidth,"
                    " i.naturalHeight] : []; })()"))
                .toList();
        if (sizes.size() != 4)
            return {};
        return {QSize(sizes[0].toInt(), sizes[1].toInt()), QSize(sizes[2].toInt(), sizes[3].toInt())};
    }

    QString m_startKey;
    QString m_libraryKey;
};
} // namespace

// New texts for the effect from the picture's menu: the first five visible text layers are
// offered, Cancel or OK without a change keep everything, a changed text stores a changed copy;
// Reset asks first and leaves the effects stored; one Undo gives the picture its effect back.
TEST_F(ImageEffectCommands, TextsOfTheEffectThenResetAndUndo)
{
    OpenLetter();
    const QString page = Body();

    // Cancel after typing, and OK without a change, keep the picture's effect.
    for (const bool typed : {true, false})
    {
        DialogTest::ModalScript untouched;
        untouched.Then(Titled("Text for Image Effect"),
                       [typed](QWidget* window)
                       {
                           if (typed)
                               EffectsTest::TypeInto(window, IDC_FIRST_EDIT + 1, QStringLiteral("Never"));
                           EffectsTest::Click(window, typed ? IDCANCEL : IDOK);
                       });
        UseContextItem(QStringLiteral("img"), QStringLiteral("Change Image Text..."), untouched);
        EXPECT_EQ(Body(), page) << typed;
        EXPECT_EQ(Keys(Newsletter().Project()), QStringList{m_startKey}) << typed;
        EXPECT_TRUE(UndoTitles().isEmpty()) << typed;
    }

    QStringList offered;
    bool allEnabled = true;
    bool noteShown = false;
    DialogTest::ModalScript text;
    text.Then(Titled("Text for Image Effect"),
              [&](QWidget* window)
              {
                  for (int row = 0; row < 5; ++row)
                  {
                      offered << EffectsTest::Text(window, IDC_FIRST_EDIT + row);
                      allEnabled = allEnabled && EffectsTest::Item(window, IDC_FIRST_EDIT + row)->isEnabled();
                  }
                  noteShown = EffectsTest::Item(window, IDC_NOTE)->isVisible();
                  EffectsTest::TypeInto(window, IDC_FIRST_EDIT + 1, QStringLiteral("Summer & \"sun\""));
                  DialogTest::ClickButton(window, QStringLiteral("OK"));
              });
    UseContextItem(QStringLiteral("img"), QStringLiteral("Change Image Text..."), text);
    EXPECT_EQ(offered, (QStringList{"Line 1", "Line 2", "Line 3", "Line 4", "Line 5"}));
    EXPECT_TRUE(allEnabled);
    EXPECT_TRUE(noteShown) << "more text layers than rows";
    const QString textKey = EffectKey();
    const QString withText = Plain + "?pid=" + textKey;
    ASSERT_NE(textKey, m_startKey);
    ASSERT_NE(Newsletter().Project().GetPipeline(textKey), nullptr);
    EXPECT_EQ(Texts(*Newsletter().Project().GetPipeline(textKey)),
              (QStringList{"(Hidden)", "Line 1", "Summer & \"sun\"", "Line 3", "Line 4", "Line 5", "Line 6",
                           "Line 7"}));
    ASSERT_NE(Newsletter().Project().GetPipeline(m_startKey), nullptr) << "the old effect stays";
    EXPECT_EQ(Texts(*Newsletter().Project().GetPipeline(m_startKey)).value(2), "Line 2");
    EXPECT_EQ(UndoTitles().value(0), "Image Pipeline Library");

    DialogTest::ModalScript keep;
    keep.Then(AsksToRemove, [](QWidget* box) { DialogTest::ClickButton(box, QStringLiteral("No")); });
    UseContextItem(QStringLiteral("img"), QStringLiteral("Reset Image Effect"), keep);
    EXPECT_EQ(Source(), withText);

    DialogTest::ModalScript reset;
    reset.Then(AsksToRemove, [](QWidget* box) { DialogTest::ClickButton(box, QStringLiteral("Yes")); });
    UseContextItem(QStringLiteral("img"), QStringLiteral("Reset Image Effect"), reset);
    EXPECT_EQ(Source(), Plain);
    EXPECT_EQ(UndoTitles().value(0), "Image Pipeline Reset");
    EXPECT_NE(Newsletter().Project().GetPipeline(textKey), nullptr) << "the effect itself stays";

    // Without an effect there is nothing to reset and nothing is asked.
    DialogTest::ModalScript none;
    UseContextItem(QStringLiteral("img"), QStringLiteral("Reset Image Effect"), none);
    EXPECT_EQ(Source(), Plain);

    Undo(withText);
}

// A double click on the picture opens the effect library: the chosen effect joins the newsletter localised,
// saying what the picture said before, one Undo takes it back, and the saved newsletter holds the picture
// pointed at it with the effect beside it and the unused ones gone.
TEST_F(ImageEffectCommands, EffectFromTheLibraryByDoubleClickThenSave)
{
    OpenLetter();
    DialogTest::ModalScript gallery;
    gallery.Then(Titled("Image Effect Library"), PickFirstEffect(IDOK));
    DoubleClickPicture(Qt::NoModifier, gallery);
    ASSERT_NE(Newsletter().Project().GetPipeline(m_libraryKey), nullptr);
    EXPECT_EQ(Texts(*Newsletter().Project().GetPipeline(m_libraryKey)), QStringList{"Summer sale"})
        << "the library's effect, localised";
    const QString ownKey = TextEffect("Sun glow", "Glows", "Line 1")->GetHashKey();
    const QString chosen = Plain + "?pid=" + ownKey;
    EXPECT_EQ(Source(), chosen) << "the picture's first text in the library's effect";
    ASSERT_NE(Newsletter().Project().GetPipeline(ownKey), nullptr);
    EXPECT_EQ(Newsletter().Project().GetPipeline(ownKey)->GetName(), "Sun glow");
    EXPECT_EQ(Texts(*Newsletter().Project().GetPipeline(ownKey)), QStringList{"Line 1"});
    EXPECT_EQ(UndoTitles().value(0), "Image Pipeline Library");

    Undo(Plain + "?pid=" + m_startKey);
    Redo(chosen);
    ndb::CNdbNewsletter saved;
    const QString stored = SaveAndRead(saved);
    EXPECT_TRUE(stored.contains("src=\"" + chosen + "\"")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("src_ResID:" + PhotoId + ";")) << stored.toStdString();
    EXPECT_EQ(Keys(saved.Project()), QStringList{ownKey}) << "only the effect in use is kept";
    EXPECT_EQ(saved.Project().GetPipeline(ownKey)->GetName(), "Sun glow");
    const ndb::CNdbResource* picture = saved.Layout().FindResourceById(PhotoId);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetPayload(), PictureResource()->GetPayload())
        << "the picture's own file is untouched";
}

// The library's effects are a list box of the keys, named "Effects", each effect an option
// named by its picture: the effect that takes the focus is chosen and Select comes alive; End,
// Home and the arrows walk the effects, Space keeps the focused one and Enter selects it, as the
// double click on a cell does.
TEST_F(ImageEffectCommands, EffectFromTheLibraryByKeys)
{
    OpenLetter();
    QStringList heard;
    DialogTest::ModalScript gallery;
    gallery.Then(
        Titled("Image Effect Library"),
        [&](QWidget* window)
        {
            QWebEngineView* view = EffectsTest::GalleryPage(window);
            ASSERT_TRUE(view);
            const auto inPage = [&](const QString& script) {
                return PageAnswer(view->page(), script, 5000, QWebEngineScript::MainWorld)
                    .value_or(QVariant());
            };
            const QString chosen =
                QStringLiteral("(function(){var c=document.querySelector('[aria-selected=true]');"
                               "return c && c==document.activeElement ? c.id : '';})()");
            ASSERT_TRUE(WaitInEventLoop(
                [&]
                {
                    return inPage("document.getElementById('fileid0').getAttribute('role')").toString() ==
                           QLatin1String("option");
                }));
            heard << inPage("document.getElementById('filetable').getAttribute('aria-label')").toString()
                  << inPage("document.getElementById('fileid0').getAttribute('aria-label')").toString();
            EXPECT_FALSE(EffectsTest::Item(window, IDOK)->isEnabled());
            QWidget* input = PageMouse::InputWidget(view);
            input->setFocus();
            inPage("document.getElementById('fileid0').focus()");
            EXPECT_TRUE(WaitInEventLoop([&] { return EffectsTest::Item(window, IDOK)->isEnabled(); }))
                << "the focused effect is chosen";
            const int last = inPage("document.querySelectorAll('.fileimg_container_div').length").toInt() - 1;
            for (const auto& [key, cell] : {std::pair{Qt::Key_End, last},
                                            {Qt::Key_Home, 0},
                                            {Qt::Key_Right, std::min(1, last)},
                                            {Qt::Key_Left, 0},
                                            {Qt::Key_Space, 0}})
            {
                QTest::keyClick(input, key);
                EXPECT_TRUE(WaitInEventLoop(
                    [&] { return inPage(chosen).toString() == QStringLiteral("fileid%1").arg(cell); }))
                    << "key " << key << ": " << inPage(chosen).toString().toStdString();
            }
            QTest::keyClick(input, Qt::Key_Return);
        });
    DoubleClickPicture(Qt::NoModifier, gallery);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0], "Effects");
    EXPECT_FALSE(heard[1].isEmpty()) << "the effect is named";
    const QString ownKey = TextEffect("Sun glow", "Glows", "Line 1")->GetHashKey();
    EXPECT_EQ(Source(), Plain + "?pid=" + ownKey) << "Enter selected the first effect";
}

// A store that takes the connection and never answers: the double click shows a small window
// over the editor while the gallery is asked for, the editor keeps answering, and Abort
// closes it while the request still waits on the store, and leaves the page as it was.
TEST_F(ImageEffectCommands, SilentStoreLeavesTheEditorAnsweringAndAbortGivesUpTheGallery)
{
    const SilentPeer silent;
    OpenLetter();
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"),
                          QStringLiteral("http://127.0.0.1:%1").arg(silent.Port()));
    const QString page = Body();
    WindowThreadWatch watch(silent);
    bool closedHolding = false;
    DialogTest::ModalScript wait;
    wait.Then([](QWidget* w) { return dynamic_cast<CDlgBackgroundWait*>(CWnd::FromHandle(w)) != nullptr; },
              [&](QWidget* window)
              {
                  EXPECT_TRUE(watch.AnsweredWhileThePeerKeptSilent()) << "the editor keeps answering";
                  QPointer<QWidget> shown(window);
                  EXPECT_TRUE(DialogTest::ClickButton(window, QStringLiteral("Abort")));
                  EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
                  closedHolding = silent.HoldsEveryConnectionSince(watch.Begun());
              });
    DoubleClickPicture(Qt::NoModifier, wait);
    EXPECT_TRUE(closedHolding) << "the window closed only once the program had given up on the store";
    EXPECT_EQ(Body(), page);
    EXPECT_EQ(Keys(Newsletter().Project()), QStringList{m_startKey});
    EXPECT_TRUE(UndoTitles().isEmpty());
}

// The shipped "Headline" effect chosen for a banner whose effect carries its own title: the banner
// keeps its words in the new look, and the title layer of "Headline" says them instead of
// "Headline".
TEST_F(ImageEffectCommands, HeadlineKeepsTheBannersOwnTitle)
{
    OpenLetter();
    OnlyShippedEffect("Headline");
    DialogTest::ModalScript gallery;
    gallery.Then(Titled("Image Effect Library"), PickFirstEffect(IDOK));
    DoubleClickPicture(Qt::NoModifier, gallery);
    const QString key = EffectKey();
    ASSERT_NE(key, m_startKey);
    const gre::CGrePipeline* chosen = Newsletter().Project().GetPipeline(key);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->GetName(), "Headline");
    EXPECT_EQ(Texts(*chosen), QStringList{"Line 1"}) << "the banner's title, not the word Headline";
    EXPECT_EQ(UndoTitles(), QStringList{"Image Pipeline Library"});
    Undo(Plain + "?pid=" + m_startKey);
}

// A double click opens the effect library and, with Ctrl, the effect editor; Cancel in either
// keeps everything. In the editor a layer shown or hidden and OK point the picture at the edited
// effect in one undo step.
TEST_F(ImageEffectCommands, EffectEditorByCtrlDoubleClickAndCancelInBothDialogs)
{
    OpenLetter();
    const QString page = Body();
    const auto toggleFirstLayer = [](int button)
    {
        return [button](QWidget* window)
        {
            EffectsTest::ClickCheckBox(window, IDC_LAYER_LIST, 0);
            EffectsTest::Click(window, button);
        };
    };

    DialogTest::ModalScript library;
    library.Then(Titled("Image Effect Library"), PickFirstEffect(IDCANCEL));
    DoubleClickPicture(Qt::NoModifier, library);
    DialogTest::ModalScript editor;
    editor.Then(Titled("Image Effect"), toggleFirstLayer(IDCANCEL));
    DoubleClickPicture(Qt::ControlModifier, editor);
    EXPECT_EQ(Body(), page);
    EXPECT_EQ(Keys(Newsletter().Project()), QStringList{m_startKey});
    EXPECT_TRUE(UndoTitles().isEmpty());

    DialogTest::ModalScript edit;
    edit.Then(Titled("Image Effect"), toggleFirstLayer(IDOK));
    DoubleClickPicture(Qt::ControlModifier, edit);
    const QString editedKey = EffectKey();
    ASSERT_NE(editedKey, m_startKey);
    ASSERT_NE(Newsletter().Project().GetPipeline(editedKey), nullptr);
    const QStringList before = Texts(*Newsletter().Project().GetPipeline(m_startKey));
    const QStringList after = Texts(*Newsletter().Project().GetPipeline(editedKey));
    ASSERT_EQ(after.size(), before.size());
    int changed = 0;
    for (qsizetype i = 0; i < after.size(); ++i)
        changed += after[i] != before[i] ? 1 : 0;
    EXPECT_EQ(changed, 1) << after.join(u'|').toStdString();
    EXPECT_EQ(UndoTitles().value(0), "Image Pipeline Properties");

    Undo(Plain + "?pid=" + m_startKey);
}

// A logo of 200 by 50 pixels that the layout shows at 680 by 170, by its attributes and a width of
// 100 %: "Headline", "Sale" and "Soft Shadow" on it, one after the other, leave it at that size
// with its attributes as they were, though the shadow's room makes the rendered picture taller.
// The pictures of the picture's place are the artefacts effect-size-*.png.
TEST_F(ImageEffectCommands, EffectsKeepTheSizeTheLayoutShowsThePictureAt)
{
    ASSERT_TRUE(OnX()) << "takes pictures of the page, which the engine paints on an X display only";
    QDir().mkpath(KV_ARTIFACT_DIR);
    OpenLetter(
        QStringLiteral("<p>Picture</p><table width=\"680\" cellpadding=\"0\" cellspacing=\"0\"><tr><td>"
                       "<img src=\"{src}\" width=\"680\" height=\"170\" style=\"width:100%; display:block;\""
                       " name=\"src_ResID:{id};\" /></td></tr></table>"),
        QSize(200, 50));
    const auto box = [this]
    {
        const QVariantList r = Run(QStringLiteral("(function () { const r = document.images[0]"
                                                  ".getBoundingClientRect(); return [r.left, r.top, r.width,"
                                                  " r.height]; })()"))
                                   .toList();
        return r.size() == 4 ? QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble())
                             : QRectF();
    };
    // The picture as the page shows it, not selected: a click into the text above it first.
    const auto picture = [this, &box](const QString& name)
    {
        ClickAndAwaitReports(Browser(), SettledCentreOf(QStringLiteral("p")));
        const QRect area =
            box().toAlignedRect().adjusted(-8, -8, 8, 8).translated(AreaInWindow(Page()).topLeft());
        QImage shot;
        GrabWhenShown(
            m_window->GetSafeHwnd(),
            [&](const QImage& grabbed) { return DistinctColours(grabbed, area) > 16; }, shot);
        EXPECT_TRUE(shot.copy(area).save(QStringLiteral(KV_ARTIFACT_DIR "/effect-size-%1.png").arg(name)));
    };
    const QString style = Run(QStringLiteral("document.images[0].getAttribute('style')")).toString();
    EXPECT_TRUE(style.startsWith(QStringLiteral("width:100%;"))) << style.toStdString();
    const QRectF before = box();
    EXPECT_EQ(before.width(), 680);
    EXPECT_EQ(before.height(), 170);
    picture(QStringLiteral("before"));
    for (const char* effect : {"Headline", "Sale", "SoftShadow"})
    {
        SCOPED_TRACE(effect);
        const QString source = Source();
        OnlyShippedEffect(QLatin1String(effect));
        DialogTest::ModalScript gallery;
        gallery.Then(Titled("Image Effect Library"), PickFirstEffect(IDOK));
        DoubleClickPicture(Qt::NoModifier, gallery);
        ASSERT_NE(Source(), source);
        const QRectF after = box();
        EXPECT_EQ(after, before) << "shown at " << after.width() << " by " << after.height() << " at "
                                 << after.left() << "," << after.top();
        EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('width')")).toString(), "680");
        EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('height')")).toString().toStdString(),
                  "170");
        EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('style')")).toString(), style);
        picture(QString::fromLatin1(effect));
    }
}

// A photo larger than any picture is drawn (6000 by 4000 pixels) with an effect from the library:
// the picture the page shows, as it would be mailed, keeps the photo's 3:2 shape, and the page
// shows the photo whole in it. The picture is the artefact effect-big-photo.png.
TEST_F(ImageEffectCommands, APhotoBeyondTheRenderBoundKeepsItsShapeAndShows)
{
    ASSERT_TRUE(OnX()) << "takes pictures of the page, which the engine paints on an X display only";
    // Orange on its left two thirds, blue on its right third.
    QImage photo(6000, 4000, QImage::Format_ARGB32);
    photo.fill(QColor(0xF2, 0xA9, 0x3B));
    QPainter(&photo).fillRect(4000, 0, 2000, 4000, QColor(0x2E, 0x6D, 0xB4));
    OpenLetter(QStringLiteral("<p>Picture</p><p><img src=\"{src}\" width=\"600\" height=\"400\""
                              " name=\"src_ResID:{id};\" /></p>"),
               photo.size(), photo);
    OnlyShippedEffect(QStringLiteral("SoftShadow"));
    ChooseFirstEffectByDoubleClick();
    QVariantList natural;
    ASSERT_TRUE(WaitInEventLoop(
        [&]
        {
            natural =
                Run(QStringLiteral("(function () { const i = document.images[0]; return i.complete"
                                   " && i.naturalWidth > 0 ? [i.naturalWidth, i.naturalHeight] : []; })()"))
                    .toList();
            return natural.size() == 2;
        }));
    const int width = natural[0].toInt();
    const int height = natural[1].toInt();
    EXPECT_LE(std::max(width, height), gre::MaxRenderSide);
    EXPECT_NEAR(double(width) / height, 1.5, 0.02) << width << " by " << height;

    // The page shows the photo: orange at the left and blue at the right of its place.
    ClickAndAwaitReports(Browser(), SettledCentreOf(QStringLiteral("p")));
    const QVariantList r = Run(QStringLiteral("(function () { const r = document.images[0]"
                                              ".getBoundingClientRect(); return [r.left, r.top, r.width,"
                                              " r.height]; })()"))
                               .toList();
    ASSERT_EQ(r.size(), 4);
    const QRect area = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble())
                           .toAlignedRect()
                           .translated(AreaInWindow(Page()).topLeft());
    const QPoint left = area.topLeft() + QPoint(area.width() / 4, area.height() / 2);
    const QPoint right = area.topLeft() + QPoint(area.width() * 9 / 10, area.height() / 2);
    const auto near = [](QRgb a, QRgb b)
    {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <
               60;
    };
    QImage shot;
    EXPECT_TRUE(GrabWhenShown(
        m_window->GetSafeHwnd(),
        [&](const QImage& grabbed)
        {
            return grabbed.rect().contains(right) && near(grabbed.pixel(left), qRgb(0xF2, 0xA9, 0x3B)) &&
                   near(grabbed.pixel(right), qRgb(0x2E, 0x6D, 0xB4));
        },
        shot))
        << "the page does not show the photo where it stands";
    QDir().mkpath(KV_ARTIFACT_DIR);
    EXPECT_TRUE(shot.copy(area).save(QStringLiteral(KV_ARTIFACT_DIR "/effect-big-photo.png")));
}

// A photo of 6000 by 4000 pixels imported with its width constrained to 400 stands at 400 by 266 in
// the page. An effect of the library that follows its picture ("Soft Shadow"), then one of a size
// of its own (600 by 300), chosen on it: the page shows it at 400 by 266 and the local server,
// from which the mail takes its pictures, draws it at that size, with no width written into the
// page; the photo's file stays whole. The table of sizes is the artefact effect-placed-size.txt.
TEST_F(ImageEffectCommands, ALibraryEffectKeepsThePlaceOfAPhotoImportedSmaller)
{
    QImage photo(6000, 4000, QImage::Format_RGB32);
    photo.fill(QColor(0xF2, 0xA9, 0x3B));
    ImageImportOptions constrained;
    constrained.widthSetting = CDlgImageImportOptions::ConstrainSize;
    constrained.constrainWidth = 400;
    OpenLetter(
        QStringLiteral("<p>Picture</p><p><img src=\"{src}?pid={key}\" name=\"src_ResID:{id};\" /></p>"),
        photo.size(), photo,
        MakeImportPipeline(constrained, photo.size(), gre::CGreColor(255, 255, 255, 255)));
    const QSize placed(400, 266);
    std::pair<QSize, QSize> shown;
    ASSERT_TRUE(WaitInEventLoop([&] { return !(shown = ShownAndNatural()).first.isEmpty(); }));
    ASSERT_EQ(shown.first, placed) << "imported at a width of 400";

    auto ownSize = std::make_unique<gre::CGrePipeline>();
    ownSize->SetName(QStringLiteral("Wide"));
    ownSize->SetSize(QSize(600, 300));
    ownSize->GetRootGroup().AddLayer(MakeSourceLayer(15401));
    QStringList table{QStringLiteral("original | placed | effect | its own size | page shows | page's file "
                                     "| mail's picture | mail's bytes")};
    for (const bool ofItsOwnSize : {false, true})
    {
        SCOPED_TRACE(ofItsOwnSize);
        if (ofItsOwnSize)
            OnlyEffect(QStringLiteral("Wide"), ownSize->Clone());
        else
            OnlyShippedEffect(QStringLiteral("SoftShadow"));
        ChooseFirstEffectByDoubleClick();
        ASSERT_TRUE(WaitInEventLoop([&] { return !(shown = ShownAndNatural()).first.isEmpty(); }));
        const gre::CGrePipeline* effect = Newsletter().Project().GetPipeline(EffectKey());
        ASSERT_NE(effect, nullptr);
        const std::shared_ptr<const ndb::CNdbResource> mailed =
            m_app->GetContext()->GetRenderedImage(Plain, EffectKey());
        ASSERT_TRUE(mailed);
        const QSize mailedSize(mailed->GetInt(ndb::ResourceWidth, 0), mailed->GetInt(ndb::ResourceHeight, 0));
        const auto text = [](QSize size)
        { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
        table << QStringLiteral("%1 | %2 | %3 | %4 | %5 | %6 | %7 | %8")
                     .arg(text(photo.size()), text(placed),
                          ofItsOwnSize ? QStringLiteral("Wide") : effect->GetName(),
                          ofItsOwnSize ? text(ownSize->GetSize()) : QStringLiteral("follows the picture"),
                          text(shown.first), text(shown.second), text(mailedSize))
                     .arg(mailed->GetPayload().size());
        EXPECT_EQ(shown.first, placed);
        EXPECT_EQ(shown.second, placed) << "the page's picture is drawn at its place";
        EXPECT_EQ(mailedSize, placed) << "the mail's picture";
        EXPECT_TRUE(Run(QStringLiteral("document.images[0].getAttribute('width')")).toString().isEmpty())
            << "no width written into the page";
    }
    const ndb::CNdbResource* file = Newsletter().Layout().FindResourceById(PhotoId);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetInt(ndb::ResourceWidth, 0), 6000) << "the photo's file stays whole";
    QDir().mkpath(KV_ARTIFACT_DIR);
    QFile artefact(QStringLiteral(KV_ARTIFACT_DIR "/effect-placed-size.txt"));
    ASSERT_TRUE(artefact.open(QIODevice::WriteOnly));
    artefact.write(table.join(u'\n').toUtf8() + '\n');
    std::cout << table.join(u'\n').toStdString() << std::endl;
}

// A picture of an imported page, which the page named by its server's whole address: the import
// took it into the newsletter's files and names that file, an effect chosen on it draws on the
// local server without asking the page's server again, and the saved newsletter names that file.
// One Undo gives the picture its plain file back. The pictures of the picture's place are the
// artefacts imported-effect-*.png.
TEST_F(ImageEffectCommands, EffectOnAPictureOfAnImportedPageComesFromTheNewslettersFile)
{
    ASSERT_TRUE(OnX()) << "takes pictures of the page, which the engine paints on an X display only";
    QDir().mkpath(KV_ARTIFACT_DIR);
    ScriptedHttpServer site;
    const QString address = site.Url(QStringLiteral("/pictures/harbour.png"));
    site.SetRoute(QStringLiteral("/pictures/harbour.png"), RedPicture(Path(QStringLiteral("harbour.png"))));
    SaveImportedPage(ImportedPage.arg(address), site.Url(QStringLiteral("/news/page.html")));
    EditNewsletter(Document("June.kvnl"), QStringLiteral("Picture"));
    const QString storedName = QStringLiteral("img/harbour.png");
    ASSERT_EQ(Source(), storedName) << "the page shows the newsletter's file, not " << address.toStdString();
    const QString importedName = Run(QStringLiteral("document.images[0].getAttribute('name')")).toString();
    ASSERT_EQ(Newsletter().Layout().Resources().size(), 1u);

    // The red and the grey pixels of the picture as the page shows it, once it shows it plain or
    // with its shadow; not selected: a click into the text above it first.
    struct Shown
    {
        int red{0};
        int grey{0};
    };
    const auto shown = [this](const QString& name, bool shadowed)
    {
        ClickAndAwaitReports(Browser(), SettledCentreOf(QStringLiteral("p")));
        const QVariantList r = Run(QStringLiteral("(function () { const r = document.images[0]"
                                                  ".getBoundingClientRect(); return [r.left, r.top, r.width,"
                                                  " r.height]; })()"))
                                   .toList();
        EXPECT_EQ(r.size(), 4);
        const QRect area =
            QRectF(r.value(0).toDouble(), r.value(1).toDouble(), r.value(2).toDouble(), r.value(3).toDouble())
                .toAlignedRect()
                .translated(AreaInWindow(Page()).topLeft());
        const auto count = [inside = area.adjusted(1, 1, -1, -1)](const QImage& shot)
        {
            Shown pixels;
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x)
                {
                    const QColor c = shot.pixelColor(x, y);
                    pixels.red += c.red() > 200 && c.green() < 60 && c.blue() < 60 ? 1 : 0;
                    pixels.grey += std::abs(c.red() - c.green()) < 12 &&
                                           std::abs(c.green() - c.blue()) < 12 && c.red() < 235
                                       ? 1
                                       : 0;
                }
            return pixels;
        };
        QImage shot;
        GrabWhenShown(
            m_window->GetSafeHwnd(),
            [&](const QImage& grabbed) { return (count(grabbed).grey > 100) == shadowed; }, shot);
        EXPECT_TRUE(shot.copy(area.adjusted(-8, -8, 8, 8))
                        .save(QStringLiteral(KV_ARTIFACT_DIR "/imported-effect-%1.png").arg(name)));
        return count(shot);
    };
    const int pictureArea = 118 * 58;
    const Shown plain = shown(QStringLiteral("before"), false);
    EXPECT_EQ(plain.red, pictureArea);
    EXPECT_EQ(plain.grey, 0);
    // The import took the picture in: the effect needs nothing more of the page's server.
    site.SetRoute(QStringLiteral("/pictures/harbour.png"), Gone());
    site.ClearRequests();
    OnlyShippedEffect("SoftShadow");
    DialogTest::ModalScript gallery;
    gallery.Then(Titled("Image Effect Library"), PickFirstEffect(IDOK));
    DoubleClickPicture(Qt::NoModifier, gallery);
    const QString key = EffectKey();
    const QString chosen = QStringLiteral("img/harbour.png?pid=") + key;
    EXPECT_EQ(Source(), chosen);
    ASSERT_NE(Newsletter().Project().GetPipeline(key), nullptr);
    const ndb::CNdbResource* taken =
        Newsletter().Layout().FindResourceByPath(QStringLiteral("img/harbour.png"));
    ASSERT_NE(taken, nullptr);
    const QString takenId = taken->GetString(ndb::ResourceId);
    QFile file(Path(QStringLiteral("harbour.png")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(taken->GetPayload(), bytes);
    EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('name')")).toString(),
              QStringLiteral("src_ResID:%1;").arg(takenId));
    EXPECT_EQ(UndoTitles(), QStringList{"Image Pipeline Library"});
    EXPECT_TRUE(site.Requests().isEmpty()) << "the effect comes from the local server";
    const Shown shadowed = shown(QStringLiteral("after"), true);
    EXPECT_GE(shadowed.red, pictureArea * 9 / 10) << "the picture itself";
    EXPECT_GT(shadowed.grey, 300) << "its shadow";

    Undo(storedName);
    EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('name')")).toString(), importedName);
    Redo(chosen);
    ndb::CNdbNewsletter saved;
    const QString stored = SaveAndRead(saved);
    EXPECT_TRUE(stored.contains("src=\"" + chosen + "\"")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("src_ResID:" + takenId + ";")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(QStringLiteral("127.0.0.1"))) << stored.toStdString();
    const ndb::CNdbResource* kept = saved.Layout().FindResourceById(takenId);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetString(ndb::ResourcePath), "img/harbour.png");
    EXPECT_EQ(kept->GetPayload(), bytes);
    EXPECT_EQ(saved.Layout().Resources().size(), 1u);
}

// A picture that the import could not fetch keeps its web address and names no file of the
// newsletter. While the page's server still does not give it, an effect on it is refused with a
// message and nothing changes; once the server gives it, the effect editor, opened on it with Ctrl
// and a double click, takes it in first, and its OK points the picture at the newsletter's file.
TEST_F(ImageEffectCommands, EffectTakesInAPictureTheImportCouldNotFetch)
{
    ScriptedHttpServer site;
    const QString address = site.Url(QStringLiteral("/pictures/harbour.png"));
    site.SetRoute(QStringLiteral("/pictures/harbour.png"), Gone());
    SaveImportedPage(ImportedPage.arg(address), site.Url(QStringLiteral("/news/page.html")));
    const ScriptedHttpServer::Route picture = RedPicture(Path(QStringLiteral("harbour.png")));
    site.SetRoute(QStringLiteral("/pictures/harbour.png"), picture);
    EditNewsletter(Document("June.kvnl"), QStringLiteral("Picture"));
    ASSERT_EQ(Source(), address);
    ASSERT_TRUE(Newsletter().Layout().Resources().empty());
    const QString page = Body();
    site.SetRoute(QStringLiteral("/pictures/harbour.png"), Gone());

    QString told;
    DialogTest::ModalScript refused;
    refused.Then([](QWidget* w) { return dynamic_cast<CDlgMessageBox*>(CWnd::FromHandle(w)) != nullptr; },
                 [&told](QWidget* box)
                 {
                     told = static_cast<CDlgMessageBox*>(CWnd::FromHandle(box))->m_text;
                     DialogTest::ClickButton(box, QStringLiteral("OK"));
                 });
    DoubleClickPicture(Qt::ControlModifier, refused);
    EXPECT_TRUE(told.startsWith(QStringLiteral("The picture at ") + address +
                                QStringLiteral(" could not be fetched")))
        << told.toStdString();
    EXPECT_EQ(Body(), page);
    EXPECT_TRUE(UndoTitles().isEmpty());
    EXPECT_TRUE(Newsletter().Layout().Resources().empty());
    EXPECT_TRUE(Keys(Newsletter().Project()).isEmpty());

    site.SetRoute(QStringLiteral("/pictures/harbour.png"), picture);

    DialogTest::ModalScript editor;
    editor.Then(Titled("Image Effect"), [](QWidget* window) { EffectsTest::Click(window, IDOK); });
    DoubleClickPicture(Qt::ControlModifier, editor);
    ASSERT_EQ(Newsletter().Layout().Resources().size(), 1u);
    const ndb::CNdbResource& taken = *Newsletter().Layout().Resources().front();
    EXPECT_EQ(taken.GetString(ndb::ResourcePath), "img/harbour.png");
    EXPECT_TRUE(Source().startsWith(QStringLiteral("img/harbour.png"))) << Source().toStdString();
    EXPECT_EQ(Run(QStringLiteral("document.images[0].getAttribute('name')")).toString(),
              QStringLiteral("src_ResID:%1;").arg(taken.GetString(ndb::ResourceId)));
    EXPECT_EQ(UndoTitles(), QStringList{"Image Pipeline Properties"});
    Undo(address);
}
