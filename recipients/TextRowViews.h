#pragma once

#include "recipients/TextRows.h"

#include <QString>
#include <QStringView>

#include <vector>

// The rows of a text, read once and kept as places in it: what a text file import keeps between
// the mapping dialog and the making of its recipients. A hundred thousand rows kept as texts
// cost more than the file and took long to make and to free; a place costs eight bytes. The few
// cells that quotes change are kept as texts of their own. Valid while the text lives unchanged.
class CTextRowViews
{
public:
    // The cells of one row.
    class Row
    {
    public:
        Row(const CTextRowViews& rows, size_t begin, size_t end) : m_rows(rows), m_begin(begin), m_end(end) {}

        size_t size() const { return m_end - m_begin; }
        QStringView operator[](size_t index) const { return m_rows.CellAt(m_begin + index); }
        QStringList ToStringList() const;

    private:
        const CTextRowViews& m_rows;
        const size_t m_begin;
        const size_t m_end;
    };

    // Reads the text as SplitDelimitedText does; false, with no rows, when it passes the limits.
    bool Read(const QString& text, QChar delimiter);

    qsizetype RowCount() const { return qsizetype(m_rowEnds.size()); }
    Row RowAt(qsizetype index) const;

private:
    // Where a cell lies in the text, or, with a negative start, which changed cell it is (-1 for
    // the first).
    struct Place
    {
        qint32 start;
        qint32 size;
    };

    QStringView CellAt(size_t index) const;

    const QString* m_text{nullptr};
    std::vector<Place> m_cells;
    // Past the last cell of each row.
    std::vector<qint32> m_rowEnds;
    std::vector<QString> m_changed;
};
