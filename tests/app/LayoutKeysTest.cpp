// The layout editor driven by the X keyboard and mouse: a save stores the key typed and nothing the
// page added for the show, a table border given a width without a colour is drawn, the menu
// keys open the same menu as a right click on the caret's element, and a picture, a text colour
// and an effect are chosen by the keys alone while a screen reader hears each step.
#include "EditorSession.h"
#include "GalleryKeys.h"
#include "ScreenPicture.h"
#include "ScreenReading.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/ColorGridCtrl.h"
#include "dialogs/DlgFastColorPicker.h"
#include "editor/EditedBody.h"
#include "editor/LayoutCommandIds.h"
#include "effects/DlgPipelineLibrary.h"
#include "gre/GrePipeline.h"
#include "ndb/NdbPalette.h"
#include "ndb/NdbResource.h"
#include "platform/core/AppStrings.h"
#include "res/dialogs/HtmlTableProperties.h"
#include "support/CaseWait.h"
#include "support/PopupMenus.h"
#include "support/WindowManager.h"
#include "support/WindowWait.h"

#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>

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

    // The newsletter of the layout in the form the editor stores, opened, and its page reached by
    // F6; the stored form, against which a saved document is compared.
    QString EditStoredLayout(const QString& layout, const QString& shownText)
    {
        QString stored;
        EXPECT_TRUE(MakeStoredLayout(layout, 0, stored));
        EditLayout(stored, shownText);
        KeysOutOfThePageAndBack();
        return stored;
    }

    // F6 round the panes until the page has the keys again, as a person without a mouse reaches it.
    void KeysOutOfThePageAndBack()
    {
        QWidget* page = Page();
        for (int press = 0; press < 12 && (press == 0 || !page->hasFocus()); ++press)
        {
            QWidget* from = QApplication::focusWidget();
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("F6")));
            ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; }));
        }
        ASSERT_TRUE(page->hasFocus()) << "F6 comes round to the page";
    }

    // The caret put at the end of the page's first line by the keys, then Shift+Left: the picture
    // that ends the line is selected.
    void SelectPictureEndingTheFirstLine()
    {
        for (const char* key : {"ctrl+Home", "End"})
            ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
        ASSERT_TRUE(WaitFor([&] { return Run(SelectedTag).toString().isEmpty(); }));
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Left")));
        ASSERT_TRUE(WaitFor([&] { return Run(SelectedTag).toString() == QLatin1String("IMG"); }))
            << "Shift+Left selects the picture before the caret";
    }

    // The menu the key opens, walked down by the arrow to the item, which Enter chooses; the
    // menu's texts.
    static QStringList ChooseByKeys(const QString& key, const QString& item)
    {
        return MenuOpenedBy(
            key,
            [&](QMenu* menu)
            {
                for (int step = 0;
                     step < 40 && (!menu->activeAction() || menu->activeAction()->text() != item); ++step)
                {
                    QAction* before = menu->activeAction();
                    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Down")));
                    ASSERT_TRUE(WaitFor([&] { return menu->activeAction() != before; }));
                }
                EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
            });
    }

    // The menu key's menu walked to Image Properties, which Enter opens; the steps run in the
    // dialog, then Escape closes it and the page has the keys again. Whether it opened.
    bool OpenImagePropertiesByKeys(const std::function<void(QWidget*)>& steps)
    {
        bool reached = false;
        DialogTest::ModalScript script;
        script.ThenTitled(QStringLiteral("Image Properties"),
                          [&](QWidget* dialog)
                          {
                              reached = true;
                              if (steps)
                                  steps(dialog);
                              QPointer<QWidget> shown = dialog;
                              EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                              EXPECT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
                          });
        script.Start();
        const QStringList offered =
            ChooseByKeys(QStringLiteral("Menu"), QStringLiteral("Ima&ge Properties..."));
        EXPECT_TRUE(offered.contains(QStringLiteral("Ima&ge Properties...")))
            << offered.join('|').toStdString();
        WaitForScript(script);
        EXPECT_TRUE(WaitFor([&] { return PageHasTheKeys(); })) << "after Escape the page has the keys again";
        return reached;
    }

    // Whether the editor's window is the active one and its page has the keys, as the engine sees
    // it too. The window manager gives the window the keys back a moment after a dialog is gone,
    // and the engine its page a moment after that: a key typed sooner is lost on the way.
    bool PageHasTheKeys()
    {
        return m_window->GetSafeHwnd()->isActiveWindow() && Page()->hasFocus() &&
               Run(QStringLiteral("document.hasFocus()")).toBool();
    }

    // The window titled so as a screen reader hears it, once it is on the bus; the reading is kept
    // as the artefact.
    static ScreenReading::Heard HeardWindow(const QString& title, const char* artefact,
                                            ScreenReading::Sweep sweep = ScreenReading::Sweep::ActedOn)
    {
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        ScreenReading::Heard heard;
        EXPECT_TRUE(WaitInEventLoop(
            [&]
            {
                heard = ScreenReading::ReadOnce(
                    title, QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(artefact), sweep);
                return heard.found;
            }))
            << title.toStdString() << " never came on the bus";
        return heard;
    }

    // The line of the first item heard with the role and name; empty when none is.
    static QString HeardItem(const ScreenReading::Heard& heard, const QString& role, const QString& name)
    {
        const QString item = QStringLiteral("%1 \"%2\"").arg(role, name);
        for (const QString& line : heard.lines)
        {
            const QString trimmed = line.trimmed();
            if (trimmed == item || trimmed.startsWith(item + u' '))
                return trimmed;
        }
        return {};
    }

    // The tag of the one element the page's selection holds, empty for a caret or text.
    static inline const QString SelectedTag = QStringLiteral(
        "(function () { const s = document.getSelection(); if (!s.rangeCount) return '';"
        " const r = s.getRangeAt(0); const n = r.startContainer.childNodes[r.startOffset];"
        " return !r.collapsed && n && r.endOffset === r.startOffset + 1 ? n.tagName : ''; })()");

    // The colour popup stands whole on the screen, nothing of it under a scroll bar of its own and
    // its close button whole; the screen with it is the artefact.
    static void ExpectPopupWhole(QWidget* popup, const char* artefact)
    {
        ASSERT_TRUE(WaitFor([&] { return popup->isVisible(); }));
        const QRect screen = popup->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(popup->frameGeometry()))
            << artefact << ": the popup at " << popup->frameGeometry().y() << " reaches beyond the screen's "
            << screen.bottom();
        QStringList bars;
        for (const QScrollBar* bar : popup->findChildren<QScrollBar*>())
        {
            if (bar->isVisible())
                bars << QStringLiteral("bar at %1,%2").arg(bar->x()).arg(bar->y());
        }
        EXPECT_EQ(bars, QStringList()) << artefact << ": a scroll bar of the popup's own covers it";
        const CWnd* close = CWnd::FromHandle(popup)->GetDlgItem(IDCANCEL);
        ASSERT_TRUE(close);
        EXPECT_TRUE(popup->rect().contains(close->GetSafeHwnd()->geometry()))
            << artefact << ": its close button is cut";
        QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
        EXPECT_TRUE(popup->screen()->grabWindow(0).save(QStringLiteral(KV_ARTIFACT_DIR "/") +
                                                        QLatin1String(artefact)));
    }

    static bool IsColourPopup(QWidget* window)
    {
        return dynamic_cast<CDlgFastColorPicker*>(CWnd::FromHandle(window)) != nullptr;
    }

    WindowManager m_manager;
};

