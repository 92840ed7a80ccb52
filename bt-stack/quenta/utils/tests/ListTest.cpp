// The intrusive doubly and singly linked lists.

#include <quenta/qjdll.h>
#include <quenta/qjsll.h>

#include "bt-stack/testing/RuntimeFixture.h"

#include <vector>

namespace quenta::test {
namespace {

struct DRecord {
    // Must stay the first member: arrivals and compareD cast a node's address straight to its
    // record. SRecord and compareS rest on the same layout.
    QJDLL_Node_t listNode;
    int key;
    int arrival;
};

struct SRecord {
    QJSLL_Node_t listNode;
    int key;
    int arrival;
};

// Walks from begin and compares with end(list), not with null, since the last node points at the
// list's end. Record is named by the caller; List and Node are deduced from the arguments.
template <typename Record, typename List, typename Node>
std::vector<int> arrivals(List* list, Node* (*begin)(List*), Node* (*end)(List*))
{
    std::vector<int> out;
    for (Node* n = begin(list); n != end(list); n = n->pNext) {
        out.push_back(reinterpret_cast<Record*>(n)->arrival);
    }
    return out;
}

// The sign of the difference gives the order and 0 means a tie. Subtraction is enough for the
// small keys used here, which cannot overflow.
int32_t compareD(void*, QJDLL_Node_t* a, QJDLL_Node_t* b)
{
    return reinterpret_cast<DRecord*>(a)->key - reinterpret_cast<DRecord*>(b)->key;
}

int32_t compareS(void*, QJSLL_Node_t* a, QJSLL_Node_t* b)
{
    return reinterpret_cast<SRecord*>(a)->key - reinterpret_cast<SRecord*>(b)->key;
}

TEST(DoublyLinkedList, PushMovesANodeBetweenListsAndPopsClearIt)
{
    QJDLL_t first, second;
    QJDLL_Init(&first);
    QJDLL_Init(&second);
    DRecord r[3] = {{{}, 0, 0}, {{}, 0, 1}, {{}, 0, 2}};
    for (auto& rec : r) {
        QJDLL_NodeInit(&rec.listNode);
        QJDLL_PushBack(&first, &rec.listNode);
    }
    // r[1] is still on first here. The push has to take it off there, which leaves 0 and 2 on
    // first and one node on second.
    QJDLL_PushFront(&second, &r[1].listNode);
    EXPECT_EQ((arrivals<DRecord>(&first, QJDLL_Begin, QJDLL_End)), (std::vector<int>{0, 2}));
    EXPECT_EQ(QJDLL_Size(&first), 2u);
    EXPECT_EQ(QJDLL_Size(&second), 1u);
    EXPECT_EQ(QJDLL_PopLast(&first), &r[2].listNode);
    EXPECT_FALSE(QJDLL_NodeIsListed(&r[2].listNode));
    EXPECT_TRUE(QJDLL_NodeIsListed(&r[0].listNode));
    QJDLL_MoveList(&first, &second);
    EXPECT_TRUE(QJDLL_IsEmpty(&second));
    EXPECT_EQ((arrivals<DRecord>(&first, QJDLL_Begin, QJDLL_End)), (std::vector<int>{0, 1}));
    EXPECT_EQ(QJDLL_PopFirst(&second), nullptr);
}

TEST(DoublyLinkedList, SortedInsertsKeepEqualKeysInArrivalOrder)
{
    // Both variants must put a new node behind its equals. Keys 5, 1, 5, 3, 5, 1 arrive as 0 to 5,
    // so the 1s give 1, 5, the 3 gives 3 and the 5s give 0, 2, 4.
    for (auto insert : {QJDLL_SortedInsert, QJDLL_SortedInsertFromBack}) {
        QJDLL_t list;
        QJDLL_Init(&list);
        DRecord r[6] = {{{}, 5, 0}, {{}, 1, 1}, {{}, 5, 2}, {{}, 3, 3}, {{}, 5, 4}, {{}, 1, 5}};
        for (auto& rec : r) {
            QJDLL_NodeInit(&rec.listNode);
            insert(&list, &rec.listNode, compareD, nullptr);
        }
        EXPECT_EQ((arrivals<DRecord>(&list, QJDLL_Begin, QJDLL_End)), (std::vector<int>{1, 5, 3, 0, 2, 4}));
    }
}

TEST(SinglyLinkedList, PushesPopsAndUnlistKeepTheLastPointer)
{
    QJSLL_t list;
    QJSLL_Init(&list);
    SRecord r[4] = {{{}, 0, 0}, {{}, 0, 1}, {{}, 0, 2}, {{}, 0, 3}};
    for (auto& rec : r) {
        QJSLL_NodeInit(&rec.listNode);
    }
    QJSLL_PushBack(&list, &r[1].listNode);
    QJSLL_PushFront(&list, &r[0].listNode);
    QJSLL_PushBack(&list, &r[3].listNode);
    EXPECT_TRUE(QJSLL_InsertAfter(&list, &r[2].listNode, &r[1].listNode));
    EXPECT_EQ((arrivals<SRecord>(&list, QJSLL_Begin, QJSLL_End)), (std::vector<int>{0, 1, 2, 3}));
    // r[3] is the last node, so the list's last pointer has to step back to r[2].
    EXPECT_TRUE(QJSLL_NodeUnlist(&list, &r[3].listNode));
    EXPECT_EQ(QJSLL_GetBack(&list), &r[2].listNode);
    EXPECT_FALSE(QJSLL_NodeIsListed(&list, &r[3].listNode));
    EXPECT_FALSE(QJSLL_NodeUnlist(&list, &r[3].listNode));
    EXPECT_EQ(QJSLL_PopBack(&list), &r[2].listNode);
    EXPECT_EQ(QJSLL_PopFront(&list), &r[0].listNode);
    EXPECT_EQ(r[0].listNode.pNext, nullptr);
    EXPECT_EQ(QJSLL_Size(&list), 1u);
    EXPECT_EQ(QJSLL_PopFront(&list), &r[1].listNode);
    EXPECT_EQ(QJSLL_GetBack(&list), nullptr);
    EXPECT_EQ(QJSLL_PopFront(&list), nullptr);
    // The list was emptied by a pop from the front. Had the last pointer stayed on the popped
    // r[1], this push would link r[3] behind it and the front would still look empty.
    QJSLL_PushBack(&list, &r[3].listNode);
    EXPECT_EQ(QJSLL_GetFront(&list), &r[3].listNode) << "the last pointer went back to the sentinel";
}

TEST(SinglyLinkedList, SortedInsertForEachAndFind)
{
    QJSLL_t list;
    QJSLL_Init(&list);
    int visits = 0;
    EXPECT_TRUE(QJSLL_ForEachNode(
        &list, [](void* ctx, QJSLL_Node_t*) -> Boolean { return ++*static_cast<int*>(ctx), TRUE; }, &visits));
    EXPECT_EQ(visits, 0);
    SRecord r[5] = {{{}, 2, 0}, {{}, 9, 1}, {{}, 2, 2}, {{}, 0, 3}, {{}, 2, 4}};
    for (auto& rec : r) {
        QJSLL_NodeInit(&rec.listNode);
        QJSLL_SortedInsert(&list, &rec.listNode, compareS, nullptr);
    }
    EXPECT_EQ((arrivals<SRecord>(&list, QJSLL_Begin, QJSLL_End)), (std::vector<int>{3, 0, 2, 4, 1}));
    int key = 9;
    EXPECT_EQ(QJSLL_FindElement(
                  &list,
                  [](QJSLL_Node_t* n, void* k) -> Boolean {
                      return reinterpret_cast<SRecord*>(n)->key == *static_cast<int*>(k);
                  },
                  &key),
              &r[1].listNode);
    EXPECT_EQ(QJSLL_Size(&list), 5u);
}

class SinglyLinkedListLimit : public RuntimeFixture {};

TEST_F(SinglyLinkedListLimit, PushOfAListedNodeWarnsAndFindStopsAtTheSizeLimit)
{
    QJLOG_SetAbortLevel(1);
    QJSLL_t a, b;
    QJSLL_Init(&a);
    QJSLL_Init(&b);
    SRecord r{{}, 0, 0};
    QJSLL_NodeInit(&r.listNode);
    QJSLL_PushBack(&a, &r.listNode);
    // r is the one node of a, yet its pNext is not null, as the last node points at the list's
    // end. That is what the check trips over.
    QJSLL_PushBack(&b, &r.listNode);
    EXPECT_TRUE(logged("(pNode->pNext == NULL)"));
    EXPECT_THAT(log_, ::testing::Not(zorv::test::Logged("Assert failed"))) << "a warning, not an assertion";

    // Sized once, so the records do not move while they are linked. With QJSLL_MAX_LIST_SZ nodes
    // the search gives up before it asks the predicate, which would have accepted the very first
    // node.
    std::vector<SRecord> many(QJSLL_MAX_LIST_SZ);
    QJSLL_t big;
    QJSLL_Init(&big);
    for (auto& rec : many) {
        QJSLL_NodeInit(&rec.listNode);
        QJSLL_PushBack(&big, &rec.listNode);
    }
    int calls = 0;
    EXPECT_EQ(QJSLL_FindElement(
                  &big, [](QJSLL_Node_t*, void* ctx) -> Boolean { return ++*static_cast<int*>(ctx), TRUE; }, &calls),
              nullptr);
    EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace quenta::test
