#pragma once

#include "support/CaseBound.h"
#include "support/SystemProgram.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

// What an XML reader (xmllint) finds wrong with the file as XML; empty when it is well-formed.
// xmllint is not given the XHTML DTD (no network), so it reports HTML's named entities as
// undefined; everything else it reports is a real fault of a written page.
inline QStringList WellFormednessErrors(const QString& path)
{
    QProcess xmllint;
    xmllint.start(SystemProgram(QStringLiteral("xmllint")),
                  {QStringLiteral("--noout"), QStringLiteral("--nonet"), path});
    EXPECT_TRUE(xmllint.waitForFinished(CaseBound::RemainingMs()));
    QStringList errors;
    const QStringList lines = QString::fromUtf8(xmllint.readAllStandardError()).split(QLatin1Char('\n'));
    for (const QString& line : lines)
    {
        if (line.contains(QLatin1String(" error ")) && !line.contains(QLatin1String("not defined")))
            errors.append(line);
    }
    if (xmllint.exitStatus() != QProcess::NormalExit || xmllint.exitCode() != 0)
        errors.append(QStringLiteral("xmllint exit code %1").arg(xmllint.exitCode()));
    return errors;
}
