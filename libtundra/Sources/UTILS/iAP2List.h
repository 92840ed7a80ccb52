#pragma once

// A doubly linked list between two sentinel nodes that the caller keeps, with a first-in,
// first-out queue on top. Nodes come from iAP2_malloc; the data is not owned unless a clearing
// call is told to free it. Nothing here locks: callers serialise.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct iAP2ListNode {
    void* data;
    struct iAP2ListNode* prev;
    struct iAP2ListNode* next;
} iAP2ListNode;

void listInitNode(iAP2ListNode** pHead, iAP2ListNode** pTail);
int listInsertDataAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data, iAP2ListNode* node);
int listInsertDataBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data, iAP2ListNode* node);
void* listGetDataAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node);
iAP2ListNode* listGetNodeBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node);
iAP2ListNode* listGetDataRemoveNodeAfterNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node);
void* listGetDataRemoveNodeBeforeNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node);
iAP2ListNode* listFindNodeWithData(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data);
int listDeleteNodeWithData(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data);
int listDeleteNode(iAP2ListNode* pHead, iAP2ListNode* pTail, iAP2ListNode* node);
uint32_t listGetNodeCount(iAP2ListNode* pHead, iAP2ListNode* pTail);
void listClearAllNode(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData);
void listFinalNode(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData);

void queueInit(iAP2ListNode** pHead, iAP2ListNode** pTail);
uint32_t queueGetCount(iAP2ListNode* pHead, iAP2ListNode* pTail);
void queueClearAll(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData);
void queueFinal(iAP2ListNode* pHead, iAP2ListNode* pTail, int freeData);
// New items enter at the head and leave at the tail.
int queuePut(iAP2ListNode* pHead, iAP2ListNode* pTail, void* data);
void* queueGet(iAP2ListNode* pHead, iAP2ListNode* pTail);

#ifdef __cplusplus
}
#endif
