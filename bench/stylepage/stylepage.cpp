// The style pages' previews: one preview update of a page (the page built and loaded in the
// page's browser) beside building the page alone, and opening the style sheet until its four
// browsers show their previews.

#include "app/KVContext.h"
#include "app/KVWebServer.h"
#include "bench/support/Smoke.h"
#include "controls/KVPropertySheet.h"
#include "dialogs/PageStyle1.h"
#include "dialogs/PageStyle2.h"
#include "dialogs/PageStyle3.h"
#include "dialogs/PageStyle4.h"
#include "dialogs/StylePreview.h"
#include "ndb/NdbNewsletter.h"
#include "webserver/NewsletterPageSource.h"
#include "webserver/StylePreviewPage.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

using namespace ndb;

namespace
{
// The open newsletter, served on 127.0.0.1, and its Normal style with a few properties set.
struct Fixture
{
    // Takes the raw newsletter pointer before the unique_ptr is moved into the context, which then
    // owns the newsletter, so the pointer stays valid as long as the context does. The server is
    // started before any page is built, and the Normal style is looked up by rule name. If several
    // styles carry that name, the last one found is kept.
    Fixture()
    {
        auto letter = std::make_unique<CNdbNewsletter>(QStringLiteral("Bench"));
        letter->EnsureDefaultStyles();
        newsletter = letter.get();
        context.SetCurrentDocument(std::move(letter));
        server.Start();
        for (const auto& [key, style] : newsletter->Styles())
        {
            if (style->GetString(StyleRuleName) == QLatin1String("normal"))
                normal = style.get();
        }
        // These give the preview a colour, a size in points, a border in pixels and free CSS to
        // render, so a build exercises more than one kind of property.
        normal->SetField(StyleColor, CNdbFieldValue(CNdbColor(20, 40, 160)));
        normal->SetField(StyleFontSize, CNdbFieldValue(14.0f, NdbUnitPt));
        normal->SetField(StyleBorderBottomWidth, CNdbFieldValue(2.0f, NdbUnitPx));
        normal->SetField(StyleFreeCss, CNdbFieldValue(QStringLiteral("letter-spacing:2px;")));
    }

    // Members are built in declaration order, so the context exists before the server takes its
    // address. They are destroyed in reverse, so the server goes first.
    CKVContext context;
    CKVWebServer server{&context};
    CNdbNewsletter* newsletter = nullptr;
    CNdbStyle* normal = nullptr;
};

Fixture& Shared()
{
    // A function-local static is built on the first call, which comes from a running benchmark and
    // so after main has made the application. Every benchmark then shares the one server and
    // newsletter.
    static Fixture fixture;
    return fixture;
}

// Runs the event loop until the count of finished loads reaches the target.
bool WaitForLoads(const int& finished, int target)
{
    // The loadFinished handlers that raise the counter run inside this loop. Reading the counter
    // through a reference lets the zero-interval timer see each increment on the next pass of the
    // loop.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout,
                     [&]
                     {
                         if (finished >= target)
                             loop.quit();
                     });
    poll.start(0);
    // The 30-second guard quits the loop whatever the count, so the caller must test the returned
    // value and not assume the loads arrived.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    return finished >= target;
}

// The using-declaration in the public section makes UpdatePreview callable from the benchmark. It
// is otherwise reached only through CPageStyleBase.
class CBenchFontPage : public CPageStyle1
{
public:
    using CPageStyle1::CPageStyle1;
    using CPageStyleBase::UpdatePreview;
};

// Times only the HTML of the preview, with no browser involved. Set beside UpdatePagePreview, it
// shows how much of an update is the build and how much is the browser's load.
void BuildPreviewPageAlone(benchmark::State& state)
{
    Fixture& fixture = Shared();
    const CNewsletterPageSource source(*fixture.newsletter);
    CPageContext pageContext;
    pageContext.SetCurrentNewsletter(&source);
    pageContext.SetServerPort(fixture.context.GetServerPort());
    for (auto _ : state)
    {
        QString page;
        BuildStylePreviewPage(page, fixture.normal, &pageContext, StylePreviewSample());
        // Keeps the built string from being dropped as unused, so the build is really timed.
        benchmark::DoNotOptimize(page);
    }
}

void UpdatePagePreview(benchmark::State& state)
{
    Fixture& fixture = Shared();
    // The page edits a copy of the Normal style, so the fixture's style stays the same across
    // benchmarks.
    CNdbStyle working;
    working = *fixture.normal;
    CKVPropertySheet sheet(QStringLiteral("Style - Normal"));
    CBenchFontPage font(&fixture.context, &working);
    sheet.AddPage(&font);
    sheet.Create(0);
    auto* view = font.GetSafeHwnd()->findChild<QWebEngineView*>();
    int finished = 0;
    QObject::connect(view->page(), &QWebEnginePage::loadFinished, [&finished](bool) { ++finished; });
    // The load that Create starts is waited for outside the timed loop. After that, each iteration
    // times one update plus exactly one further finished load.
    WaitForLoads(finished, 1);
    for (auto _ : state)
    {
        const int before = finished;
        font.UpdatePreview();
        if (!WaitForLoads(finished, before + 1))
            state.SkipWithError("the preview did not load");
    }
    sheet.DestroyWindow();
}

void OpenStyleSheet(benchmark::State& state)
{
    Fixture& fixture = Shared();
    // Each round builds, shows and destroys a whole sheet. The time therefore includes making the
    // four pages and their browsers, not just loading the previews.
    for (auto _ : state)
    {
        CNdbStyle working;
        working = *fixture.normal;
        CKVPropertySheet sheet(QStringLiteral("Style - Normal"));
        CPageStyle1 font(&fixture.context, &working);
        CPageStyle2 layout(&fixture.context, &working);
        CPageStyle3 background(&fixture.context, &working);
        CPageStyle4 misc(&fixture.context, &working);
        for (CPropertyPage* page : std::initializer_list<CPropertyPage*>{&font, &layout, &background, &misc})
            sheet.AddPage(page);
        sheet.Create(0);
        sheet.ShowWindow(SW_SHOW);
        // A browser is done when it has loaded a preview, whose address is the local server's.
        int shown = 0;
        for (QWebEngineView* view : sheet.GetSafeHwnd()->findChildren<QWebEngineView*>())
        {
            QObject::connect(view->page(), &QWebEnginePage::loadFinished,
                             [&shown, page = view->page(), done = false](bool ok) mutable
                             {
                                 if (ok && !done && page->url().scheme() == QLatin1String("http"))
                                 {
                                     done = true;
                                     ++shown;
                                 }
                             });
        }
        if (!WaitForLoads(shown, 4))
            state.SkipWithError("the previews did not load");
        sheet.DestroyWindow();
    }
}
} // namespace

BENCHMARK(BuildPreviewPageAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(UpdatePagePreview)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenStyleSheet)->Unit(benchmark::kMillisecond)->Iterations(Bench::Rounds(5));

int main(int argc, char** argv)
{
    // The offscreen platform is used only when none is set. The AA_ShareOpenGLContexts attribute
    // must be set before the QApplication exists, which Qt WebEngine requires, and the flags turn
    // off Chromium's sandbox and GPU.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
