#pragma once

#include "x2/X2Element.h"

#include <functional>
#include <vector>

// Calls visit for the node and then for each of its children in order, element before
// children. visit may rewrite the node it is given (its children are read afterwards).
template <class Visit> void ForEachNode(CX2Element* node, Visit&& visit)
{
    visit(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ForEachNode(node->GetChild(i), visit);
}

// What a pass does to the one node it is given.
using NodeVisit = std::function<void(CX2Element*)>;

// The visits that share one walk: each of before sees a node before its children, each of after
// once its children are done. For visits that read and change nothing but their own node (and
// may drop its children), that is the same as a walk per visit, the before ones first; and a body
// of thousands of boxes, far larger than the processor's cache, is read once instead of once a
// pass.
struct NodeVisits
{
    std::vector<NodeVisit> before;
    std::vector<NodeVisit> after;

    bool IsEmpty() const { return before.empty() && after.empty(); }
    void Before(CX2Element* node) const
    {
        for (const NodeVisit& visit : before)
            visit(node);
    }
    void After(CX2Element* node) const
    {
        for (const NodeVisit& visit : after)
            visit(node);
    }
};

inline void ForEachNodeVisitAll(CX2Element* node, const NodeVisits& visits)
{
    visits.Before(node);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ForEachNodeVisitAll(node->GetChild(i), visits);
    visits.After(node);
}

// Makes the node an empty text node: it and everything inside it leave the page.
inline void MakeEmptyText(CX2Element* node)
{
    node->RemoveAllChildren();
    node->RemoveAllAttributes();
    node->SetName(QString());
    node->SetText(QString());
    node->SetKind(CX2Element::Text);
}
