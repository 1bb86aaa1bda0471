#pragma once

#include "base/Reason.h"

#include <QString>

// The words a person reads for a reason, from the string tables of the current language; a
// system error in the program's own words. Empty for no reason.
QString ReasonText(const Reason& reason);
// A reason as the send log and the journal keep it; text not in the stored form as it stands.
QString StoredReasonText(const QString& stored);
// Why the file at the path could not be written, for the system's error number: "the disk is
// full". A refusal is about the file itself where the folder may be written (an immutable file, a
// read-only one written in place, another account's in a shared folder), else about the folder.
QString FileErrorText(int errorNumber, const QString& path = {});
