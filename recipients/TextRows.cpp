#include "recipients/TextRows.h"

#include "base/AnsiCodePage.h"
#include "recipients/ImportGuess.h"

#include <QStringDecoder>
#include <QVarLengthArray>

namespace
{
constexpr QChar Quote = u'"';

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// Reads one text row by row; the state is the position in the text and the row being built.
class DelimitedReader
{
public:
    DelimitedReader(const QString& text, QChar delimiter, const DelimitedRowHandler& handleRow)
        : m_text(text), m_delimiter(delimiter), m_handleRow(handleRow), m_quoting(delimiter != Quote)
    {
    }

    bool Read()
    {
        while (m_at < m_text.size())
        {
            if (!ReadRow())
                return false;
        }
        return true;
    }

private:
    // Where a cell's text lies: in the text read, or in the texts built for this row.
    struct CellPlace
    {
        bool built;
        qsizetype start;
        qsizetype size;
    };

    bool ReadRow()
    {
        m_cells.clear();
        // Keeps the room of the texts built for the rows before.
        m_built.resize(0);
        if (IsLineBreak(m_text[m_at]))
        {
            SkipLineBreak();
            return HandOverRow();
        }
        for (;;)
        {
            if (m_cells.size() >= TextRowLimits::MaxCellsPerRow || ++m_cellCount > TextRowLimits::MaxCells)
                return false;
            m_cells.append(ReadCell());
            if (m_at < m_text.size() && m_text[m_at] == m_delimiter)
            {
                ++m_at;
                continue;
            }
            SkipLineBreak();
            return HandOverRow();
        }
    }

    // The views are made once the row is whole: the texts built for it may move while it grows.
    bool HandOverRow()
    {
        m_views.clear();
        for (const CellPlace& cell : m_cells)
            m_views.append(QStringView(cell.built ? m_built : m_text).sliced(cell.start, cell.size));
        m_handleRow(TextRowCells(m_views.constData(), size_t(m_views.size())));
        return true;
    }

    // Stops before the delimiter or line break that ends the cell. A cell without quotes, the
    // most common kind, stays where it is in the text.
    CellPlace ReadCell()
    {
        if (!m_quoting || m_at >= m_text.size() || m_text[m_at] != Quote)
        {
            const qsizetype start = m_at;
            return {false, start, SkipToCellEnd() - start};
        }
        const qsizetype close = m_text.indexOf(Quote, m_at + 1);
        if (close >= 0 && IsCellEnd(close + 1))
        {
            // A quoted cell with no quote inside and nothing after the closing one stays in the text too.
            const qsizetype start = m_at + 1;
            m_at = close + 1;
            return {false, start, close - start};
        }
        const qsizetype start = m_built.size();
        ReadQuoted();
        const qsizetype rest = m_at;
        m_built += QStringView(m_text).sliced(rest, SkipToCellEnd() - rest);
        return {true, start, m_built.size() - start};
    }

    bool IsCellEnd(qsizetype at) const
    {
        return at >= m_text.size() || m_text[at] == m_delimiter || IsLineBreak(m_text[at]);
    }

    // The position of the delimiter or line break that ends the cell, or the end of the text.
    qsizetype SkipToCellEnd()
    {
        while (!IsCellEnd(m_at))
            ++m_at;
        return m_at;
    }

    // From the opening quote to just past the closing one, or to the end of the text.
    void ReadQuoted()
    {
        ++m_at;
        for (;;)
        {
            const qsizetype close = m_text.indexOf(Quote, m_at);
            if (close < 0)
            {
                m_built += QStringView(m_text).sliced(m_at);
                m_at = m_text.size();
                return;
            }
            m_built += QStringView(m_text).sliced(m_at, close - m_at);
            m_at = close + 1;
            if (m_at >= m_text.size() || m_text[m_at] != Quote)
                return;
            m_built += Quote;
            ++m_at;
        }
    }

    void SkipLineBreak()
    {
        if (m_at < m_text.size() && m_text[m_at] == u'\r')
            ++m_at;
        if (m_at < m_text.size() && m_text[m_at] == u'\n')
            ++m_at;
    }

    const QString& m_text;
    const QChar m_delimiter;
    const DelimitedRowHandler& m_handleRow;
    const bool m_quoting;
    qsizetype m_at = 0;
    qsizetype m_cellCount = 0;
    // The row being read; kept from row to row, so that their room is reused.
    QVarLengthArray<CellPlace, 32> m_cells;
    QVarLengthArray<QStringView, 32> m_views;
    QString m_built;
};

bool StartsWith(const QByteArray& bytes, const char* mark)
{
    return bytes.startsWith(QByteArrayView(mark));
}

QString Decode(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}
} // namespace

QString DecodeImportText(const QByteArray& bytes)
{
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3));
    if (StartsWith(bytes, "\xFF\xFE"))
        return Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2));
    if (StartsWith(bytes, "\xFE\xFF"))
        return Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return AnsiCodePage::ToText(bytes);
}

bool ReadDelimitedRows(const QString& text, QChar delimiter, const DelimitedRowHandler& handleRow)
{
    return text.size() <= TextRowLimits::MaxBytes && DelimitedReader(text, delimiter, handleRow).Read();
}

bool SplitDelimitedText(const QString& text, QChar delimiter, TextRows& rows)
{
    rows.clear();
    const auto keepRow = [&rows](TextRowCells cells)
    {
        QStringList row;
        for (const QStringView cell : cells)
            row.append(cell.toString());
        rows.append(std::move(row));
    };
    if (!ReadDelimitedRows(text, delimiter, keepRow))
    {
        rows.clear();
        return false;
    }
    return true;
}

bool ChooseDelimiter(const QString& text, const DelimiterQuestion& askDelimiter, QChar& delimiter)
{
    if (text.isEmpty())
        return false;
    delimiter = GuessDelimiter(text);
    return askDelimiter(delimiter);
}

bool ParseDelimitedTextToRows(TextRows& rows, const QString& text, const DelimiterQuestion& askDelimiter)
{
    rows.clear();
    QChar delimiter;
    if (!ChooseDelimiter(text, askDelimiter, delimiter))
        return true;
    return SplitDelimitedText(text, delimiter, rows);
}
