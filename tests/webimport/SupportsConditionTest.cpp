// The import judges a page's @supports blocks as the browser engine that shows the page judges
// them: the engine itself is asked the same conditions.
#include "support/RenderedPictures.h"

#include "x2/CssProperties.h"
#include "x2/SupportsCondition.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// A blank page in the engine, to ask it.
class Engine
{
public:
    Engine() : m_page(400)
    {
        QFile file(m_folder.filePath(QStringLiteral("blank.html")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) &&
                    file.write("<!DOCTYPE html><html><body></body></html>") > 0);
        file.close();
        EXPECT_TRUE(m_page.Load(QUrl::fromLocalFile(file.fileName())));
    }

    QVariant Answer(const QString& script) { return m_page.Answer(script); }

private:
    QTemporaryDir m_folder;
    RenderedPage m_page;
};
} // namespace

TEST(SupportsCondition, HoldsWhereTheEngineSupportsTheCondition)
{
    const char* const conditions[] = {
        "(display:flex)",
        "(display:grid) and (gap:1px)",
        "(display:flexbox-please)",
        "(position:sticky)",
        "(-webkit-overflow-scrolling:touch)",
        "(hanging-punctuation:first)",
        "(-webkit-touch-callout:none)",
        "(-ms-grid-row:1)",
        "(-moz-appearance:none)",
        "(-webkit-text-size-adjust:100%)",
        "(mso-hide:all)",
        "not (display:grid)",
        "(display:grid) or (-ms-grid-row:1)",
        "(--brand:red)",
        "(color:)",
        "(box-sizing:padding-box)",
        "(float:inline-start) or (clear:both)",
        "selector(:has(img))",
        "selector(a:hover > p::before)",
        "selector(:focus-visible)",
        "selector(::-moz-selection)",
        "selector(:-ms-input-placeholder)",
        "selector(p:nth-child(2n of .x))",
        "selector(:made-up)",
        "not selector(:-moz-any(a))",
        "selector(.a[b)",
    };
    Engine engine;
    for (const char* condition : conditions)
    {
        // The condition goes to the script as the one element of a JSON array, quoted as it must be.
        const QByteArray asArray = QJsonDocument(QJsonArray{condition}).toJson(QJsonDocument::Compact);
        const bool engineHolds =
            engine.Answer(QStringLiteral("CSS.supports(...%1)").arg(QString::fromUtf8(asArray))).toBool();
        EXPECT_EQ(SupportsConditionHolds(QLatin1String(condition)), engineHolds) << condition;
    }
}

// Every property the engine's style declarations take is one the import knows it takes.
TEST(SupportsCondition, KnowsEveryPropertyOfTheEngine)
{
    Engine engine;
    const QStringList names = engine
                                  .Answer(QStringLiteral(R"js((() => {
  const style = document.body.style; const names = new Set(Array.from(getComputedStyle(document.body)));
  for (const key in style) {
    if (typeof style[key] !== 'string' || key === 'cssText' || key === 'cssFloat') continue;
    let name = key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    if (name.startsWith('webkit-')) name = '-' + name;
    if (CSS.supports(name, 'inherit')) names.add(name);
  }
  return Array.from(names).join(' '); })())js"))
                                  .toString()
                                  .split(u' ', Qt::SkipEmptyParts);
    ASSERT_GT(names.size(), 100);
    for (const QString& name : names)
        EXPECT_TRUE(IsEngineCssProperty(name)) << name.toStdString();
}
