// Intrusive singly linked list with a sentinel node and a pointer to its last node.

#include <quenta/qjsll.h>

#include "quenta/base/qjcheck.h"

namespace quenta::sll {
namespace {

constexpr uint8_t kModule = kModSll;

bool invariantHolds(QJSLL_t* pSll)
{
    return QJ_CHECK(kModule, pSll->pLast->pNext == &pSll->dummyNode, "pSll->pLast->pNext == &pSll->dummyNode");
}

} // namespace
} // namespace quenta::sll

using namespace quenta;

extern "C" {

void QJSLL_Init(QJSLL_t* pSll)
{
    if (!QJ_CHECK(sll::kModule, pSll != nullptr, "NULL != pSll")) {
        return;
    }
    pSll->dummyNode.pNext = &pSll->dummyNode;
    pSll->pLast = &pSll->dummyNode;
}

Boolean QJSLL_IsEmpty(const QJSLL_t* pSll)
{
    return pSll->dummyNode.pNext == &pSll->dummyNode ? TRUE : FALSE;
}

QJSLL_Node_t* QJSLL_GetFront(QJSLL_t* pSll)
{
    sll::invariantHolds(pSll);
    return QJSLL_IsEmpty(pSll) ? nullptr : pSll->dummyNode.pNext;
}

QJSLL_Node_t* QJSLL_GetBack(QJSLL_t* pSll)
{
    sll::invariantHolds(pSll);
    return QJSLL_IsEmpty(pSll) ? nullptr : pSll->pLast;
}

QJSLL_Node_t* QJSLL_Begin(QJSLL_t* pSll)
{
    return pSll->dummyNode.pNext;
}

QJSLL_Node_t* QJSLL_End(QJSLL_t* pSll)
{
    return &pSll->dummyNode;
}

uint32_t QJSLL_Size(QJSLL_t* pSll)
{
    if (pSll == nullptr) {
        return 0;
    }
    sll::invariantHolds(pSll);
    uint32_t size = 0;
    for (QJSLL_Node_t* n = QJSLL_Begin(pSll); n != QJSLL_End(pSll) && size < QJSLL_MAX_LIST_SZ; n = n->pNext) {
        ++size;
    }
    QJ_CHECK(sll::kModule, size < QJSLL_MAX_LIST_SZ, "size < QJSLL_MAX_LIST_SZ");
    return size;
}

void QJSLL_PushBack(QJSLL_t* pSll, QJSLL_Node_t* pNode)
{
    if (pSll == nullptr || pNode == nullptr) {
        return;
    }
    QJ_SOFT_CHECK(sll::kModule, pNode->pNext == nullptr, "pNode->pNext == NULL");
    pSll->pLast->pNext = pNode;
    pNode->pNext = &pSll->dummyNode;
    pSll->pLast = pNode;
}

void QJSLL_PushFront(QJSLL_t* pSll, QJSLL_Node_t* pNode)
{
    if (pSll == nullptr || pNode == nullptr) {
        return;
    }
    QJ_SOFT_CHECK(sll::kModule, pNode->pNext == nullptr, "pNode->pNext == NULL");
    const bool wasEmpty = QJSLL_IsEmpty(pSll);
    pNode->pNext = pSll->dummyNode.pNext;
    pSll->dummyNode.pNext = pNode;
    if (wasEmpty) {
        pSll->pLast = pNode;
    }
}

Boolean QJSLL_InsertAfter(QJSLL_t* pSll, QJSLL_Node_t* pEnterNode, QJSLL_Node_t* pAfter)
{
    if (pSll == nullptr || pEnterNode == nullptr || pAfter == nullptr) {
        return FALSE;
    }
    QJ_SOFT_CHECK(sll::kModule, pEnterNode->pNext == nullptr, "pEnterNode->pNext == NULL");
    pEnterNode->pNext = pAfter->pNext;
    pAfter->pNext = pEnterNode;
    if (pSll->pLast == pAfter) {
        pSll->pLast = pEnterNode;
    }
    return TRUE;
}

QJSLL_Node_t* QJSLL_PopFront(QJSLL_t* pSll)
{
    if (QJSLL_IsEmpty(pSll)) {
        return nullptr;
    }
    QJSLL_Node_t* node = pSll->dummyNode.pNext;
    pSll->dummyNode.pNext = node->pNext;
    if (pSll->pLast == node) {
        pSll->pLast = &pSll->dummyNode;
    }
    node->pNext = nullptr;
    return node;
}

QJSLL_Node_t* QJSLL_PopBack(QJSLL_t* pSll)
{
    if (!sll::invariantHolds(pSll) || QJSLL_IsEmpty(pSll)) {
        return nullptr;
    }
    QJSLL_Node_t* node = pSll->pLast;
    QJSLL_NodeUnlist(pSll, node);
    return node;
}

Boolean QJSLL_NodeInit(QJSLL_Node_t* pNode)
{
    if (pNode == nullptr) {
        return FALSE;
    }
    pNode->pNext = nullptr;
    return TRUE;
}

Boolean QJSLL_NodeUnlist(QJSLL_t* pSll, QJSLL_Node_t* pNode)
{
    if (pSll == nullptr || pNode == nullptr || pNode->pNext == nullptr) {
        return FALSE;
    }
    QJSLL_Node_t* prev = &pSll->dummyNode;
    if (pSll->dummyNode.pNext != pNode) {
        uint32_t i = 0;
        prev = pSll->dummyNode.pNext;
        while (prev != &pSll->dummyNode && prev->pNext != pNode && i < QJSLL_MAX_LIST_SZ) {
            prev = prev->pNext;
            ++i;
        }
        QJ_CHECK(sll::kModule, i < QJSLL_MAX_LIST_SZ, "i < QJSLL_MAX_LIST_SZ");
        if (prev == &pSll->dummyNode || prev->pNext != pNode) {
            return FALSE;
        }
    }
    prev->pNext = pNode->pNext;
    if (pSll->pLast == pNode) {
        pSll->pLast = prev;
    }
    pNode->pNext = nullptr;
    return TRUE;
}

Boolean QJSLL_NodeIsListed(QJSLL_t* pSll, const QJSLL_Node_t* pNode)
{
    if (pSll == nullptr || pNode == nullptr || pNode->pNext == nullptr) {
        return FALSE;
    }
    uint32_t i = 0;
    for (QJSLL_Node_t* n = QJSLL_Begin(pSll); n != QJSLL_End(pSll) && i < QJSLL_MAX_LIST_SZ; n = n->pNext, ++i) {
        if (n == pNode) {
            return TRUE;
        }
    }
    return FALSE;
}

void QJSLL_MoveList(QJSLL_t* pDst, QJSLL_t* pSrc)
{
    if (!QJSLL_IsEmpty(pSrc)) {
        pDst->pLast->pNext = pSrc->dummyNode.pNext;
        pSrc->pLast->pNext = &pDst->dummyNode;
        pDst->pLast = pSrc->pLast;
    }
    QJSLL_Init(pSrc);
}

Boolean QJSLL_ForEachNode(QJSLL_t* pSll, QJSLL_ForEachCb_t pCb, void* context)
{
    if (!QJ_CHECK(sll::kModule, pSll != nullptr, "NULL != pSll") || !QJ_CHECK(sll::kModule, pCb != nullptr, "NULL != pCb")) {
        return FALSE;
    }
    Boolean result = TRUE;
    QJSLL_Node_t* node = QJSLL_Begin(pSll);
    while (node != QJSLL_End(pSll)) {
        QJSLL_Node_t* current = node;
        result = pCb(context, current);
        if (!result) {
            break;
        }
        node = current->pNext;
    }
    return result;
}

void QJSLL_SortedInsert(QJSLL_t* pSll, QJSLL_Node_t* pNode, QJSLL_CompareCb_t pCb, void* context)
{
    if (!QJ_CHECK(sll::kModule, pSll != nullptr && pCb != nullptr, "( NULL != pSll ) && ( NULL != pCb )") ||
        pNode == nullptr) {
        return;
    }
    QJ_SOFT_CHECK(sll::kModule, pNode->pNext == nullptr, "pNode->pNext == NULL");
    QJSLL_Node_t* prev = &pSll->dummyNode;
    for (QJSLL_Node_t* n = QJSLL_Begin(pSll); n != QJSLL_End(pSll); prev = n, n = n->pNext) {
        if (pCb(context, pNode, n) < 0) {
            pNode->pNext = n;
            prev->pNext = pNode;
            sll::invariantHolds(pSll);
            return;
        }
    }
    pNode->pNext = nullptr;
    QJSLL_PushBack(pSll, pNode);
    sll::invariantHolds(pSll);
}

QJSLL_Node_t* QJSLL_FindElement(QJSLL_t* pSll, QJSLL_MatchCb_t match, void* key)
{
    if (pSll == nullptr || match == nullptr || !sll::invariantHolds(pSll)) {
        return nullptr;
    }
    // Counting first keeps the match callback away from lists at or beyond the size limit.
    uint32_t size = 0;
    for (QJSLL_Node_t* n = QJSLL_Begin(pSll); n != QJSLL_End(pSll) && size < QJSLL_MAX_LIST_SZ; n = n->pNext) {
        ++size;
    }
    if (size >= QJSLL_MAX_LIST_SZ) {
        return nullptr;
    }
    for (QJSLL_Node_t* n = QJSLL_Begin(pSll); n != QJSLL_End(pSll); n = n->pNext) {
        if (match(n, key)) {
            return n;
        }
    }
    return nullptr;
}

} // extern "C"
