// Intrusive doubly linked list, circular through its sentinel node.

#include <quenta/qjdll.h>

#include "quenta/base/qjcheck.h"

namespace quenta::dll {
namespace {

constexpr uint8_t kModule = kModDll;

// Links the node into the gap between two adjacent nodes. Either neighbour may be the sentinel,
// and in an empty list both are, so no end of the list needs a case of its own.
void linkBetween(QJDLL_Node_t* node, QJDLL_Node_t* prev, QJDLL_Node_t* next)
{
    node->pPrev = prev;
    node->pNext = next;
    prev->pNext = node;
    next->pPrev = node;
}

} // namespace
} // namespace quenta::dll

using namespace quenta;

extern "C" {

void QJDLL_Init(QJDLL_t* pDll)
{
    if (!QJ_CHECK(dll::kModule, pDll != nullptr, "pDll")) {
        return;
    }
    // An empty list is the sentinel linked to itself. Nodes that were on the list are not touched
    // and keep their old links.
    pDll->dummyNode.pNext = &pDll->dummyNode;
    pDll->dummyNode.pPrev = &pDll->dummyNode;
}

Boolean QJDLL_IsEmpty(const QJDLL_t* pDll)
{
    return pDll->dummyNode.pNext == &pDll->dummyNode ? TRUE : FALSE;
}

QJDLL_Node_t* QJDLL_GetFirst(QJDLL_t* pDll)
{
    return QJDLL_IsEmpty(pDll) ? nullptr : pDll->dummyNode.pNext;
}

QJDLL_Node_t* QJDLL_GetLast(QJDLL_t* pDll)
{
    return QJDLL_IsEmpty(pDll) ? nullptr : pDll->dummyNode.pPrev;
}

// On an empty list this is the sentinel itself, equal to QJDLL_End, where QJDLL_GetFirst gives
// null.
QJDLL_Node_t* QJDLL_Begin(QJDLL_t* pDll)
{
    return pDll->dummyNode.pNext;
}

QJDLL_Node_t* QJDLL_End(QJDLL_t* pDll)
{
    return &pDll->dummyNode;
}

// Counts by walking the whole ring, so the cost grows with the list. The bound on size ends the
// walk even if damaged links never lead back to the sentinel.
uint32_t QJDLL_Size(QJDLL_t* pDll)
{
    uint32_t size = 0;
    for (QJDLL_Node_t* pIter = QJDLL_Begin(pDll); pIter != QJDLL_End(pDll) && size < QJDLL_MAX_LIST_SZ;
         pIter = pIter->pNext) {
        QJ_CHECK(dll::kModule, pIter->pNext->pPrev == pIter, "pIter->pNext->pPrev == pIter");
        ++size;
    }
    QJ_CHECK(dll::kModule, size < QJDLL_MAX_LIST_SZ, "size < QJDLL_MAX_LIST_SZ");
    return size;
}

void QJDLL_ForEachNode(QJDLL_t* pDll, QJDLL_ForEachCb_t pCb, void* context)
{
    if (!QJ_CHECK(dll::kModule, pDll != nullptr, "pDll") || !QJ_CHECK(dll::kModule, pCb != nullptr, "pCb")) {
        return;
    }
    QJDLL_Node_t* node = QJDLL_Begin(pDll);
    while (node != QJDLL_End(pDll)) {
        QJDLL_Node_t* current = node;
        if (!pCb(context, current)) {
            return;
        }
        node = current->pNext;
    }
}

Boolean QJDLL_NodeInit(QJDLL_Node_t* pNode)
{
    if (pNode == nullptr) {
        return FALSE;
    }
    pNode->pPrev = nullptr;
    pNode->pNext = nullptr;
    return TRUE;
}

// Needs no list argument: a listed node has two non-null neighbours, the sentinel included, and
// joining them closes the gap. Null links afterwards mark the node as unlisted, so a second call
// changes nothing.
void QJDLL_NodeUnlist(QJDLL_Node_t* pNode)
{
    if (pNode == nullptr) {
        return;
    }
    if (pNode->pPrev != nullptr && pNode->pNext != nullptr) {
        pNode->pPrev->pNext = pNode->pNext;
        pNode->pNext->pPrev = pNode->pPrev;
    }
    pNode->pPrev = nullptr;
    pNode->pNext = nullptr;
}

Boolean QJDLL_NodeIsListed(const QJDLL_Node_t* pNode)
{
    if (pNode == nullptr || (pNode->pPrev == nullptr && pNode->pNext == nullptr)) {
        return FALSE;
    }
    QJ_CHECK(dll::kModule, pNode->pPrev && pNode->pNext, "pNode->pPrev && pNode->pNext");
    return TRUE;
}

// The node is taken off whatever list it is on first, so its links must be valid or null
// beforehand; QJDLL_NodeInit sets them to null for a new node.
void QJDLL_PushBack(QJDLL_t* pDll, QJDLL_Node_t* pNode)
{
    if (pDll == nullptr || pNode == nullptr) {
        return;
    }
    QJDLL_NodeUnlist(pNode);
    dll::linkBetween(pNode, pDll->dummyNode.pPrev, &pDll->dummyNode);
}

void QJDLL_PushFront(QJDLL_t* pDll, QJDLL_Node_t* pNode)
{
    if (pDll == nullptr || pNode == nullptr) {
        return;
    }
    QJDLL_NodeUnlist(pNode);
    dll::linkBetween(pNode, &pDll->dummyNode, pDll->dummyNode.pNext);
}

void QJDLL_NodeInsertBefore(QJDLL_Node_t* pNode, QJDLL_Node_t* pRef)
{
    if (pNode == nullptr || pRef == nullptr || pNode == pRef) {
        return;
    }
    // Unlisting comes before pRef->pPrev is read: if pNode already stands right before pRef, that
    // link would otherwise still name pNode and tie it to itself. pRef must be on a list.
    QJDLL_NodeUnlist(pNode);
    dll::linkBetween(pNode, pRef->pPrev, pRef);
}

void QJDLL_NodeInsertAfter(QJDLL_Node_t* pNode, QJDLL_Node_t* pRef)
{
    if (pNode == nullptr || pRef == nullptr || pNode == pRef) {
        return;
    }
    QJDLL_NodeUnlist(pNode);
    dll::linkBetween(pNode, pRef, pRef->pNext);
}

QJDLL_Node_t* QJDLL_PopFirst(QJDLL_t* pDll)
{
    QJDLL_Node_t* node = QJDLL_GetFirst(pDll);
    // On an empty list the node is null, which QJDLL_NodeUnlist ignores.
    QJDLL_NodeUnlist(node);
    return node;
}

QJDLL_Node_t* QJDLL_PopLast(QJDLL_t* pDll)
{
    QJDLL_Node_t* node = QJDLL_GetLast(pDll);
    QJDLL_NodeUnlist(node);
    return node;
}

// Splices the whole source chain behind the destination's last node in constant time: A, B and C,
// D become A, B, C, D, with the link between C and D untouched.
void QJDLL_MoveList(QJDLL_t* pDst, QJDLL_t* pSrc)
{
    if (!QJDLL_IsEmpty(pSrc)) {
        QJDLL_Node_t* first = pSrc->dummyNode.pNext;
        QJDLL_Node_t* last = pSrc->dummyNode.pPrev;
        QJDLL_Node_t* dstLast = pDst->dummyNode.pPrev;
        dstLast->pNext = first;
        first->pPrev = dstLast;
        last->pNext = &pDst->dummyNode;
        pDst->dummyNode.pPrev = last;
    }
    // The source sentinel still points at the moved nodes until it is reset here.
    QJDLL_Init(pSrc);
}

// Inserts before the first node that compares greater, so equals keep their order of insertion: a
// new 3 in 1, 3, 5 lands between 3 and 5. A node already on this list is skipped in the comparison
// and then moved.
void QJDLL_SortedInsert(QJDLL_t* pDll, QJDLL_Node_t* pNode, QJDLL_CompareCb_t cmp, void* context)
{
    for (QJDLL_Node_t* n = QJDLL_Begin(pDll); n != QJDLL_End(pDll); n = n->pNext) {
        if (n != pNode && cmp(context, pNode, n) < 0) {
            QJDLL_NodeInsertBefore(pNode, n);
            return;
        }
    }
    QJDLL_PushBack(pDll, pNode);
}

void QJDLL_SortedInsertFromBack(QJDLL_t* pDll, QJDLL_Node_t* pNode, QJDLL_CompareCb_t cmp, void* context)
{
    QJ_CHECK(dll::kModule, pNode->pNext == nullptr && pNode->pPrev == nullptr,
             "(pNode->pNext == NULL) && (pNode->pPrev == NULL)");
    // Searching from the tail stops at the last node not greater than the new one, which gives the
    // same place among equals as QJDLL_SortedInsert and takes few steps when nodes arrive nearly
    // in order.
    for (QJDLL_Node_t* n = pDll->dummyNode.pPrev; n != QJDLL_End(pDll); n = n->pPrev) {
        if (cmp(context, n, pNode) <= 0) {
            QJDLL_NodeInsertAfter(pNode, n);
            return;
        }
    }
    QJDLL_PushFront(pDll, pNode);
}

} // extern "C"
