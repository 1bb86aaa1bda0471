#pragma once

#include "x2/X2CssParser.h"

#include <QString>
#include <QStringList>

#include <vector>

// Reads the rules of a style sheet's text (comments already gone) as a browser's parser does:
// blocks nest, a group's block (@media, @supports, @layer, @container, @keyframes) holds rules, and
// a style rule's block holds its declarations and nested rules, whose "&" stands for the rule's
// selector. Every rule, nested ones included, becomes one rule per selector in the order of the
// text, a parent before the rules it holds, and carries the preludes of the groups around it and
// its cascade layer. Blocks nest to any depth without the reader's stack growing with it.
class CCssSheetReader
{
public:
    CCssSheetReader(const CX2CssParser& parser, const QString& text, X2StyleSheetList& rules);

    // The layers the text names, in the order in which it first names them, go to layerOrder.
    void Read(QStringList* layerOrder);

private:
    // A block being read: a group of rules, a style rule's block (its rules made when it opens,
    // its declarations read into them when it closes) or one whose content is passed over.
    struct Frame
    {
        enum Kind
        {
            Group,
            Style,
            Skipped,
        };
        Kind kind;
        // The group's or nested at-rule's prelude, lower case; empty for a style rule.
        QString prelude;
        CX2CssAtRule atRule;
        // A style block's selectors, "&" resolved; where its rules stand in the list.
        QStringList selectors;
        std::size_t firstRule{0};
        std::size_t endRule{0};
        QString declarations;
        QString layer;
    };

    // The first of the stops at the position or after it, outside strings, escapes, parentheses
    // and brackets; the text's end when none comes.
    qsizetype Find(qsizetype from, QStringView stops) const;
    qsizetype SkipBlanks(qsizetype at) const;
    void ReadAtRule(qsizetype& at);
    void ReadQualifiedRule(qsizetype& at);
    void ReadInStyleBlock(qsizetype& at);
    // The rules of a style block, made as it opens.
    void OpenStyle(Frame frame);
    // Passes over what a block the reader does not take holds, blocks inside it included.
    void PassOver(qsizetype& at);
    void Close();
    std::vector<CX2CssAtRule> AtRulesAround() const;
    void NameLayer(const QString& layer);

    const CX2CssParser& m_parser;
    const QString& m_text;
    X2StyleSheetList& m_rules;
    std::vector<Frame> m_frames;
    QStringList m_layerOrder;
    int m_anonymousLayers{0};
    int m_ruleCount{0};
    int m_declarations{0};
    bool m_full{false};
};
