#include "EditorSession.h"
#include "effects/EffectsTestSupport.h"
#include "support/EventLoopWait.h"
#include "support/SystemProgram.h"
#include "support/ToolbarMouse.h"
#include "support/WindowManager.h"

#include "editor/EditedBody.h"
#include "editor/LayoutCommandIds.h"
#include "ndb/NdbResource.h"

#include <QFile>
#include <QRegularExpression>

using namespace ShellTest;

namespace
{
// E-mail templates as the big senders write them: centred tables with "mso-" rules for one mail
// program, its conditional comments, roles, colours in "#hex" and pictures in percentage widths.
// In each a cell is centred, a picture made narrower and a word coloured, by the mouse on the
// X display: the saved layout differs from the one opened in those three places only.
struct HybridTemplate
{
    const char* file;
    const char* word;         // coloured; it stands once in the template's text
    const char* alignedStyle; // the centred cell's style attribute afterwards
    const char* resizedStyle; // the narrower picture's, "%1" its new width in pixels
};

const HybridTemplate Templates[] = {
    {"bakery.html", "sourdough",
     "padding:24px 32px 8px; font-family:Georgia, serif; font-size:24px; line-height:30px; color:#3b2a1a; "
     "mso-height-rule:exactly; text-align: center;",
     "display:block; max-width:292px; height:auto; -ms-interpolation-mode:bicubic; width: %1px;"},
    {"garden.html", "sweet",
     "padding:0 30px 20px; font-family:'Trebuchet MS', Arial, sans-serif; font-size:13px; line-height:19px; "
     "color:#6b8e23; mso-height-rule:exactly; text-align: center;",
     "max-width:600px; height:auto; display:block; -ms-interpolation-mode:bicubic; width: %1px;"},
    {"concert.html", "quartet",
     "padding:0 24px 12px; font-family:Helvetica, Arial, sans-serif; font-size:28px; line-height:34px; "
     "color:#F5C518; mso-height-rule:exactly; text-align: center;",
     "max-width:290px; height:auto; -ms-interpolation-mode:bicubic; width: %1px;"},
    {"cycling.html", "quarry",
     "padding:18px 24px; font:bold 20px/26px Verdana, sans-serif; color:#C0392B; "
     "mso-line-height-rule:exactly; "
     "mso-height-rule:exactly; text-align: center;",
     "height:auto; display:block; -ms-interpolation-mode:bicubic; width: %1px;"},
    {"library.html", "parish",
     "padding:12px 20px; font-family:Arial, sans-serif; font-size:12px; line-height:18px; color:#777777; "
     "background-color:#eeeeee; mso-height-rule:exactly; text-align: center;",
     "max-width:600px; height:auto; border:0; -ms-interpolation-mode:bicubic; width: %1px;"},
};

// A picture the templates show, as the newsletter holds it.
std::unique_ptr<ndb::CNdbResource> Picture(const char* name, int width, int height)
{
    auto resource = EffectsTest::ImageResource(width, height);
    resource->SetField(ndb::ResourceId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
    resource->SetField(ndb::ResourcePath, ndb::CNdbFieldValue(QStringLiteral("img/") + QLatin1String(name)));
    resource->SetField(ndb::ResourceFileName, ndb::CNdbFieldValue(QLatin1String(name)));
    resource->SetField(ndb::ResourceMimeType, ndb::CNdbFieldValue(QStringLiteral("image/png")));
    resource->SetField(ndb::ResourceWidth, ndb::CNdbFieldValue(ndb::NdbValueInt, width));
    resource->SetField(ndb::ResourceHeight, ndb::CNdbFieldValue(ndb::NdbValueInt, height));
    return resource;
}

// The pictures of the templates, each that the layout lacks: a save drops those its layout does
// not show.
void AddPictures(ndb::CNdbLayout& layout)
{
    const struct
    {
        const char* name;
        int width;
        int height;
    } pictures[] = {{"logo.png", 200, 50}, {"hero.png", 600, 300}, {"photo.png", 280, 180}};
    for (const auto& picture : pictures)
    {
        if (!layout.FindResourceByPath(QStringLiteral("img/") + QLatin1String(picture.name)))
            layout.AddResource(Picture(picture.name, picture.width, picture.height));
    }
}

QString TemplateText(const char* file)
{
    QFile data(QStringLiteral(KV_SOURCE_DIR "/tests/app/data/hybrid/") + QLatin1String(file));
    EXPECT_TRUE(data.open(QIODevice::ReadOnly)) << file;
    return QString::fromUtf8(data.readAll());
}

// The start tag of the element with the id.
QString StartTag(const QString& layout, const char* id)
{
    return QRegularExpression(QStringLiteral("<[a-z0-9]+ [^>]*id=\"%1\"[^>]*>").arg(QLatin1String(id)))
        .match(layout)
        .captured();
}

// The tag with another value of its attribute.
QString WithAttribute(const QString& tag, const char* name, const QString& value)
{
    const QRegularExpression attribute(QStringLiteral("( %1=\")[^\"]*\"").arg(QLatin1String(name)));
    QString changed = tag;
    return changed.replace(attribute, QStringLiteral("\\1") + value + u'"');
}

class HybridTemplateEdits : public EditorSession
{
protected:
    // The template in the editor with its pictures, the program's window active on the X display;
    // the baseline is the layout as the editor stores the page before any change. The first
    // template opens in a newsletter of its own; each other takes its place in that newsletter.
    void ShowTemplate(const HybridTemplate& hybrid)
    {
        const QString shown = QLatin1String(hybrid.word);
        if (!m_layout)
        {
            ndb::CNdbNewsletter letter(QStringLiteral("Hybrid"));
            letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
            letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(TemplateText(hybrid.file)));
            AddPictures(letter.Layout());
            ASSERT_TRUE(letter.Save(Document("Hybrid.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
            EditNewsletter(Document("Hybrid.kvnl"), shown);
        }
        else
        {
            {
                const auto lock = m_app->GetContext()->WriteDocument();
                ndb::CNdbLayout& layout = m_app->GetContext()->GetCurrentNewsletter()->Layout();
                layout.SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(TemplateText(hybrid.file)));
                AddPictures(layout);
            }
            // The old page is marked, so that the wait ends on the new one.
            Run(QStringLiteral("document.body.setAttribute('data-old', '')"));
            m_layout->Refresh();
            ASSERT_TRUE(Eventually(
                [&]
                {
                    return Run(QStringLiteral("!!document.body && !document.body.hasAttribute('data-old')"))
                               .toBool() &&
                           Body().contains(shown) && PicturesLoaded();
                },
                "the template shown"))
                << Body().left(400).toStdString();
            PressKey(*m_window, Qt::Key_E, Qt::ControlModifier);
        }
        ASSERT_TRUE(m_layout->IsEditing());
        ASSERT_TRUE(MakeStoredLayout(Body(), m_app->GetContext()->GetServerPort(), m_baseline));
        ActivateOnX();
    }

    // Scrolls the element to the middle of the page, as a person brings it into view.
    QPoint ShownCentreOf(const QString& selector)
    {
        Run(QStringLiteral("document.querySelector('%1').scrollIntoView({block: 'center'})").arg(selector));
        return SettledCentreOf(selector);
    }

    // A click of the X mouse on the toolbar's button and the one step it adds to the Undo list.
    void ClickButtonOnX(UINT command)
    {
        CKVImageButton* button = ToolbarMouse::FindButton(command);
        ASSERT_TRUE(button) << command;
        const qsizetype steps = UndoTitles().size();
        // A person clicks once the button shows it is ready: the toolbar follows the caret's report.
        ASSERT_TRUE(Eventually([&] { return button->GetSafeHwnd()->isEnabled(); }, "the button enabled"));
        ASSERT_TRUE(WindowManager::Click(button->GetSafeHwnd(), button->GetSafeHwnd()->rect().center()));
        EXPECT_TRUE(Eventually([&] { return UndoTitles().size() == steps + 1; }, "the button's step"));
    }

    void AlignCellCentre()
    {
        ASSERT_TRUE(WindowManager::Click(Page(), ShownCentreOf(QStringLiteral("#aligned"))));
        ASSERT_TRUE(Eventually(
            [&]
            {
                return Run(QStringLiteral("document.getElementById('aligned')"
                                          ".contains(document.getSelection().anchorNode)"))
                    .toBool();
            },
            "the caret in the cell"));
        ClickButtonOnX(ID_ALIGN_CENTER);
    }

    // The picture clicked, then its right handle dragged 60 pixels to the left; answers the
    // picture's width afterwards as the page works it out.
    int NarrowPicture()
    {
        const QPoint centre = ShownCentreOf(QStringLiteral("#resized"));
        EXPECT_TRUE(WindowManager::Click(Page(), centre));
        EXPECT_TRUE(Eventually(
            [&]
            {
                return Run(QStringLiteral("!!document.querySelector("
                                          "'kv-object-handles')"))
                    .toBool();
            },
            "the picture's handles"));
        const QVariantList box = Run(QStringLiteral("(function () { const r = document.getElementById("
                                                    "'resized').getBoundingClientRect();"
                                                    " return [r.right, r.top + r.height / 2, r.width]; })()"))
                                     .toList();
        EXPECT_EQ(box.size(), 3);
        const QPoint handle(qRound(box.value(0).toDouble()) - 1, qRound(box.value(1).toDouble()));
        const QPoint from = Page()->mapToGlobal(handle);
        const QString x = QString::number(from.x());
        const QString y = QString::number(from.y());
        EXPECT_TRUE(RunTool({"xdotool", "mousemove", x, y, "mousedown", "1", "mousemove",
                             QString::number(from.x() - 30), y, "mousemove", QString::number(from.x() - 60),
                             y, "mouseup", "1"}));
        EXPECT_TRUE(
            Eventually([&] { return UndoTitles().value(0) == QLatin1String("Resize"); }, "the resize step"));
        return int(std::lround(box.value(2).toDouble() - 60));
    }

    // A double click of the X mouse on the word, then the toolbar's text colour.
    void ColourWord(const char* word)
    {
        const QVariantList at =
            Run(QStringLiteral(
                    "(function () { const cell = document.getElementById('coloured');"
                    " cell.scrollIntoView({block: 'center'});"
                    " const w = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);"
                    " for (let t; (t = w.nextNode());) { const i = t.data.indexOf('%1');"
                    " if (i < 0) continue; const r = document.createRange(); r.setStart(t, i);"
                    " r.setEnd(t, i + %2); const b = r.getBoundingClientRect();"
                    " return [Math.round(b.left + b.width / 2), Math.round(b.top + b.height / 2)]; }"
                    " return []; })()")
                    .arg(QLatin1String(word))
                    .arg(qstrlen(word)))
                .toList();
        ASSERT_EQ(at.size(), 2);
        const QPoint global = Page()->mapToGlobal(QPoint(at[0].toInt(), at[1].toInt()));
        ASSERT_TRUE(RunTool({"xdotool", "mousemove", QString::number(global.x()), QString::number(global.y()),
                             "click", "--repeat", "2", "1"}));
        ASSERT_TRUE(Eventually(
            [&] {
                return Run(QStringLiteral("String(document.getSelection())")).toString() ==
                       QLatin1String(word);
            },
            "the word selected"));
        ClickButtonOnX(ID_TEXT_COLOR);
    }

    QString SaveLayout()
    {
        EXPECT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Newsletter", "&Email", "&Save"}));
        EXPECT_FALSE(m_layout->IsEditing());
        return m_app->GetContext()->GetCurrentNewsletter()->Layout().GetString(ndb::LayoutHtml);
    }

    static bool RunTool(const QStringList& command)
    {
        QProcess process;
        process.start(SystemProgram(command.first()), command.mid(1));
        return WaitInEventLoop([&] { return process.state() == QProcess::NotRunning; }) &&
               process.exitCode() == 0;
    }

    QString m_baseline;
};
} // namespace

TEST_F(HybridTemplateEdits, CentredCellNarrowerPictureAndColouredWordChangeNothingElse)
{
    ASSERT_TRUE(OnX()) << "uses the mouse of an X display with a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    for (const HybridTemplate& hybrid : Templates)
    {
        SCOPED_TRACE(hybrid.file);
        ShowTemplate(hybrid);
        const QString cell = StartTag(m_baseline, "aligned");
        const QString picture = StartTag(m_baseline, "resized");
        ASSERT_FALSE(cell.isEmpty()) << m_baseline.toStdString();
        ASSERT_FALSE(picture.isEmpty()) << m_baseline.toStdString();

        AlignCellCentre();
        const int width = NarrowPicture();
        ColourWord(hybrid.word);
        EXPECT_EQ(UndoTitles(), (QStringList{"Text Color", "Resize", "Align Center"}));
        const QString saved = SaveLayout();

        const QString font =
            QRegularExpression(QStringLiteral("<font [^>]*>%1</font>").arg(QLatin1String(hybrid.word)))
                .match(saved)
                .captured();
        EXPECT_TRUE(font.contains(QStringLiteral(" color=\"#"))) << font.toStdString();
        QString narrower =
            WithAttribute(picture, "style", QString::fromLatin1(hybrid.resizedStyle).arg(width));
        narrower = WithAttribute(narrower, "width", QString::number(width));
        QString expected = m_baseline;
        expected.replace(cell, WithAttribute(cell, "style", QLatin1String(hybrid.alignedStyle)))
            .replace(picture, narrower)
            .replace(QLatin1String(hybrid.word), font);
        EXPECT_EQ(saved.toStdString(), expected.toStdString());
    }
}
