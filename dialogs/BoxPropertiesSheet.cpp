/*
 * Builds and runs the modal Box Properties sheet: a caption from the app strings, a Help button,
 * program button captions, and three pages that edit the same record.
 */
#include "dialogs/BoxPropertiesSheet.h"

#include "controls/KVPropertySheet.h"
#include "dialogs/PageHtmlBox1.h"
#include "dialogs/PageHtmlBox2.h"
#include "dialogs/PageHtmlBox3.h"
#include "platform/core/AppStrings.h"

namespace
{
constexpr quint32 BoxSheetCaption = 3003;
}

bool RunBoxPropertiesSheet(IDialogContext* context, ndb::CNdbStyle& record)
{
    CKVPropertySheet sheet(LoadAppString(BoxSheetCaption));
    sheet.m_psh.dwFlags |= PSH_HASHELP;
    sheet.UseProgramButtonCaptions();
    // The pages are locals and hold a pointer to the record, so they must outlive DoModal, which
    // they do until return.
    CPageHtmlBox1 typeAndSize(&record);
    CPageHtmlBox2 layout(&record);
    CPageHtmlBox3 background(context, &record);
    sheet.AddPage(&typeAndSize);
    sheet.AddPage(&layout);
    sheet.AddPage(&background);
    // Only OK gives true; cancelling or closing gives false.
    return sheet.DoModal() == IDOK;
}
