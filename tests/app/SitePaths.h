#pragma once

#include <QString>

// Where the tests' scripted web site answers the framework's administration calls.
inline const QString AdminPath = QStringLiteral("/site/admin/qorx_2_services_lamp.php");
