/*
 * Looks up a row's cell texts by column in its map and tests the cells against the filter text.
 */
#include "controls/KVListRow.h"

QString CKVListRow::GetCellText(int column) const
{
    return CellText(column);
}

const QString& CKVListRow::CellText(int column) const
{
    // The static empty string lets a missing column return a reference without inserting into the
    // map.
    static const QString empty;
    const auto it = m_cells.find(column);
    return it == m_cells.end() ? empty : it->second;
}

bool CKVListRow::MatchesFilter(const QString& text) const
{
    for (const auto& [column, cell] : m_cells)
    {
        if (cell.contains(text, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
