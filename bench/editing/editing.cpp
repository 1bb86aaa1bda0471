// The live editor's costs on a newsletter of about 200 KB: entering edit mode (the edit page
// loaded and switched to editing) beside loading its view page, and the time from a keystroke to
// the typed character in the document, in edit mode against a plain editable page of the same
// content. Run it pinned, as `taskset -c 0,1 bench_editing`.

#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "bench/support/AlternatingRatio.h"
#include "bench/support/Smoke.h"
#include "ndb/NdbLayout.h"
#include "ndb/NdbNewsletter.h"
#include "platform/ui/IEBrowser.h"
#include "platform/ui/WinConstants.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

using namespace ndb;

namespace
{
const QString FileName = QStringLiteral("bench.kvnl");

// About 200 KB of paragraphs and tables, as a long newsletter has.
QString LargeBody()
{
    QString body;
    for (int i = 0; body.size() < 200 * 1024; ++i)
        body += QStringLiteral(
                    "<p class=\"normal\">Paragraph %1 of the newsletter with <b>bold</b> and "
                    "<font color=\"#336699\">coloured</font> words, a <a href=\"http://example.org/%1\">"
                    "link</a> and some more text to read.</p><table class=\"sys_table\"><tbody><tr>"
                    "<td>cell %1</td><td>price</td></tr></tbody></table>")
                    .arg(i);
    return body;
}

// A window that tells when its browser has completed a page.
class CHost : public CWnd
{
public:
    static constexpr UINT BrowserId = 4711;
    int completed{0};
    CIEBrowser browser;

    CHost()
    {
        Create(QString(), QString(), WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
        browser.Create(QString(), 0, CRect(0, 0, 800, 600), this, BrowserId);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == UM_BROWSER_DOCUMENT_COMPLETE)
            ++completed;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    bool NavigateAndWait(const QString& url)
    {
        const int before = completed;
        return browser.Navigate(url) && QTest::qWaitFor([&] { return completed > before; }, 60000);
    }
    // The page's answer to the script in the library's world, waited for in a blocking event loop
    // that ends with the answer: a wait that polls would round every figure up to its period.
    std::optional<QVariant> AnswerNow(const QString& script)
    {
        struct Answer
        {
            QEventLoop loop;
            std::optional<QVariant> value;
        };
        auto answer = std::make_shared<Answer>();
        auto* view = qobject_cast<QWebEngineView*>(browser.GetSafeHwnd());
        view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                    [answer](const QVariant& value)
                                    {
                                        answer->value = value;
                                        answer->loop.quit();
                                    });
        QTimer::singleShot(10000, &answer->loop, &QEventLoop::quit);
        if (!answer->value)
            answer->loop.exec();
        return answer->value;
    }
    QWidget* PageWidget() { return browser.GetSafeHwnd()->focusProxy(); }
};

struct Fixture
{
    Fixture()
    {
        auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Bench"));
        letter->SetField(NewsletterFileName, CNdbFieldValue(FileName));
        letter->Layout().SetField(LayoutHtml, CNdbFieldValue(LargeBody()));
        context.SetCurrentDocument(std::move(letter));
        server.Start();
        context.PutPageInWebStore(QStringLiteral("plain.htm"),
                                  QStringLiteral("<html><body contenteditable=\"true\">") + LargeBody() +
                                      QStringLiteral("</body></html>"));
    }
    CKVContext context;
    CKVWebServer server{&context};
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

void LoadViewPage(benchmark::State& state)
{
    CHost host;
    const QString url = Shared().context.MakeServerUrl(FileName);
    for (auto _ : state)
        if (!host.NavigateAndWait(url))
            state.SkipWithError("the view page did not load");
}

void EnterEditMode(benchmark::State& state)
{
    CHost host;
    const QString url = Shared().context.MakeServerUrl(FileName + QStringLiteral("?kvlettermode=edit"));
    for (auto _ : state)
    {
        if (!host.NavigateAndWait(url))
            state.SkipWithError("the edit page did not load");
        host.browser.SetEditMode(true);
    }
}

// One keystroke's time, from the key to the typed character in the document, in edit mode
// against a plain editable page of the same body: both pages stay open and are typed into in
// turn, round by round, and the figure is the median of the rounds' ratios. Each key waits for
// the one before; a round ends once the page and its reports have settled, so that what a key
// leaves to do later is counted on its own side.
class CTypist
{
public:
    explicit CTypist(const QString& url)
    {
        if (m_host.NavigateAndWait(url) &&
            !QTest::qWaitFor([&] { return (m_page = m_host.PageWidget()) != nullptr; }, 10000))
            m_page = nullptr;
    }

