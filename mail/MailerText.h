#pragma once

#include <QString>

#include "base/ProgramName.h"

// The X-Mailer of sent mail and the generator of the pages generated for it.
inline const QString MailerText = ProgramBanner;
