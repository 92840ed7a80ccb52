// A linked list of data nodes, with its walks.

#include "libtundra/Sources/UTILS/iAP2List.h"

#include "libtundra/Sources/LOG/iAP2Log.h"
#include "libtundra/Sources/UTILS/iAP2Utils.h"

#include <cerrno>
#include <cstring>

namespace {

bool sentinelsPresent(const iAP2ListNode* pHead, const iAP2ListNode* pTail)
{
    if (pHead == nullptr || pTail == nullptr) {
        IAP2_LOGE("ERROR : pHead[%p] or pTail[%p] is NULL", static_cast<const void*>(pHead),
                  static_cast<const void*>(pTail));
        return false;
    }
    return true;
}

void linkEmpty(iAP2ListNode* pHead, iAP2ListNode* pTail)
{
    pHead->prev = pHead;
    pHead->next = pTail;
    pTail->prev = pHead;
    pTail->next = pTail;
}

// Walks the data nodes; the sentinels count as members only when asked to.
bool isMember(iAP2ListNode* pHead, iAP2ListNode* pTail, const iAP2ListNode* node, bool sentinelsCount)
{
    if (node == nullptr) {
        IAP2_LOGE("ERROR : pNode is NULL");
        return false;
    }
    if (sentinelsCount && (node == pHead || node == pTail)) {
        return true;
    }
    for (const iAP2ListNode* at = pHead->next; at != nullptr && at != pTail; at = at->next) {
        if (at == node) {
            return true;
        }
    }
    return false;
}

void logNotMember(const iAP2ListNode* node)
{
    IAP2_LOGE("ERROR : pNode[%p] is not member of this list", static_cast<const void*>(node));
}

int insertBetween(void* data, iAP2ListNode* before, iAP2ListNode* after)
{
    auto* fresh = static_cast<iAP2ListNode*>(iAP2_malloc(sizeof(iAP2ListNode)));
    if (fresh == nullptr) {
        IAP2_LOGE("ERROR : out of memory");
        return 0;
    }
    fresh->data = data;
    fresh->prev = before;
    fresh->next = after;
    before->next = fresh;
    after->prev = fresh;
    return 1;
}

void unlink(iAP2ListNode* node)
{
    node->prev->next = node->next;
    node->next->prev = node->prev;
    iAP2_free(node);
}

} // namespace

extern "C" {

void listInitNode(iAP2ListNode** pHead, iAP2ListNode** pTail)
{
    if (pHead == nullptr || pTail == nullptr) {
        return;
    }
    auto* head = static_cast<iAP2ListNode*>(iAP2_malloc(sizeof(iAP2ListNode)));
    auto* tail = static_cast<iAP2ListNode*>(iAP2_malloc(sizeof(iAP2ListNode)));
    if (head == nullptr || tail == nullptr) {
        IAP2_LOG_ERRNO(IAP2_LOG_WARNING, "listInitNode");
        if (head != nullptr) iAP2_free(head);
        if (tail != nullptr) iAP2_free(tail);
        *pHead = nullptr;
        *pTail = nullptr;
        return;
    }
    linkEmpty(head, tail);
    *pHead = head;
    *pTail = tail;
}

int listInsertDataAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || node == pTail) {
        return 0;
    }
    if (node == nullptr) {
        IAP2_LOGE("pNode is NULL");
        return 0;
    }
    if (node->next == nullptr) {
        IAP2_LOGE("pNode->next is NULL");
        return 0;
    }
    if (!isMember(pHead, pTail, node, true)) {
        logNotMember(node);
        return 0;
    }
    return insertBetween(data, node, node->next);
}

int listInsertDataBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || node == pHead) {
        return 0;
    }
    if (node == nullptr) {
        IAP2_LOGE("pNode is NULL");
        return 0;
    }
    if (node->prev == nullptr) {
        IAP2_LOGE("pNode->prev is NULL");
        return 0;
    }
    if (!isMember(pHead, pTail, node, true)) {
        logNotMember(node);
        return 0;
    }
    return insertBetween(data, node->prev, node);
}

void* listGetDataAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || !isMember(pHead, pTail, node, true) || node->next == pTail ||
        node == pTail) {
        return nullptr;
    }
    return node->next->data;
}

iAP2ListNode* listGetNodeBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || !isMember(pHead, pTail, node, true) || node == pHead ||
        node->prev == pHead) {
        return nullptr;
    }
    return node->prev;
}

