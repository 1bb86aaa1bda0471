#pragma once

#include "platform/core/AppStrings.h"
#include "platform/ui/WinTypes.h"

#include <QDir>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// Fails the case for each dialog template of the program that the check finds faults in, naming
// the template and its faults.
inline void ExpectEveryTemplateWithout(const std::function<QStringList(UINT)>& faultsOf)
{
    const QStringList files = QDir(GetResourceRoot() + QStringLiteral("dialogs")).entryList({"*.json"});
    ASSERT_FALSE(files.isEmpty()) << "the program's dialog templates";
    for (const QString& file : files)
    {
        const QString id = file.chopped(5);
        const QStringList faults = faultsOf(id.toUInt());
        EXPECT_TRUE(faults.isEmpty())
            << "template " << id.toStdString() << ": " << faults.join(QStringLiteral("; ")).toStdString();
    }
}
