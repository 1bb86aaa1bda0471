/*
 * Runs python's csv module on a file and returns its rows, so the tests can compare their own
 * split of the same file with an independent reader.
 */
#pragma once

#include "recipients/TextRows.h"
#include "support/ProcessWait.h"
#include "support/SystemProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

// What python's csv module reads from a file's bytes, the encoding found by the import's rule:
// a byte-order mark, else UTF-8 when it decodes, else Windows-1252.
inline TextRows PythonCsvRows(const QString& path, QChar delimiter)
{
    // The script decodes the bytes as the import does and prints the rows as a JSON array of
    // arrays of strings. newline='' lets the csv module see line breaks inside quoted cells as
    // they are.
    static const char* const reader = R"(
import csv, io, json, sys
data = open(sys.argv[1], 'rb').read()
if data.startswith(b'\xef\xbb\xbf'): text = data[3:].decode('utf-8')
elif data.startswith(b'\xff\xfe') or data.startswith(b'\xfe\xff'): text = data.decode('utf-16')
else:
    try: text = data.decode('utf-8')
    except UnicodeDecodeError: text = data.decode('cp1252')
print(json.dumps(list(csv.reader(io.StringIO(text, newline=''), delimiter=sys.argv[2]))))
)";
    QProcess python;
    // The path and the delimiter reach the script as sys.argv[1] and sys.argv[2].
    python.start(SystemPython(), {QStringLiteral("-c"), QString::fromLatin1(reader), path, delimiter});
    // EXPECT and not ASSERT: on a timeout or a failed run the output does not parse, the rows come
    // back empty, and the caller's emptiness check reports it.
    EXPECT_TRUE(WaitForEnd(python)) << "python3 did not read the file in time";
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    TextRows rows;
    for (const QJsonValue& row : QJsonDocument::fromJson(python.readAllStandardOutput()).array())
    {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells.append(cell.toString());
        rows.append(cells);
    }
    return rows;
}
