#pragma once

// Intrusive singly linked list with a sentinel node and a last pointer; it never allocates.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJSLL_MAX_LIST_SZ 20000u

typedef struct QJSLL_Node_t {
    struct QJSLL_Node_t* pNext;
} QJSLL_Node_t;

typedef struct {
    QJSLL_Node_t dummyNode;
    QJSLL_Node_t* pLast;
} QJSLL_t;

typedef Boolean (*QJSLL_ForEachCb_t)(void* context, QJSLL_Node_t* pNode);
typedef int32_t (*QJSLL_CompareCb_t)(void* context, QJSLL_Node_t* a, QJSLL_Node_t* b);
typedef Boolean (*QJSLL_MatchCb_t)(QJSLL_Node_t* pNode, void* key);

QJ_API void QJSLL_Init(QJSLL_t* pSll);
QJ_API Boolean QJSLL_IsEmpty(const QJSLL_t* pSll);
QJ_API QJSLL_Node_t* QJSLL_GetFront(QJSLL_t* pSll);
QJ_API QJSLL_Node_t* QJSLL_GetBack(QJSLL_t* pSll);
QJ_API QJSLL_Node_t* QJSLL_Begin(QJSLL_t* pSll);
QJ_API QJSLL_Node_t* QJSLL_End(QJSLL_t* pSll);
QJ_API uint32_t QJSLL_Size(QJSLL_t* pSll);
QJ_API void QJSLL_PushBack(QJSLL_t* pSll, QJSLL_Node_t* pNode);
QJ_API void QJSLL_PushFront(QJSLL_t* pSll, QJSLL_Node_t* pNode);
QJ_API Boolean QJSLL_InsertAfter(QJSLL_t* pSll, QJSLL_Node_t* pEnterNode, QJSLL_Node_t* pAfter);
QJ_API QJSLL_Node_t* QJSLL_PopFront(QJSLL_t* pSll);
QJ_API QJSLL_Node_t* QJSLL_PopBack(QJSLL_t* pSll);
QJ_API Boolean QJSLL_NodeInit(QJSLL_Node_t* pNode);
QJ_API Boolean QJSLL_NodeUnlist(QJSLL_t* pSll, QJSLL_Node_t* pNode);
QJ_API Boolean QJSLL_NodeIsListed(QJSLL_t* pSll, const QJSLL_Node_t* pNode);
QJ_API void QJSLL_MoveList(QJSLL_t* pDst, QJSLL_t* pSrc);
QJ_API Boolean QJSLL_ForEachNode(QJSLL_t* pSll, QJSLL_ForEachCb_t pCb, void* context);
QJ_API void QJSLL_SortedInsert(QJSLL_t* pSll, QJSLL_Node_t* pNode, QJSLL_CompareCb_t pCb, void* context);
QJ_API QJSLL_Node_t* QJSLL_FindElement(QJSLL_t* pSll, QJSLL_MatchCb_t match, void* key);

QJ_EXTERN_C_END
