#pragma once

// Intrusive doubly linked list with a sentinel node; it never allocates or frees.

#include <quenta/qjtypes.h>

QJ_EXTERN_C_BEGIN

#define QJDLL_MAX_LIST_SZ 20000u

typedef struct QJDLL_Node_t {
    struct QJDLL_Node_t* pPrev;
    struct QJDLL_Node_t* pNext;
} QJDLL_Node_t;

typedef struct {
    QJDLL_Node_t dummyNode;
} QJDLL_t;

// Callbacks: visit (TRUE to go on) and order (negative when a sorts before b).
typedef Boolean (*QJDLL_ForEachCb_t)(void* context, QJDLL_Node_t* pNode);
typedef int32_t (*QJDLL_CompareCb_t)(void* context, QJDLL_Node_t* a, QJDLL_Node_t* b);

QJ_API void QJDLL_Init(QJDLL_t* pDll);
QJ_API Boolean QJDLL_IsEmpty(const QJDLL_t* pDll);
QJ_API QJDLL_Node_t* QJDLL_GetFirst(QJDLL_t* pDll);
QJ_API QJDLL_Node_t* QJDLL_GetLast(QJDLL_t* pDll);
QJ_API QJDLL_Node_t* QJDLL_Begin(QJDLL_t* pDll);
QJ_API QJDLL_Node_t* QJDLL_End(QJDLL_t* pDll);
QJ_API uint32_t QJDLL_Size(QJDLL_t* pDll);
QJ_API void QJDLL_ForEachNode(QJDLL_t* pDll, QJDLL_ForEachCb_t pCb, void* context);
QJ_API Boolean QJDLL_NodeInit(QJDLL_Node_t* pNode);
QJ_API void QJDLL_NodeUnlist(QJDLL_Node_t* pNode);
QJ_API Boolean QJDLL_NodeIsListed(const QJDLL_Node_t* pNode);
QJ_API void QJDLL_PushBack(QJDLL_t* pDll, QJDLL_Node_t* pNode);
QJ_API void QJDLL_PushFront(QJDLL_t* pDll, QJDLL_Node_t* pNode);
QJ_API void QJDLL_NodeInsertBefore(QJDLL_Node_t* pNode, QJDLL_Node_t* pRef);
QJ_API void QJDLL_NodeInsertAfter(QJDLL_Node_t* pNode, QJDLL_Node_t* pRef);
QJ_API QJDLL_Node_t* QJDLL_PopFirst(QJDLL_t* pDll);
QJ_API QJDLL_Node_t* QJDLL_PopLast(QJDLL_t* pDll);
QJ_API void QJDLL_MoveList(QJDLL_t* pDst, QJDLL_t* pSrc);
QJ_API void QJDLL_SortedInsert(QJDLL_t* pDll, QJDLL_Node_t* pNode, QJDLL_CompareCb_t cmp, void* context);
QJ_API void QJDLL_SortedInsertFromBack(QJDLL_t* pDll, QJDLL_Node_t* pNode, QJDLL_CompareCb_t cmp, void* context);

QJ_EXTERN_C_END
