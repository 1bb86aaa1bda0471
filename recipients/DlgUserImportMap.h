#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"
#include "recipients/TextRows.h"

class CTextRowViews;
class CUserImportProfile;
namespace ndb
{
class CNdbUserList;
}

// "Import recipients": which source column feeds which recipient field, with the first row of
// the table as the sample and the rows given as what the e-mail column must hold addresses in;
// profiles load and save the mapping.
class CDlgUserImportMap : public CDialog
{
public:
    // Field rows come first, one per entry of the recipient field table.
    static constexpr int FieldRowCount = 24;

    CDlgUserImportMap(CUserImportProfile& profile, const TextRows& rows, ndb::CNdbUserList& target,
                      CWnd* parent = nullptr);
    ~CDlgUserImportMap() override;

    bool IsFirstRowHeader() const { return m_header != 0; }
    void FillMappingList();
    // The rows of a text file, of which the dialog was given the first: its OK looks for
    // addresses in all of them, since the first contacts of an address book may have none.
    void SetAllRows(const CTextRowViews& rows) { m_allRows = &rows; }

    int m_header = 0;

protected:
    bool OnInitDialog() override;
    // Stays open, saying why, while the column that feeds the e-mail address holds none.
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;
    const MessageMap* GetMessageMap() const override;
    LRESULT OnLoadProfile(WPARAM, LPARAM);
    LRESULT OnSaveProfile(WPARAM, LPARAM);
    LRESULT OnEditMapping(WPARAM, LPARAM);
    LRESULT OnClearMapping(WPARAM, LPARAM);
    LRESULT OnListDoubleClick(WPARAM, LPARAM);
    LRESULT OnHelp(WPARAM, LPARAM);

private:
    void Reselect(int index);
    // The row's arrow from the field to its column, heard in words.
    void ShowArrow(int item);
    // Whether a cell of the rows under the titles, in the column mapped to the e-mail field or
    // another column the titles name for addresses, holds an address (CellHoldsAddress).
    bool EmailColumnHoldsAddresses() const;

    CUserImportProfile& m_profile;
    const TextRows& m_rows;
    const CTextRowViews* m_allRows = nullptr;
    ndb::CNdbUserList& m_target;
    CListCtrl m_list;
};

// "%2d   (%s)": a source column by its 1-based number and its sample cell.
QString FormatSourceColumn(int column, const QString& sample);
