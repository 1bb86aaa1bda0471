// The layout editor driven by the X keyboard and mouse: a save stores the key typed and nothing the
// page added for the show, a table border given a width without a colour is drawn, and the menu
// keys open the same menu as a right click on the caret's element.
#include "EditorSession.h"
#include "ScreenPicture.h"
#include "dialogs/ColorBoxCtrl.h"
#include "editor/EditedBody.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbResource.h"
#include "res/dialogs/HtmlTableProperties.h"
#include "support/CaseWait.h"
#include "support/PopupMenus.h"
#include "support/WindowManager.h"

#include <QMenu>

#include <functional>

using namespace ShellTest;

namespace
{
const QString KeysGoldKey = QStringLiteral("{7A0B1E52-0000-4000-8000-00000000C0DE}");
const QString KeysPictureId = QStringLiteral("{6F1D2C3B-0000-4000-8000-0000000000B2}");

class LayoutKeys : public EditorSession
{
protected:
    void SetUp() override
    {
        EditorSession::SetUp();
        ASSERT_TRUE(OnX()) << "uses the keyboard and mouse of an X display: registered on X only";
        ASSERT_TRUE(m_manager.Start());
    }

    // A newsletter of the layout, with a palette colour "Gold" and the picture "img/dot.png",
    // opened in the editor and given the X keyboard.
    void EditLayout(const QString& layout, const QString& shownText)
    {
        ndb::CNdbNewsletter letter(QStringLiteral("Keys"));
        letter.SetField(ndb::NewsletterId, ndb::CNdbFieldValue(ndb::CNdbBase::CreateGuidString()));
        letter.Palette().AddColor(QStringLiteral("Gold"), KeysGoldKey, ndb::CNdbRgba(204, 153, 0));
        letter.Layout().SetField(ndb::LayoutHtml, ndb::CNdbFieldValue(layout));
        letter.Layout().AddResource(DotPicture(KeysPictureId, qRgb(0, 0, 255)));
        ASSERT_TRUE(letter.Save(Document("Keys.kvnl"), QStringLiteral("Kelvora"), 2007, 1));
        EditNewsletter(Document("Keys.kvnl"), shownText);
        ASSERT_TRUE(m_layout->IsEditing());
        ActivateOnX();
    }

    // A click of the X mouse on the element's text, then the wait until the caret is in it.
    void ClickInto(const QString& selector)
    {
        ASSERT_TRUE(WindowManager::Click(Page(), SettledCentreOf(selector)));
        ASSERT_TRUE(WaitFor(
            [&]
            {
                return Run(QStringLiteral("document.querySelector('%1').contains("
                                          "document.getSelection().anchorNode)")
                               .arg(selector))
                    .toBool();
            }))
            << "the caret in " << selector.toStdString();
    }

    // The texts of the menu that the key typed on the X keyboard opens ("-" for a separator).
    static QStringList MenuOpenedBy(const QString& key, const std::function<void(QMenu*)>& whileOpen)
    {
        return PopupMenuOpenedBy([&] { return WindowManager::Key(key); }, whileOpen);
    }

    WindowManager m_manager;
};
} // namespace

// A layout in the form the editor stores, with elements the page shows through their metadata: a
// palette colour on a word and a cell, a box's border, a merge field, a link and a picture. One key
// typed and the document saved: the saved layout is the one opened with that key and nothing else.
TEST_F(LayoutKeys, FirstSaveAfterOneKeyStoresOnlyThatKey)
{
    const QString layout =
        QStringLiteral(
            "<p class=\"typed\">Hello world</p>"
            "<p>A <font class=\"text_gold\" name=\"color:%1;\">golden</font> word and "
            "<span name=\"fc_3\" atomicselection=\"true\">First Name</span> with "
            "<a href=\"https://example.com/\" name=\"src_action_type:ext;\">a link</a></p>"
            "<table class=\"sys_table\" cellpadding=\"4\" cellspacing=\"0\"><tbody><tr>"
            "<td name=\"background-color:%1;\" style=\"padding:3px;  color:#333333\">Cell</td>"
            "</tr></tbody></table>"
            "<div class=\"sys_div\" name=\"src_border_top:solid 2px %1;\" "
            "style=\"width:200px;border-top:2px solid #000000\">Boxed</div>"
            "<p><img src=\"img/dot.png\" name=\"src_ResID:%2;\" style=\"width:40px;height:20px\"></p>")
            .arg(ndb::CNdbColor(KeysGoldKey).ToText(), KeysPictureId);
    // The form the editor stores: a save of the untouched page writes it back as it was.
    QString original;
    ASSERT_TRUE(MakeStoredLayout(layout, 0, original));
    EditLayout(original, QStringLiteral("Hello world"));
    ASSERT_EQ(
        Run(QStringLiteral("getComputedStyle(document.querySelector('td')).backgroundColor")).toString(),
        QStringLiteral("rgb(204, 153, 0)"))
        << "the page shows the cell in the palette's colour";

    ClickInto(QStringLiteral("p.typed"));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    ASSERT_TRUE(WindowManager::Type(QStringLiteral("X")));
    ASSERT_TRUE(WaitFor([&] { return Body().contains(QLatin1String("Hello worldX")); }));
    QString stored;
    SaveOnX(Document("Keys.kvnl"), stored);
    QString expected = original;
    expected.replace(QLatin1String("Hello world"), QLatin1String("Hello worldX"));
    EXPECT_EQ(stored.toStdString(), expected.toStdString());
}

