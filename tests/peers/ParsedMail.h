#pragma once

#include "peers/PeerProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// What a receiving mail program reads from a stored message, as Python's email package parses it
// (mail_parse.py): the decoded headers, every leaf part with its decoded bytes in base64, and the
// defects found. Empty when the parser gave no answer.
inline QJsonObject ParseStoredMail(const QByteArray& stored)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("message.eml")));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stored);
    file.close();
    PeerProcess python;
    EXPECT_TRUE(
        python.Start(PeerProcess::SystemPython(),
                     {PeerProcess::ScriptFolder() + QStringLiteral("/mail_parse.py"), file.fileName()}));
    return QJsonDocument::fromJson(python.ReadLine(CaseBound::RemainingMs())).object();
}
