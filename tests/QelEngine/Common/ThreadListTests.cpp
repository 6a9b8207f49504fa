/*
 * Checks the hash table that finds a Thread by its id: the bucket function, adding, finding,
 * walking and deleting, and the panics on misuse. The list is one instance for the whole process,
 * so the ordinary test compares counts with a starting value and takes out what it put in. The
 * panics run in death-test child processes, whose entries never reach the parent's list.
 */
#include "QelEngine/Common/Log.h"
#include "QelEngine/Common/ThreadList.h"
#include "QelEngine/Platforms/Win32/Win32Thread.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using Qel::Detail::ThreadList;

namespace {
struct Idle : Qel::Win32::Thread {
    int Run() override { return 0; }
};
} // namespace

TEST(ThreadList, BucketHash)
{
    struct Case {
        Qel::ThreadId id;
        int bucket;
    };
    // h = ((id >> 2) ^ (id >> 12)) & 0x3FF, bucket = (h & 0x1F) ^ (h >> 5)
    const Case cases[] = {{0, 0}, {4, 1}, {0x80, 1}, {0x84, 0}, {0x1000, 1}, {0x7C, 31}, {0xFFC, 0}, {0x1234, 8}};
    // Traced for 0x1234: 0x48D ^ 0x1 = 0x48C, masked to 0x08C, then 0x0C ^ 0x04 = 8.
    for (const Case& c : cases)
        EXPECT_EQ(ThreadList::BucketOf(c.id), c.bucket) << c.id;
}

TEST(ThreadList, AddFindIterateDelete)
{
    ThreadList& list = ThreadList::Instance();
    // Asking for the current thread first makes sure its own entry is listed before the count is
    // taken. The walk below expects it exactly once.
    Qel::Thread::GetCurrent();
    const int before = list.GetCount();
    Idle a, b;
    // Ids that share a bucket, far from real thread ids.
    Qel::ThreadId ids[] = {0x7FF00004, 0x7FF00008, 0x7FF01000};
    // The search ends at 0x7FF00080. All three ids then fall in bucket 25, so the lookups must
    // tell entries of one bucket apart.
    while (ThreadList::BucketOf(ids[1]) != ThreadList::BucketOf(ids[0]))
        ++ids[1];
    list.AddToList(ids[0], &a);
    list.AddToList(ids[1], &b);
    // The same thread under a second id is accepted: entries are unique by id, not by thread.
    list.AddToList(ids[2], &a);
    EXPECT_EQ(list.GetCount(), before + 3);
    EXPECT_EQ(list.Find(ids[1]), &b);
    // The hash drops the two lowest bits, so this id lands in the bucket of ids[0]. Only a
    // comparison of the whole id tells them apart.
    EXPECT_EQ(list.Find(0x7FF00005), nullptr);

    std::multiset<Qel::Thread*> seen;
    list.ForEach([&](Qel::Thread* t) { seen.insert(t); });
    EXPECT_EQ(seen.count(&a), 2u);
    EXPECT_EQ(seen.count(&b), 1u);
    EXPECT_EQ(seen.count(Qel::Thread::GetCurrent()), 1u);

    list.DeleteFromList(ids[0]); // the bucket head, with a follower
    EXPECT_EQ(list.Find(ids[0]), nullptr);
    EXPECT_EQ(list.Find(ids[1]), &b);
    list.DeleteFromList(ids[1]);
    list.DeleteFromList(ids[2]);
    EXPECT_EQ(list.GetCount(), before);
}

TEST(ThreadListDeathTest, Misuse)
{
    Idle t;
    EXPECT_EXIT(
        {
            ThreadList::Instance().AddToList(0x7FF00010, &t);
            ThreadList::Instance().AddToList(0x7FF00010, &t);
        },
        testing::ExitedWithCode(1), "line [0-9]+:\n  Qel::Detail::ThreadList.AddToList\\(\\): threadId is duplicated\n$");
    // The id added above went into the child's list only, so here it is unknown.
    EXPECT_EXIT(ThreadList::Instance().DeleteFromList(0x7FF00010), testing::ExitedWithCode(1),
                "line [0-9]+:\n  Qel::Detail::ThreadList.DeleteFromList\\(\\): threadId not found\n$");
}

TEST(ThreadListDeathTest, The65thThreadPanics)
{
    EXPECT_EXIT(
        {
            std::vector<Idle*> threads; // left alive: the process ends in the panic
            while (ThreadList::Instance().GetCount() < ThreadList::MaxThreads) {
                // The loop goes by the list's own count, so threads already listed take up part of
                // the 64 places.
                threads.push_back(new Idle);
                threads.back()->Create(0, true);
            }
            Qel::Trace("64 listed\n");
            (new Idle)->Create(0, true);
        },
        testing::ExitedWithCode(1),
        "64 listed\nPanic error in file \"[^\"]*ThreadList.cpp\", line [0-9]+:\n  "
        "Qel::Detail::ThreadList.AddToList\\(\\): too many threads in list\n$");
}
