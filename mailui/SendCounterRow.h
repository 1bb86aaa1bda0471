#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <vector>

class QPainter;

// The counters under the send status bar, three to a line: each label in the regular font with its
// number in bold after it, in columns a fixed step apart; a number too wide for its column moves
// the columns after it on its line to the right, so that no two counters run into each other at
// any count.
class CSendCounterRow
{
public:
    struct Counter
    {
        QString label;
        int value = 0;
    };
    struct Placed
    {
        QRect label;
        QRect number;
    };

    CSendCounterRow(const QFont& regular, const QPoint& topLeft) : m_regular(regular), m_topLeft(topLeft)
    {
        m_bold.setBold(true);
    }

    std::vector<Placed> Place(const std::vector<Counter>& counters) const;
    void Draw(QPainter& painter, const std::vector<Counter>& counters) const;

private:
    static constexpr int ColumnsPerLine = 3;
    static constexpr int ColumnStep = 132;
    static constexpr int LineGap = 3;
    static constexpr int NumberGap = 5;
    static constexpr int ColumnGap = 10;

    QFont m_regular;
    QFont m_bold{m_regular};
    QPoint m_topLeft;
};
