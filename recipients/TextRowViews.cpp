/*
 * Keeps the rows that ReadDelimitedRows hands over as offsets into the caller's text, copying only
 * the cells that lie outside it; Row and CellAt turn an index back into a view when it is asked
 * for.
 */
#include "recipients/TextRowViews.h"

QStringList CTextRowViews::Row::ToStringList() const
{
    QStringList cells;
    for (size_t i = 0; i < size(); ++i)
        cells.append((*this)[i].toString());
    return cells;
}

bool CTextRowViews::Read(const QString& text, QChar delimiter)
{
    m_text = &text;
    m_cells.clear();
    m_rowEnds.clear();
    m_changed.clear();
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    const auto keepRow = [&](TextRowCells cells)
    {
        for (const QStringView cell : cells)
        {
            // The text is at most TextRowLimits::MaxBytes long, so its places fit 32 bits.
            if (cell.data() >= begin && cell.data() + cell.size() <= end)
            {
                m_cells.push_back({qint32(cell.data() - begin), qint32(cell.size())});
                continue;
            }
            m_changed.push_back(cell.toString());
            m_cells.push_back({-qint32(m_changed.size()), 0});
        }
        m_rowEnds.push_back(qint32(m_cells.size()));
    };
    if (ReadDelimitedRows(text, delimiter, keepRow))
        return true;
    m_cells.clear();
    m_rowEnds.clear();
    m_changed.clear();
    return false;
}

CTextRowViews::Row CTextRowViews::RowAt(qsizetype index) const
{
    const auto at = size_t(index);
    // Row k starts where row k-1 ends: ends {3, 3, 5} make row 1 empty and give row 2 the cells 3
    // and 4.
    return Row(*this, at == 0 ? 0 : size_t(m_rowEnds[at - 1]), size_t(m_rowEnds[at]));
}

QStringView CTextRowViews::CellAt(size_t index) const
{
    const Place place = m_cells[index];
    if (place.start < 0)
        return m_changed[size_t(-place.start - 1)];
    return QStringView(*m_text).sliced(place.start, place.size);
}
