#pragma once

#include "ShellTestSupport.h"

#include "app/DlgNewsletterCreate.h"
#include "platform/ui/NestedWait.h"
#include "support/PageMouse.h"
#include "support/PageScript.h"
#include "support/ScriptedHttpServer.h"

#include <QAbstractButton>
#include <QWebEngineView>

#include <functional>
#include <memory>

// Steps of a user in the Create Newsletter dialog: clicks into its pages and on its buttons, and
// the answer to a message box that comes up inside the dialog's own loop.
namespace ShellTest
{
// Clicks the middle of the page element as a user does, once the page shows it.
inline bool ClickElement(CIEBrowser& browser, const QString& id)
{
    auto* view = qobject_cast<QWebEngineView*>(browser.GetSafeHwnd());
    if (!PageMouse::WaitUntilShown(view))
        return false;
    // The middle of the part a person sees: on a small screen the page or the gallery's scrolling
    // area shows only the top of a template.
    const QString script =
        QStringLiteral("(function(){var e=document.getElementById('%1'); if(!e) return null;"
                       "var r=e.getBoundingClientRect(), L=Math.max(r.left,0), T=Math.max(r.top,0),"
                       " R=Math.min(r.right,innerWidth), B=Math.min(r.bottom,innerHeight);"
                       "for(var a=e.parentElement;a;a=a.parentElement){var s=getComputedStyle(a);"
                       " if(!/auto|scroll|hidden/.test(s.overflowX+s.overflowY)) continue;"
                       " var q=a.getBoundingClientRect(); L=Math.max(L,q.left); T=Math.max(T,q.top);"
                       " R=Math.min(R,q.right); B=Math.min(B,q.bottom);}"
                       "return R>L && B>T ? [(L+R)/2, (T+B)/2] : null;})()")
            .arg(id);
    const QList<QVariant> xy = RunInPage(browser, script, QWebEngineScript::ApplicationWorld).toList();
    return xy.size() == 2 && PageMouse::Click(view, QPoint(int(xy[0].toDouble()), int(xy[1].toDouble())));
}

inline void ClickButton(CWnd& dialog, int id)
{
    QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id)->GetSafeHwnd()), Qt::LeftButton);
}

inline void ClickTab(const CKVTabButtonList& tabs, UINT command)
{
    for (int i = 0; i < tabs.GetTabCount(); ++i)
    {
        if (tabs.GetTab(i)->commandId == command)
            QTest::mouseClick(tabs.GetSafeHwnd(), Qt::LeftButton, {},
                              tabs.GetTab(i)->rect.ToQRect().center());
    }
}

inline void SavePicture(CWnd& window, const char* name)
{
    QDir().mkpath(QStringLiteral(KV_ARTIFACT_DIR));
    window.GetSafeHwnd()->grab().save(QStringLiteral(KV_ARTIFACT_DIR "/") + QLatin1String(name));
}

// Answers the modal window of the kind with the steps, which then run inside its own loop. The
// steps never start inside the program's wait for an answer (a window behind the dialog may
// still be loading its page): that wait holds every click and key until it ends, and it cannot
// end before the steps return. The answer ends with the returned script, so it never reaches
// into a later test.
template <class Window>
[[nodiscard]] std::unique_ptr<ModalScript> WhenModal(std::function<void(Window&)> steps)
{
    auto script = std::make_unique<ModalScript>();
    script
        ->Then([](QWidget* window)
               { return !CNestedWait::IsActive() && dynamic_cast<Window*>(CWnd::FromHandle(window)); },
               [steps](QWidget* window) { steps(*dynamic_cast<Window*>(CWnd::FromHandle(window))); })
        .Start();
    return script;
}

// A program whose gallery offers the template library installed with it and nothing else: no
// own templates, and the template store down. New newsletters go to the documents folder.
class InstalledLibraryProgram : public ShellProgram
{
protected:
    void SetUp() override
    {
        ShellProgram::SetUp();
        WriteAppSettingString(HKEY_CURRENT_USER, "SavePath_Create", Path("documents/"));
        WriteAppSettingString(HKEY_CURRENT_USER, "ConceptTemplatesCustomPath", Path("custom"));
        WriteAppSettingString(HKEY_LOCAL_MACHINE, "StoreAddress", m_store.Url(""));
        m_store.SetReply("/kv/ct.asp", "", 503);
        InitAppPaths();
    }

    ScriptedHttpServer m_store;
};

} // namespace ShellTest
