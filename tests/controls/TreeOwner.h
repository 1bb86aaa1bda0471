#pragma once

#include "controls/KVTreeCtrl.h"

#include <vector>

// The navigation pane's part: records the tree's notifications and, when asked, acts on a left
// press the way the pane does: select the row and toggle its folder.
class CTreeOwner : public CWnd
{
public:
    struct Note
    {
        UINT message;
        WPARAM wParam;
        CKVTreeItem* item;
    };
    std::vector<Note> notes;
    CKVTreeCtrl* tree = nullptr;
    bool actOnPress = false;

    // The rows of the left presses the tree told of, in order.
    std::vector<CKVTreeItem*> PressedRows() const
    {
        std::vector<CKVTreeItem*> rows;
        for (const Note& note : notes)
        {
            if (note.message == CKVTreeCtrl::NotifyLeftDown)
                rows.push_back(note.item);
        }
        return rows;
    }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != CKVTreeCtrl::NotifyLeftDown && message != CKVTreeCtrl::NotifyRightUp)
            return CWnd::WindowProc(message, wParam, lParam);
        auto* item = reinterpret_cast<CKVTreeItem*>(lParam);
        notes.push_back({message, wParam, item});
        if (actOnPress && message == CKVTreeCtrl::NotifyLeftDown && item)
        {
            tree->m_selected = item;
            item->m_expanded = !item->m_expanded;
            tree->UpdateScrollRange();
            tree->Invalidate();
        }
        return 0;
    }
};