// A table without a border: Border 1 with no colour chosen draws a black line around its cells,
// as the dialog shows the colour, in the editor and in the saved page. A picture of the window
// is kept.
TEST_F(LayoutKeys, BorderWidthWithoutAColourDrawsALine)
{
    EditLayout(QStringLiteral("<p>Prices</p><table class=\"prices\" cellpadding=\"6\" cellspacing=\"0\">"
                              "<tbody><tr><td class=\"one\">Basic</td><td class=\"two\">Pro</td></tr>"
                              "</tbody></table><p>After</p>"),
               QStringLiteral("Basic"));
    QString shownColour;
    DialogTest::ModalScript script;
    script.ThenTitled(QStringLiteral("Table Properties"),
                      [&](QWidget* dialog)
                      {
                          for (QWidget* child : dialog->findChildren<QWidget*>())
                          {
                              auto* swatch = dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child));
                              if (swatch && swatch->GetDlgCtrlID() == UINT(IDC_BORDER_COLOR))
                                  shownColour = swatch->GetColor().ToText();
                          }
                          DialogTest::TypeOver(ControlOf(dialog, IDC_TABLE_BORDER), QStringLiteral("1"));
                          EXPECT_TRUE(DialogTest::ClickButton(dialog, QStringLiteral("OK")));
                      });
    UseContextItem(QStringLiteral("td.one"), QStringLiteral("T&able Properties..."), script);
    EXPECT_EQ(shownColour, ndb::CNdbColor(0, 0, 0).ToText()) << "the dialog shows black";
    const QString border = QStringLiteral(
        "(function () { const s = getComputedStyle(document.querySelector('td.one'));"
        " return [s.borderBottomStyle, s.borderBottomWidth, s.borderBottomColor].join(' '); })()");
    EXPECT_TRUE(WaitFor([&] { return Run(border).toString() == QLatin1String("solid 1px rgb(0, 0, 0)"); }))
        << Run(border).toString().toStdString();

    ASSERT_TRUE(ChooseMenuItem(*m_window, {"&Edit", "&Newsletter", "&Email", "&Save"}));
    ASSERT_FALSE(m_layout->IsEditing());
    ASSERT_TRUE(WaitFor([&] { return Body().contains(QLatin1String("Basic")); }));
    EXPECT_EQ(Run(border).toString(), QStringLiteral("solid 1px rgb(0, 0, 0)")) << "in the saved page";
    // The line under the first cell, as the screen shows the window.
    const QVariantList edge = Run(QStringLiteral("(function () { const r = document.querySelector('td.one')"
                                                 ".getBoundingClientRect(); return [Math.round(r.left) + 2,"
                                                 " Math.round(r.bottom) - 1, Math.round(r.width) - 4]; })()"))
                                  .toList();
    ASSERT_EQ(edge.size(), 3);
    QWidget* window = m_window->GetSafeHwnd();
    const QRect line(Page()->mapTo(window, QPoint(edge[0].toInt(), edge[1].toInt())),
                     QSize(edge[2].toInt(), 1));
    QImage picture;
    EXPECT_TRUE(GrabWhenShown(
        window, [&](const QImage& shown) { return DarkPixels(shown, line) == line.width(); }, picture))
        << "no line under the cell";
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    picture.save(QStringLiteral(KV_ARTIFACT_DIR "/table-border-1-without-colour.png"));
}

