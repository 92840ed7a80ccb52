#pragma once

// The kit's doubly linked circular list; an empty list points at itself.

#include <stackkit/kit_types.h>

KIT_EXTERN_C_BEGIN

typedef struct ListEntry {
    struct ListEntry* Flink;
    struct ListEntry* Blink;
} ListEntry;

KIT_API void InitializeListHead(ListEntry* head);
KIT_API BOOL IsListEmpty(const ListEntry* head);
KIT_API void InsertTailList(ListEntry* head, ListEntry* entry);
KIT_API ListEntry* RemoveHeadList(ListEntry* head);
// Takes `entry` out of whatever list holds it.
KIT_API void RemoveEntryList(ListEntry* entry);
// TRUE when following the links forward and back from the head leads round to it again.
KIT_API BOOL IsListCircular(const ListEntry* head);

KIT_EXTERN_C_END