const QString PictureLine =
    QStringLiteral("<p class=\"pic\">Logo <img src=\"img/dot.png\" name=\"src_ResID:%1;\" "
                   "style=\"width:40px;height:20px\"></p><p>After</p>")
        .arg(KeysPictureId);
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
// caret beside the picture the menu key selects it too. Escape leaves the document as it was.
TEST_F(LayoutKeys, PictureBesideTheCaretIsSelectedByKeysAndItsPropertiesOpen)
{
    const QString original = EditStoredLayout(PictureLine, QStringLiteral("Logo"));
    SelectPictureEndingTheFirstLine();
    EXPECT_TRUE(OpenImagePropertiesByKeys({})) << "the picture selected by Shift+Left";

    ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
    ASSERT_TRUE(WaitFor([&] { return Run(SelectedTag).toString().isEmpty(); }));
    EXPECT_TRUE(OpenImagePropertiesByKeys({})) << "the picture beside the caret";
    EXPECT_EQ(Run(SelectedTag).toString(), QStringLiteral("IMG")) << "the menu key selected it";

    QString stored;
    SaveOnX(Document("Keys.kvnl"), stored);
    EXPECT_EQ(stored.toStdString(), original.toStdString()) << "Escape changed nothing";
}

// Image Properties of a picture selected by the keys is heard with every field named by its own
// label: the radio without a text before "Width:" as that width, each group by its caption, the
// border's colour square as a button by its purpose and colour, the arrows beside a number by
// that number's label. No panel is heard without a name.
TEST_F(LayoutKeys, ImagePropertiesOpenedByKeysIsHeardWithEveryFieldsOwnName)
{
    EditStoredLayout(PictureLine, QStringLiteral("Logo"));
    SelectPictureEndingTheFirstLine();
    ScreenReading::Heard heard;
    EXPECT_TRUE(OpenImagePropertiesByKeys(
        [&](QWidget* dialog)
        {
            heard = HeardWindow(dialog->windowTitle(), "image-properties-heard.txt",
                                ScreenReading::Sweep::AlsoPanels);
        }));
    EXPECT_TRUE(heard.problems.isEmpty()) << heard.problems.join(u'\n').toStdString();
    const struct
    {
        const char* role;
        const char* name;
    } fields[] = {
        {"radio button", "Default width"},
        {"radio button", "Width:"},
        {"radio button", "Default height"},
        {"radio button", "Height:"},
        {"panel", "Size"},
        {"panel", "Border"},
        {"panel", "Alignment"},
        {"push button", "Color: #000000"},
        {"check box", "Place in separate paragraph"},
        {"spin button", "Width:"},
        {"spin button", "Thickness:"},
        {"spin button", "Right:"},
    };
    for (const auto& field : fields)
        EXPECT_FALSE(HeardItem(heard, QLatin1String(field.role), QLatin1String(field.name)).isEmpty())
            << field.role << " \"" << field.name << "\" not heard";
}

