#pragma once

#include "controls/KVFontSelectCB.h"
#include "controls/KVSystemFont.h"
#include "controls/ToolbarBase.h"
#include "platform/ui/ComboBox.h"

class ILayoutContext;
namespace ndb
{
class CNdbStyle;
} // namespace ndb

// The toolbar above the newsletter layout editor: a view-mode set (set 0) and an edit-mode set
// (set 1) whose second row holds the style, font and size pickers. The pickers report a choice
// as a command to the main window; the editor then reads the choice with the Get operations and
// makes the pickers follow the caret with the Show operations.
class CToolbarLayout : public CToolbarBase
{
public:
    static constexpr UINT DefaultSizeStringId = 14207;
    static constexpr UINT ViewToolbarNameId = 14209;
    static constexpr UINT EditToolbarNameId = 14210;

    explicit CToolbarLayout(ILayoutContext* context);
    ~CToolbarLayout() override;

    // One entry per style of the open newsletter, named by its display name; none without one.
    void FillStyleCombo();
    ndb::CNdbStyle* GetSelectedStyle() const;
    QString GetSelectedFont() const;
    // The size in the box as a number: a chosen entry or a size typed in ("Default" is 0); -1
    // for text that is no size.
    int GetSelectedFontSize() const;
    void ShowStyleOf(const QString& tag);
    void ShowFontName(const QString& name);
    void ShowFontSize(int size);
    // Shows the edit set, whose font picker is then filled.
    void SetEditMode() override;

    // The edit set's controls. The set is made when first needed, by these or by SetEditMode:
    // the program starts in view mode, which does without its pickers and buttons.
    CComboBox* GetStyleCombo();
    // The font picker, filled on first use: filling reads every installed font, which the view
    // mode does without.
    CKVFontSelectCB* GetFontCombo();
    CComboBox* GetSizeCombo();
    CKVImageButton* GetTextColorButton();
    CKVImageButton* GetFillColorButton();

    // Enter in the size box applies the size typed there, as a choice from its list does.
    bool PreTranslateMessage(MSG* msg) override;

protected:
    const MessageMap* GetMessageMap() const override;
    LRESULT OnCreate(WPARAM, LPARAM);
    LRESULT OnComboSelChange(WPARAM wParam, LPARAM);
    LRESULT OnComboSetFocus(WPARAM wParam, LPARAM);
    LRESULT OnComboKillFocus(WPARAM wParam, LPARAM);

private:
    void MakeEditSet();
    void AddCombo(std::unique_ptr<CComboBox> combo, int width);
    void SetComboUpdate(UINT id, BYTE update);

    ILayoutContext* m_context;
    // The pickers and swatches are owned by the item table.
    CComboBox* m_styleCombo = nullptr;
    CKVSystemFont m_font{13, 0};
    CKVFontSelectCB* m_fontCombo = nullptr;
    bool m_editSetMade = false;
    bool m_fontsFilled = false;
    CComboBox* m_sizeCombo = nullptr;
    CKVImageButton* m_textColorButton = nullptr;
    CKVImageButton* m_fillColorButton = nullptr;
};