    bool Ready() const { return m_page != nullptr; }

    // Focuses the page and places the caret at the end of its first paragraph; false when the
    // page never took the focus, and would drop the keys.
    bool Prepare()
    {
        m_page->window()->activateWindow();
        m_page->setFocus();
        QDeadlineTimer deadline(10000);
        while (m_host.AnswerNow(QStringLiteral("document.hasFocus()")) != QVariant(true))
            if (deadline.hasExpired())
                return false;
        m_host.AnswerNow("(function () { const p = document.querySelector('p'); const r = "
                         "document.createRange(); r.selectNodeContents(p); r.collapse(false); const s "
                         "= document.getSelection(); s.removeAllRanges(); s.addRange(r); })()");
        m_typed = TypedLength();
        Settle();
        return m_typed >= 0;
    }

    // Types the keys, each once the document holds the one before; false when a key never
    // arrived.
    bool Type(int keys)
    {
        for (int i = 0; i < keys; ++i)
        {
            QTest::keyClick(m_page, Qt::Key_A);
            ++m_typed;
            QDeadlineTimer deadline(10000);
            for (int length = TypedLength(); length < m_typed; length = TypedLength())
                if (length < 0 || deadline.hasExpired())
                    return false;
        }
        Settle();
        return true;
    }

    CHost& Host() { return m_host; }

private:
    int TypedLength()
    {
        const std::optional<QVariant> length =
            m_host.AnswerNow(QStringLiteral("document.querySelector('p').textContent.length"));
        return length ? length->toInt() : -1;
    }

    // Lets the page answer what it had started and the control deliver its late reports.
    void Settle()
    {
        m_host.AnswerNow(QStringLiteral("0"));
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
        m_host.AnswerNow(QStringLiteral("0"));
    }

    CHost m_host;
    QWidget* m_page{nullptr};
    int m_typed{0};
};

void KeystrokeInEditMode(benchmark::State& state)
{
    constexpr int KeysPerRound = 30;
    CTypist plain(Shared().context.MakeServerUrl(QStringLiteral("webstore/plain.htm")));
    CTypist edit(Shared().context.MakeServerUrl(FileName + QStringLiteral("?kvlettermode=edit")));
    edit.Host().browser.SetEditMode(true);
    if (!plain.Ready() || !edit.Ready() || !edit.Host().browser.GetEditFlag())
        return Bench::FailMeasurement(state, "the pages did not load");
    Bench::CAlternatingRatio rounds;
    bool typed = true;
    for (auto _ : state)
    {
        double editSeconds = 0;
        double plainSeconds = 0;
        rounds.RunRound(
            [&]
            {
                typed = edit.Prepare() && typed;
                editSeconds = Bench::SecondsOf([&] { typed = edit.Type(KeysPerRound) && typed; });
            },
            [&]
            {
                typed = plain.Prepare() && typed;
                plainSeconds = Bench::SecondsOf([&] { typed = plain.Type(KeysPerRound) && typed; });
            });
        rounds.Add(editSeconds, plainSeconds);
        if (!typed)
            return Bench::FailMeasurement(state, "a key never reached the document");
        state.SetIterationTime(editSeconds / KeysPerRound);
    }
    state.counters["edit_ms"] = rounds.MedianSide() * 1000.0 / KeysPerRound;
    state.counters["plain_ms"] = rounds.MedianFloor() * 1000.0 / KeysPerRound;
    state.counters["to_plain"] = rounds.MedianRatio();
}
} // namespace

BENCHMARK(LoadViewPage)->Unit(benchmark::kMillisecond)->Iterations(Bench::Rounds(10));
BENCHMARK(EnterEditMode)->Unit(benchmark::kMillisecond)->Iterations(Bench::Rounds(10));
BENCHMARK(KeystrokeInEditMode)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(Bench::Rounds(9));

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return Bench::ExitCode();
}
