// The label before a colour box, in a running dialog typed at on the X keyboard under a window
// manager: the label shows its Alt letter, and Alt with that letter puts the focus on the box, where
// its mark shows; Tab goes on from there in the order of the dialog.
#include "DialogTestSupport.h"
#include "dialogs/ColorBoxCtrl.h"
#include "dialogs/DlgHtmlHRProperties.h"
#include "ndb/NdbNewsletter.h"
#include "ndb/NdbStyle.h"
#include "platform/ui/KeyMarks.h"
#include "res/dialogs/HtmlHrProperties.h"
#include "support/CaseWait.h"
#include "support/WindowManager.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>

namespace
{
QWidget* ColourBox(QWidget* window, int id)
{
    for (QWidget* child : window->findChildren<QWidget*>())
    {
        auto* box = dynamic_cast<CColorBoxCtrl*>(CWnd::FromHandle(child));
        if (box && int(box->GetDlgCtrlID()) == id)
            return child;
    }
    return nullptr;
}

// The label as the screen shows it, beside the same label drawn as plain text: where they differ
// is the mark under the letter, in the label's own coordinates.
QRect MarkDrawn(QLabel* label)
{
    QLabel plain(WithoutKeyMarks(label->text()));
    plain.setFont(label->font());
    plain.setPalette(label->palette());
    plain.setAlignment(label->alignment());
    plain.setWordWrap(label->wordWrap());
    plain.setContentsMargins(label->contentsMargins());
    plain.resize(label->size());
    const QImage shown = label->grab().toImage();
    const QImage unmarked = plain.grab().toImage();
    QRect differing;
    for (int y = 0; y < std::min(shown.height(), unmarked.height()); ++y)
    {
        for (int x = 0; x < std::min(shown.width(), unmarked.width()); ++x)
        {
            if (shown.pixel(x, y) != unmarked.pixel(x, y))
                differing |= QRect(x, y, 1, 1);
        }
    }
    return differing;
}

// Where the label draws its marked letter, across and below its line of text.
QRect LetterPlace(QLabel* label)
{
    const QString text = label->text();
    const qsizetype marked = text.indexOf(u'&');
    const QFontMetrics metrics(label->font());
    const QRect area = label->contentsRect();
    const int left = area.left() + metrics.horizontalAdvance(WithoutKeyMarks(text.left(marked)));
    return QRect(left, area.top(), metrics.horizontalAdvance(text.at(marked + 1)), metrics.height() + 1);
}

QImage Look(QWidget* control)
{
    QWidget* window = control->window();
    return window->grab(QRect(control->mapTo(window, QPoint()), control->size())).toImage();
}

struct ColourLabel
{
    int label;
    int box;
    Qt::Key letter;
    // The control Tab goes to from the box.
    int next;
};
} // namespace

// The horizontal line's two colour labels, one for its background and one for its border.
TEST(ColourLabelKeys, AltLetterOfAColourLabelPutsTheFocusOnItsBox)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "types on the keyboard of an X display with a window manager: registered on X only";
    WindowManager manager;
    ASSERT_TRUE(manager.Start());
    const ColourLabel labels[] = {
        {IDC_COLOR_LABEL, IDC_BACKGROUND, Qt::Key_C, IDC_HR_BORDER},
        {IDC_COLOR_LABEL2, IDC_HR_BORDER, Qt::Key_L, IDC_BORDER_SIZE},
    };
    ndb::CNdbNewsletter newsletter(QStringLiteral("Rules"));
    ndb::CNdbStyle style;
    CDlgHtmlHRProperties dialog(&newsletter, &style);
    DialogTest::ModalScript script;
    script.Then(
        [](QWidget*) { return true; },
        [&](QWidget* window)
        {
            ASSERT_TRUE(WindowManager::Activate(QString::number(window->winId())));
            ASSERT_TRUE(WaitFor([&] { return window->isActiveWindow(); }));
            for (const ColourLabel& colour : labels)
            {
                const QString key = QStringLiteral("alt+") + QKeySequence(colour.letter).toString().toLower();
                SCOPED_TRACE(key.toStdString());
                auto* label =
                    qobject_cast<QLabel*>(DialogTest::DialogItem(window, colour.label)->GetSafeHwnd());
                QWidget* box = ColourBox(window, colour.box);
                ASSERT_NE(label, nullptr);
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(QKeySequence::mnemonic(label->text()), QKeySequence(Qt::ALT | colour.letter))
                    << label->text().toStdString();
                const QRect mark = MarkDrawn(label);
                EXPECT_FALSE(mark.isEmpty()) << "no mark under the letter of " << label->text().toStdString();
                EXPECT_TRUE(LetterPlace(label).contains(mark)) << "a mark elsewhere than under the letter";

                ASSERT_TRUE(WindowManager::Key(key));
                ASSERT_TRUE(WaitFor([&] { return box->hasFocus(); }))
                    << "the focus is on "
                    << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                    : "nothing");
                QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
                window->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/colour-label-%1.png")
                                        .arg(QString(key).replace(u'+', u'-')));
                const QImage focused = Look(box);

                ASSERT_TRUE(WindowManager::Key(QStringLiteral("Tab")));
                QWidget* next = nullptr;
                ASSERT_TRUE(WaitFor(
                    [&]
                    {
                        next = QApplication::focusWidget();
                        return next != box;
                    }));
                EXPECT_NE(Look(box), focused) << "the box looks the same with the focus and without";
                QWidget* expected = ColourBox(window, colour.next);
                if (!expected)
                    expected = DialogTest::DialogItem(window, colour.next)->GetSafeHwnd();
                EXPECT_TRUE(next == expected || expected->isAncestorOf(next))
                    << "Tab from the box went to " << next->metaObject()->className();
            }
            dialog.EndDialog(IDCANCEL);
        });
    script.Start();
    dialog.DoModal();
    EXPECT_TRUE(script.Finished());
}