// A word selected by the keys; F6 and the arrows reach the toolbar's text colour chooser, Space
// opens it named for the text colour with the keys on the current colour; the arrows walk the
// grid, each colour heard by its value, and Enter colours the word: only the word changes in the
// saved document.
TEST_F(LayoutKeys, TextColourChosenByKeysIsHeardAndColoursTheWordOnly)
{
    const QString original = EditStoredLayout(
        QStringLiteral("<p class=\"typed\">Hello world</p><p>After</p>"), QStringLiteral("Hello"));
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("ctrl+Home")));
    for (int letter = 0; letter < 5; ++letter)
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("shift+Right")));
    ASSERT_TRUE(WaitFor(
        [&] {
            return Run(QStringLiteral("String(document.getSelection())")).toString() ==
                   QLatin1String("Hello");
        }));

    QWidget* toolbar = m_layout->GetToolbar().GetSafeHwnd();
    const auto focusedId = []
    {
        const CWnd* wnd = CWnd::FromHandle(QApplication::focusWidget());
        return wnd ? UINT(wnd->GetDlgCtrlID()) : 0u;
    };
    for (int press = 0; press < 6 && !toolbar->isAncestorOf(QApplication::focusWidget()); ++press)
    {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("F6")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; }));
    }
    ASSERT_TRUE(toolbar->isAncestorOf(QApplication::focusWidget())) << "F6 reaches the toolbar";
    for (int step = 0; step < 60 && focusedId() != ID_SELECT_TEXT_COLOR; ++step)
    {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Right")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; }));
    }
    ASSERT_EQ(focusedId(), ID_SELECT_TEXT_COLOR) << "Right reaches the text colour's chooser";

    QStringList heardCells;
    QString popupName;
    DialogTest::ModalScript script;
    script.Then([](QWidget* w) { return dynamic_cast<CDlgFastColorPicker*>(CWnd::FromHandle(w)) != nullptr; },
                [&](QWidget* popup)
                {
                    popupName = popup->accessibleName();
                    const auto grid = []
                    { return dynamic_cast<CColorGridCtrl*>(CWnd::FromHandle(QApplication::focusWidget())); };
                    ASSERT_TRUE(WaitFor([&] { return grid() != nullptr; })) << "the keys are on the grid";
                    // The heard focused cell after each key: the current colour first.
                    const auto focusedCell = [&](const char* artefact)
                    {
                        const ScreenReading::Heard heard = HeardWindow(popupName, artefact);
                        EXPECT_TRUE(heard.problems.isEmpty()) << heard.problems.join(u'\n').toStdString();
                        for (const QString& line : heard.lines)
                        {
                            const QString item = line.trimmed();
                            if (item.startsWith(QLatin1String("list item \"")) &&
                                item.section(u'[', 1)
                                    .section(u']', 0, 0)
                                    .split(u' ')
                                    .contains(QLatin1String("focused")))
                                return item.section(u'"', 1, 1);
                        }
                        return QString();
                    };
                    heardCells << focusedCell("text-colour-heard-opened.txt");
                    for (const char* key : {"Home", "Right", "Down"})
                    {
                        const int from = grid()->Current();
                        ASSERT_TRUE(WindowManager::Key(QLatin1String(key)));
                        ASSERT_TRUE(WaitFor([&] { return grid()->Current() != from; })) << key;
                        heardCells << focusedCell("text-colour-heard.txt");
                    }
                    ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
                });
    script.Start();
    ASSERT_TRUE(WindowManager::Key(QStringLiteral("space")));
    WaitForScript(script);
    EXPECT_EQ(popupName, QStringLiteral("Select Text Color"));
    EXPECT_EQ(heardCells, (QStringList{"#FF0000", "#000000", "#000033", "#009933"}))
        << "the button's red, then the grid's first cell, the next and the one below it";
    const QString colour = QStringLiteral("getComputedStyle(document.querySelector('p.typed font')).color");
    ASSERT_TRUE(WaitFor([&] { return Run(colour).toString() == QLatin1String("rgb(0, 153, 51)"); }))
        << Run(colour).toString().toStdString();

    QString stored;
    SaveOnX(Document("Keys.kvnl"), stored);
    const QRegularExpression word(QStringLiteral("<font color=\"#009933\"[^>]*>Hello</font>"));
    EXPECT_TRUE(stored.contains(word)) << stored.toStdString();
    EXPECT_EQ(QString(stored).replace(word, QStringLiteral("Hello")).toStdString(), original.toStdString())
        << "only the word changed";
}

