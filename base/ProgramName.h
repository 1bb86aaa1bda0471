#pragma once

#include <QString>

// The program's name and version as it names itself: to the servers it talks to, in the headers
// of the mail it sends and in the generator tag of its pages. It names no site: a domain there
// would speak for a site that neither the program nor its user controls.
inline constexpr char ProgramVersion[] = "2007.5.1";
inline const QString ProgramBanner = QStringLiteral("Kelvora ") + QLatin1String(ProgramVersion);
