#pragma once

class IDialogContext;

namespace ndb
{
class CNdbStyle;
}

// Runs the Box Properties sheet (type and size, layout, background and borders) on the record;
// true when the user pressed OK.
bool RunBoxPropertiesSheet(IDialogContext* context, ndb::CNdbStyle& record);
