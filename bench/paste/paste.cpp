// The pictures of a paste from a server that holds each answer back a little, as a busy web
// server does: fetched a few at a time beside the window against one after another, the way a
// paste took them before. The figure is the whole fetch's time, by the clock.
#include "bench/support/Smoke.h"
#include "bench/support/WindowsMain.h"
#include "controls/DlgBackgroundWait.h"
#include "editor/PastePictures.h"
#include "ndb/NdbImageResource.h"
#include "ndb/NdbResource.h"
#include "support/ScriptedHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
constexpr double AnswerDelaySeconds = 0.05;

// A server of pictures: every path answers a small PNG after the delay.
class PictureServer
{
public:
    PictureServer()
    {
        QImage picture(40, 20, QImage::Format_ARGB32);
        picture.fill(Qt::darkGreen);
        const QString file = m_folder.filePath(QStringLiteral("p.png"));
        picture.save(file, "PNG");
        ScriptedHttpServer::Route route;
        route.file = file;
        route.type = QStringLiteral("image/png");
        route.delay = AnswerDelaySeconds;
        m_server.SetRoute(QStringLiteral("*"), route);
    }
    QString Base() const { return m_server.Url(QStringLiteral("/news/")); }

private:
    QTemporaryDir m_folder;
    ScriptedHttpServer m_server;
};

PictureServer& Server()
{
    static PictureServer server;
    return server;
}

QStringList References(int count)
{
    QStringList references;
    for (int i = 0; i < count; ++i)
        references << QStringLiteral("p%1.png").arg(i);
    return references;
}

void SideBySide(benchmark::State& state)
{
    const QStringList references = References(int(state.range(0)));
    for (auto _ : state)
    {
        BackgroundProgress progress;
        const PastePictures::Fetched fetched = PastePictures::FetchAll(references, Server().Base(), progress);
        if (std::any_of(fetched.begin(), fetched.end(), [](const auto& entry) { return !entry.second; }))
            state.SkipWithError("a picture did not come");
    }
}

void OneAfterAnother(benchmark::State& state)
{
    const QStringList references = References(int(state.range(0)));
    for (auto _ : state)
        for (const QString& reference : references)
            if (!ndb::FetchImageResource(reference, Server().Base()))
                state.SkipWithError("a picture did not come");
}
} // namespace

BENCHMARK(SideBySide)
    ->Arg(10)
    ->Arg(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Bench::Rounds(3));
BENCHMARK(OneAfterAnother)
    ->Arg(10)
    ->Arg(30)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(Bench::Rounds(3));

int main(int argc, char** argv)
{
    return Bench::RunWithWindows(argc, argv);
}
