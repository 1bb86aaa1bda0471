#pragma once

#include "platform/ui/DataExchange.h"
#include "platform/ui/Font.h"
#include "platform/ui/Wnd.h"

#include <memory>
#include <vector>

struct DialogTemplate;

// A dialog made from a template resource, run modally (DoModal) or modelessly (Create).
// Escape sends IDCANCEL, Enter the default button's id (IDOK when there is none), the close
// box IDCANCEL; IDOK and IDCANCEL reach OnOK and OnCancel.
class CDialog : public CWnd
{
public:
    // Puts the keys on the first control that takes them, the chosen one of a group of choices.
    void FocusFirstTabStop();
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    // The id of the button that ended the dialog; -1 when the template could not be made.
    virtual INT_PTR DoModal();
    bool Create(UINT templateId, CWnd* parent = nullptr);
    void EndDialog(int result);
    bool UpdateData(bool saveAndValidate = true);
    void SetDefID(UINT id);
    UINT GetDefID() const { return m_defId; }
    // The template the dialog was made from (a named IDD_ resource).
    UINT GetTemplateId() const { return m_templateId; }
    void MapDialogRect(CRect* rect) const;

protected:
    // Makes the window and its controls; WM_INITDIALOG follows. A template with the child style
    // and a parent makes a child dialog (a property page).
    virtual bool CreateDialogWindow(UINT templateId, CWnd* parent);
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* dx);
    // The room the dialog has on the screen it opens on, within its frame: for a dialog that
    // lays itself out, to make its layout smaller where the screen is small.
    QSize RoomOnScreen() const;

    const MessageMap* GetMessageMap() const override;
    QWidget* CreateHostWidget(QWidget* parent, DWORD style, DWORD exStyle) override;
    bool TranslateEvent(QEvent* event, bool* result) override;
    // Escape in a page the dialog shows cancels the dialog: the page takes every key for itself.
    bool PreTranslateMessage(MSG* msg) override;
    LRESULT OnInitDialogMessage(WPARAM, LPARAM);
    LRESULT OnOKCommand(WPARAM, LPARAM);
    LRESULT OnCancelCommand(WPARAM, LPARAM);
    LRESULT OnClose(WPARAM, LPARAM);
    LRESULT OnGetDefID(WPARAM, LPARAM);
    LRESULT OnSetDefID(WPARAM id, LPARAM);

private:
    bool CreateFromTemplate(UINT templateId, CWnd* parent);
    UINT EnterCommand() const;
    void CreateControls(const DialogTemplate& dialog);

    UINT m_templateId;
    CWnd* m_parentWnd;
    CFont m_dialogFont;
    std::vector<std::unique_ptr<CWnd>> m_controls;
    UINT m_defId = 0;
    int m_result = -1;
    bool m_modal = false;
    bool m_ended = false;
};