iAP2ListNode* listGetDataRemoveNodeAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || !isMember(pHead, pTail, node, true) || node == pTail ||
        node->next == pTail) {
        return nullptr;
    }
    return node->next;
}

void* listGetDataRemoveNodeBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail) || !isMember(pHead, pTail, node, true) || node == pHead) {
        return nullptr;
    }
    iAP2ListNode* taken = node->prev;
    if (taken == nullptr || taken == pHead) {
        return nullptr;
    }
    if (taken->prev == nullptr) {
        IAP2_LOGE("t->prev is NULL");
        return nullptr;
    }
    void* data = taken->data;
    unlink(taken);
    return data;
}

iAP2ListNode* listFindNodeWithData(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data)
{
    if (!sentinelsPresent(pHead, pTail)) {
        return nullptr;
    }
    if (data == nullptr) {
        IAP2_LOGE("ERROR : pData is NULL");
        return nullptr;
    }
    for (iAP2ListNode* at = pHead->next; at != nullptr && at != pTail; at = at->next) {
        if (at->data == data) {
            return at;
        }
    }
    return nullptr;
}

int listDeleteNodeWithData(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data)
{
    iAP2ListNode* found = listFindNodeWithData(pHead, pTail, data);
    if (found == nullptr) {
        return 0;
    }
    if (found->prev == nullptr) {
        IAP2_LOGE("s->prev is NULL");
        return 0;
    }
    if (found->next == nullptr) {
        IAP2_LOGE("s->next is NULL");
        return 0;
    }
    unlink(found);
    return 1;
}

int listDeleteNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node)
{
    if (!sentinelsPresent(pHead, pTail)) {
        return 0;
    }
    if (node == pHead || node == pTail) {
        IAP2_LOGE("ERROR : pNode[%p] is pHead[%p] or pTail[%p]", static_cast<void*>(node),
                  static_cast<void*>(pHead), static_cast<void*>(pTail));
        return 0;
    }
    if (node == nullptr) {
        IAP2_LOGE("ERROR : pNode is NULL");
        return 0;
    }
    if (node->next == nullptr || node->prev == nullptr) {
        IAP2_LOGE("ERROR : pNode->next[%p], pNode->prev[%p] is NULL", static_cast<void*>(node->next),
                  static_cast<void*>(node->prev));
        return 0;
    }
    if (!isMember(pHead, pTail, node, false)) {
        logNotMember(node);
        return 0;
    }
    unlink(node);
    return 1;
}

uint32_t listGetNodeCount(iAP2ListNode* pHead, iAP2ListNode* pTail)
{
    if (!sentinelsPresent(pHead, pTail)) {
        return 0;
    }
    uint32_t count = 0;
    for (iAP2ListNode* at = pHead->next; at != nullptr && at != pTail; at = at->next) {
        if (count == UINT32_MAX) {
            IAP2_LOGE("overflow");
            break;
        }
        ++count;
    }
    return count;
}

void listClearAllNode(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData)
{
    if (!sentinelsPresent(pHead, pTail)) {
        return;
    }
    iAP2ListNode* at = pHead->next;
    while (at != nullptr && at != pTail) {
        iAP2ListNode* next = at->next;
        if (freeData == 1 && at->data != nullptr) {
            iAP2_free(at->data);
        }
        iAP2_free(at);
        at = next;
    }
    linkEmpty(pHead, pTail);
}

void listFinalNode(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData)
{
    if (pHead == nullptr || pTail == nullptr) {
        IAP2_LOG_ERRNO(IAP2_LOG_WARNING, "listFinalNode");
    } else {
        listClearAllNode(pHead, pTail, freeData);
    }
    if (pHead != nullptr) iAP2_free(pHead);
    if (pTail != nullptr) iAP2_free(pTail);
}

void queueInit(iAP2ListNode** pHead, iAP2ListNode** pTail)
{
    listInitNode(pHead, pTail);
}

uint32_t queueGetCount(iAP2ListNode* pHead, iAP2ListNode* pTail)
{
    return listGetNodeCount(pHead, pTail);
}

void queueClearAll(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData)
{
    listClearAllNode(pHead, pTail, freeData);
}

void queueFinal(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData)
{
    listFinalNode(pHead, pTail, freeData);
}

int queuePut(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data)
{
    return listInsertDataAfterNode(pHead, pTail, data, pHead);
}

void* queueGet(iAP2ListNode* pHead, iAP2ListNode* pTail)
{
    return listGetDataRemoveNodeBeforeNode(pHead, pTail, pTail);
}

} // extern "C"