// The menu key and Shift+F10 in a table cell open the menu a right click on the cell opens, with
// the table's and the cell's entries; Table Properties is reached from it by the keys alone.
TEST_F(LayoutKeys, MenuKeysInACellReachTableProperties)
{
    EditLayout(QStringLiteral("<p>Prices</p><table class=\"sys_table\" cellpadding=\"6\" cellspacing=\"0\">"
                              "<tbody><tr><td class=\"one\">Basic</td><td class=\"two\">Pro</td></tr>"
                              "</tbody></table>"),
               QStringLiteral("Basic"));
    const QStringList rightClick = ContextMenuAt(Browser(), SettledCentreOf(QStringLiteral("td.one")));
    ASSERT_TRUE(rightClick.contains(QStringLiteral("Table Cell propertie&s...")))
        << rightClick.join('|').toStdString();
    ClickInto(QStringLiteral("td.two"));
    const QString before = Body();

    const QStringList shown = MenuOpenedBy(QStringLiteral("Menu"), [](QMenu*)
                                           { EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape"))); });
    EXPECT_EQ(shown, rightClick) << "the menu key opens the right click's menu";
    EXPECT_EQ(Body(), before) << "the key reached nothing but the menu";

    bool reached = false;
    DialogTest::ModalScript script;
    script.ThenTitled(QStringLiteral("Table Properties"),
                      [&](QWidget* dialog)
                      {
                          reached = true;
                          QPointer<QWidget> shownDialog = dialog;
                          EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                          EXPECT_TRUE(WaitFor([&] { return !shownDialog || !shownDialog->isVisible(); }));
                      });
    script.Start();
    const QStringList chosenFrom = MenuOpenedBy(
        QStringLiteral("shift+F10"),
        [](QMenu* menu)
        {
            for (int step = 0;
                 step < 40 && (!menu->activeAction() ||
                               menu->activeAction()->text() != QLatin1String("T&able Properties..."));
                 ++step)
            {
                QAction* before = menu->activeAction();
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Down")));
                ASSERT_TRUE(WaitFor([&] { return menu->activeAction() != before; }));
            }
            EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });
    EXPECT_TRUE(chosenFrom.contains(QStringLiteral("T&able Properties...")))
        << chosenFrom.join('|').toStdString();
    WaitForScript(script);
    EXPECT_TRUE(reached) << "Table Properties from Shift+F10";
}

// Beside a picture, Shift and the arrow towards it select the picture as a click does; the menu
// key then opens the picture's menu, from which Image Properties opens by the keys alone. With the
// caret beside the picture the menu key selects it too.
TEST_F(LayoutKeys, PictureBesideTheCaretIsSelectedByKeysAndItsPropertiesOpen)
{
    EditLayout(QStringLiteral("<p class=\"pic\">Logo <img src=\"img/dot.png\" name=\"src_ResID:%1;\" "
                              "style=\"width:40px;height:20px\"></p><p>After</p>")
                   .arg(KeysPictureId),
               QStringLiteral("Logo"));
    const QString selectedTag = QStringLiteral(
        "(function () { const s = document.getSelection(); if (!s.rangeCount) return '';"
        " const r = s.getRangeAt(0); const n = r.startContainer.childNodes[r.startOffset];"
        " return !r.collapsed && n && r.endOffset === r.startOffset + 1 ? n.tagName : ''; })()");
    const auto openPropertiesByKeys = [&](const char* reason)
    {
        bool reached = false;
        DialogTest::ModalScript script;
        script.ThenTitled(QStringLiteral("Image Properties"),
                          [&](QWidget* dialog)
                          {
                              reached = true;
                              QPointer<QWidget> shown = dialog;
                              EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                              EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }, 10000));
                          });
        script.Start();
        const QStringList offered = MenuOpenedBy(
            QStringLiteral("Menu"),
            [](QMenu* menu)
            {
                for (int step = 0;
                     step < 40 && (!menu->activeAction() ||
                                   menu->activeAction()->text() != QLatin1String("Ima&ge Properties..."));
                     ++step)
                {
                    QAction* before = menu->activeAction();
                    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Down")));
                    ASSERT_TRUE(WaitFor([&] { return menu->activeAction() != before; }, 5000));
                }
                EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
            });
        EXPECT_TRUE(offered.contains(QStringLiteral("Ima&ge Properties...")))
            << reason << ": " << offered.join('|').toStdString();
        WaitForScript(script);
        EXPECT_TRUE(reached) << reason;
    };

    ClickInto(QStringLiteral("p.pic"));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Left")));
    ASSERT_TRUE(WaitFor([&] { return Run(selectedTag).toString() == QLatin1String("IMG"); }, 10000))
        << "Shift+Left selects the picture before the caret";
    openPropertiesByKeys("the picture selected by Shift+Left");

    ClickInto(QStringLiteral("p.pic"));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    ASSERT_TRUE(WaitFor([&] { return Run(selectedTag).toString().isEmpty(); }, 10000));
    openPropertiesByKeys("the picture beside the caret");
    EXPECT_EQ(Run(selectedTag).toString(), QStringLiteral("IMG")) << "the menu key selected it";
}
