/*
 * Lays out labelled counters three to a line and paints them. Place computes a label and a number
 * rectangle per counter, and Draw recomputes them and draws the same texts into them.
 */
#include "mailui/SendCounterRow.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

std::vector<CSendCounterRow::Placed> CSendCounterRow::Place(const std::vector<Counter>& counters) const
{
    const QFontMetrics regular(m_regular);
    const QFontMetrics bold(m_bold);
    // The step uses the taller of the two fonts, so bold numbers never overlap the next line.
    const int lineStep = std::max(regular.height(), bold.height()) + LineGap;
    std::vector<Placed> placed;
    int x = m_topLeft.x();
    int y = m_topLeft.y();
    for (const Counter& counter : counters)
    {
        if (!placed.empty() && placed.size() % ColumnsPerLine == 0)
        {
            x = m_topLeft.x();
            y += lineStep;
        }
        const QString label = counter.label + u' ';
        const QRect labelRect(x, y, regular.horizontalAdvance(label), regular.height());
        const QString number = QString::number(counter.value);
        const QRect numberRect(labelRect.right() + 1 + NumberGap, y, bold.horizontalAdvance(number),
                               bold.height());
        placed.push_back({labelRect, numberRect});
        // With x at 0, a label 60 wide and a number 30 wide, the number ends at 94 and the next x
        // is max(132, 105) = 132. A label 120 wide with a number 40 wide ends at 164, which pushes
        // the next x to 175.
        x = std::max(x + ColumnStep, numberRect.right() + 1 + ColumnGap);
    }
    return placed;
}

void CSendCounterRow::Draw(QPainter& painter, const std::vector<Counter>& counters) const
{
    const std::vector<Placed> placed = Place(counters);
    for (std::size_t i = 0; i < counters.size(); ++i)
    {
        painter.setFont(m_regular);
        painter.drawText(placed[i].label, Qt::AlignLeft | Qt::AlignTop, counters[i].label + u' ');
        painter.setFont(m_bold);
        painter.drawText(placed[i].number, Qt::AlignLeft | Qt::AlignTop, QString::number(counters[i].value));
    }
}