// A picture selected by the keys and its menu's "Change Image Effect..." chosen by them: the
// library is a list of the effects heard by name, End walks to the last and Enter takes it. The
// picture shows that effect and nothing else of the saved document changes. Space before Enter
// keeps the choice.
TEST_F(LayoutKeys, EffectChosenByKeysForThePictureSelectedByKeys)
{
    QDir().mkpath(Path(QStringLiteral("effects")));
    WriteAppSettingString(HKEY_CURRENT_USER, QStringLiteral("PipelinesCustomPath"),
                          Path(QStringLiteral("effects")));
    WriteAppSettingString(HKEY_LOCAL_MACHINE, QStringLiteral("StoreAddress"),
                          QStringLiteral("http://127.0.0.1:9"));
    const QString original = EditStoredLayout(PictureLine, QStringLiteral("Logo"));
    SelectPictureEndingTheFirstLine();

    QStringList heardEffects;
    QString taken;
    DialogTest::ModalScript script;
    script.ThenTitled(
        QStringLiteral("Image Effect Library"),
        [&](QWidget* dialog)
        {
            QWidget* select = nullptr;
            for (QWidget* child : dialog->findChildren<QWidget*>())
            {
                const CWnd* wnd = CWnd::FromHandle(child);
                if (wnd && wnd->GetDlgCtrlID() == IDOK)
                    select = child;
            }
            ASSERT_TRUE(select);
            EXPECT_FALSE(select->isEnabled()) << "nothing chosen yet";
            auto* library = dynamic_cast<CDlgPipelineLibrary*>(CWnd::FromHandle(dialog));
            ASSERT_TRUE(library);
            // Into the page's list of effects, whose first effect takes the keys and is
            // chosen. Each Tab moves the focus between the dialog's controls, or the page
            // hears it; once the focus is in the page, the page has put it on an item.
            CIEBrowser& browser = library->GetBrowser();
            const QWidget* page = browser.GetSafeHwnd();
            GalleryKeys::Listen(browser);
            const auto tabsHeard = [&]
            {
                const QStringList keys = RunInPage(browser, QStringLiteral("window.kvKeys")).toStringList();
                return std::count_if(keys.begin(), keys.end(),
                                     [](const QString& key) { return key.endsWith(QLatin1String(" Tab")); });
            };
            for (int press = 0; press < 6 && !select->isEnabled(); ++press)
            {
                const QWidget* before = QApplication::focusWidget();
                const auto heardBefore = tabsHeard();
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
                ASSERT_TRUE(WaitFor(
                    [&] {
                        return select->isEnabled() || QApplication::focusWidget() != before ||
                               tabsHeard() > heardBefore;
                    }))
                    << "Tab " << press + 1 << " moved the focus nowhere";
                if (page->isAncestorOf(QApplication::focusWidget()))
                    ASSERT_TRUE(WaitFor(
                        [&]
                        {
                            return select->isEnabled() ||
                                   RunInPage(browser,
                                             QStringLiteral("document.activeElement !== document.body"))
                                       .toBool();
                        }))
                        << "the page took the focus onto nothing";
            }
            ASSERT_TRUE(select->isEnabled()) << "Tab reaches the effects, and the first is chosen";
            GalleryKeys::Listen(library->GetBrowser());
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("End")));
            ScreenReading::Heard heard;
            ASSERT_TRUE(WaitInEventLoop(
                [&]
                {
                    heard = HeardWindow(dialog->windowTitle(), "effect-library-heard.txt");
                    heardEffects.clear();
                    taken.clear();
                    for (const QString& line : heard.lines)
                    {
                        const QString item = line.trimmed();
                        if (!item.startsWith(QLatin1String("list item \"")))
                            continue;
                        heardEffects << item.section(u'"', 1, 1);
                        if (item.section(u'[', 1)
                                .section(u']', 0, 0)
                                .split(u' ')
                                .contains(QLatin1String("selected")))
                            taken = heardEffects.back();
                    }
                    return !heardEffects.isEmpty() && taken == heardEffects.back();
                }))
                << "End chooses the last effect: " << heardEffects.join(u'|').toStdString() << " chosen "
                << taken.toStdString();
            // Space on the chosen effect keeps it, and is the list's own.
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("space")));
            EXPECT_TRUE(GalleryKeys::Taken(library->GetBrowser(), QStringLiteral(" ")));
            ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });
    script.Start();
    const QStringList offered =
        ChooseByKeys(QStringLiteral("Menu"), QStringLiteral("Change Image &Effect..."));
    EXPECT_TRUE(offered.contains(QStringLiteral("Change Image &Effect...")))
        << offered.join('|').toStdString();
    WaitForScript(script);
    EXPECT_GT(heardEffects.size(), 1) << "the effects are heard by name";
    EXPECT_FALSE(heardEffects.contains(QString()));

    const QString source = QStringLiteral("document.querySelector('p.pic img').getAttribute('src')");
    ASSERT_TRUE(WaitFor([&] { return Run(source).toString().contains(QLatin1String("?pid=")); }));
    const QString key = Run(source).toString().section(QStringLiteral("?pid="), 1);
    const gre::CGrePipeline* effect = m_app->GetContext()->GetCurrentNewsletter()->Project().GetPipeline(key);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetName(), taken) << "the picture shows the effect heard chosen";

    QString stored;
    SaveOnX(Document("Keys.kvnl"), stored);
    EXPECT_EQ(stored.toStdString(),
              QString(original)
                  .replace(QStringLiteral("img/dot.png"), QStringLiteral("img/dot.png?pid=") + key)
                  .toStdString())
        << "only the picture's address changed";
}

