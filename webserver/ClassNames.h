#pragma once

#include <QString>
#include <QStringList>

// The classes by which the edit page outlines the tables and boxes that the layout editor made.
inline const QString TableGuideClass = QStringLiteral("sys_table");
inline const QString BoxGuideClass = QStringLiteral("sys_div");

// The names of a class attribute, in order: HTML separates them by ASCII white space.
inline QStringList ClassNames(const QString& value)
{
    QStringList names;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= value.size(); ++i)
    {
        const bool separator = i == value.size() || value[i] == u' ' || value[i] == u'\t' ||
                               value[i] == u'\n' || value[i] == u'\r' || value[i] == u'\f';
        if (separator && start >= 0)
        {
            names.append(value.mid(start, i - start));
            start = -1;
        }
        else if (!separator && start < 0)
        {
            start = i;
        }
    }
    return names;
}

inline bool HasClassName(const QString& value, const QString& name)
{
    return value == name || ClassNames(value).contains(name);
}