// On a small screen the toolbar puts its colour choosers into its "More" menu, and a dialog may
// open the colour popup near the screen's edge: from both the popup stands whole on the screen,
// with no scroll bar of its own over its colours and its close button whole. The screens with it
// are the artefacts colour-popup-from-*.png.
TEST_F(LayoutKeys, ColourPopupStandsWholeOnTheScreenFromTheToolbarsMoreMenuAndFromADialog)
{
    EditLayout(QStringLiteral("<p class=\"typed\">Hello world</p><hr class=\"rule\"><p>After</p>"),
               QStringLiteral("Hello"));
    // The window as wide as the screen, as a person at this size keeps it.
    const QRect screen = m_window->GetSafeHwnd()->screen()->availableGeometry();
    m_window->MoveWindow(screen.x(), screen.y(), screen.width(), screen.height());
    const CKVImageButton* more = nullptr;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            more = m_layout->GetToolbar().GetMoreButton();
            return more && more->GetSafeHwnd()->isVisible();
        }))
        << "the toolbar has room for every button";
    const QString select = LoadAppString(ID_SELECT_TEXT_COLOR).section(u'\n', 0, 0);
    DialogTest::ModalScript fromToolbar;
    fromToolbar.Then(IsColourPopup,
                     [](QWidget* popup)
                     {
                         ExpectPopupWhole(popup, "colour-popup-from-toolbar.png");
                         EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                     });
    fromToolbar.Start();
    // F6 to the toolbar, Right along it to "More", whose menu Space opens.
    QWidget* toolbar = m_layout->GetToolbar().GetSafeHwnd();
    for (int press = 0; press < 6 && !toolbar->isAncestorOf(QApplication::focusWidget()); ++press)
    {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("F6")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; }));
    }
    ASSERT_TRUE(toolbar->isAncestorOf(QApplication::focusWidget())) << "F6 reaches the toolbar";
    for (int step = 0; step < 60 && QApplication::focusWidget() != more->GetSafeHwnd(); ++step)
    {
        QWidget* from = QApplication::focusWidget();
        ASSERT_TRUE(WindowManager::Key(QStringLiteral("Right")));
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() != from; }));
    }
    ASSERT_EQ(QApplication::focusWidget(), more->GetSafeHwnd()) << "Right reaches More";
    const QStringList offered = PopupMenuOpenedBy(
        [&] { return WindowManager::Key(QStringLiteral("space")); },
        [&](QMenu* menu)
        {
            for (int step = 0;
                 step < 40 && (!menu->activeAction() || menu->activeAction()->text().remove(u'&') != select);
                 ++step)
            {
                QAction* before = menu->activeAction();
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Down")));
                ASSERT_TRUE(WaitFor([&] { return menu->activeAction() != before; }));
            }
            EXPECT_TRUE(WindowManager::Key(QStringLiteral("Return")));
        });
    ASSERT_TRUE(offered.join(u'|').remove(u'&').contains(select)) << offered.join(u'|').toStdString();
    WaitForScript(fromToolbar);

    // The border's colour square reached and opened by the keys. The popup is a window of its own:
    // once it has closed, the window manager gives the dialog the keys back a moment later, and an
    // Escape typed meanwhile reaches no window.
    bool popupSeen = false;
    DialogTest::ModalScript fromDialog;
    fromDialog
        .ThenTitled(
            QStringLiteral("Horizontal Line Properties"),
            [&popupSeen](QWidget* dialog)
            {
                const auto boxes = dialog->findChildren<QWidget*>();
                const auto box = std::find_if(boxes.begin(), boxes.end(),
                                              [](QWidget* w)
                                              { return dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(w)); });
                ASSERT_NE(box, boxes.end());
                ASSERT_TRUE(WindowManager::TakesKeys(dialog));
                (*box)->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(WaitFor([&] { return (*box)->hasFocus(); }));
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Return")));
                ASSERT_TRUE(WaitFor([&] { return popupSeen; })) << "Return on the square opens no popup";
                ASSERT_TRUE(WaitForActive(dialog)) << "the dialog never takes the keys back from the popup";
                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                ASSERT_TRUE(WaitFor([&] { return !dialog->isVisible(); })) << "Escape leaves the dialog open";
            })
        .Then(IsColourPopup,
              [&popupSeen](QWidget* popup)
              {
                  ExpectPopupWhole(popup, "colour-popup-from-dialog.png");
                  QPointer<QWidget> shown = popup;
                  EXPECT_TRUE(WindowManager::Key(QStringLiteral("Escape")));
                  ASSERT_TRUE(WaitFor([&] { return !shown || !shown->isVisible(); }));
                  popupSeen = true;
              });
    UseContextItem(QStringLiteral("hr.rule"), QStringLiteral("Hori&zontal Line Properties..."), fromDialog);
}
