/*
 * Checks a read-write lock both by its effects and by the single state word in which it counts
 * active readers, waiting readers and writers. An inspector splits that word into its fields, and
 * tests spin on a field until a thread is known to be queued before taking the next step. Several
 * tests have readers wait for each other inside the lock, so a lock that admitted them one at a
 * time would hang the test instead of failing an expectation. The stress tests count who is inside
 * and compare plain data that only the lock protects.
 */
#include "Runtime/Core/Threads/ReadWriteLock.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// Reads the lock's three counters so the tests can wait for an exact interleaving instead of
// sleeping.
struct ReadWriteLockInspector
{
    // Active readers sit in bits 0 to 20, waiting readers in bits 21 to 41 and writers from bit
    // 42. The accessors below load the word anew on each call, so two calls can see two different
    // states.
    static uint64_t State(const ReadWriteLock& lock) { return lock.m_State.load(); }
    static uint64_t ActiveReaders(const ReadWriteLock& lock) { return State(lock) & kMask; }
    static uint64_t WaitingReaders(const ReadWriteLock& lock) { return (State(lock) >> 21) & kMask; }
    // Counts the writer that holds the lock as well as those waiting, so one holder and one waiter
    // read as 2.
    static uint64_t Writers(const ReadWriteLock& lock) { return (State(lock) >> 42) & kMask; }
    // 21 one-bits, 2097151, the largest value a field can hold.
    static constexpr uint64_t kMask = (uint64_t(1) << 21) - 1;
};

namespace
{
using Inspect = ReadWriteLockInspector;

// There is no time limit: a state that never comes about hangs the test.
template <typename Predicate> void SpinUntil(Predicate done)
{
    while (!done())
        std::this_thread::yield();
}
} // namespace

TEST(ReadWriteLock, ReadersShareAndWritersExclude)
{
    ReadWriteLock lock;
    // Two readers hold the lock at the same time.
    std::atomic<int> inside{0};
    std::atomic<bool> bothInside{false};
    auto reader = [&]
    {
        ReadWriteLock::AutoReadLock read(lock);
        ++inside;
        // Neither reader leaves until both have been inside together. The count in inside is not
        // lowered, so the reader that sees 2 cannot miss it.
        while (!bothInside.load())
        {
            if (inside.load() == 2)
                bothInside = true;
        }
    };
    std::thread a(reader), b(reader);
    a.join();
    b.join();
    EXPECT_TRUE(bothInside.load());

    // Writers see a consistent pair; readers never see it torn.
    long first = 0, second = 0;
    std::atomic<bool> torn{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    ReadWriteLock::AutoWriteLock write(lock);
                    // Two separate increments of plain variables: a reader let in between them
                    // would find first one ahead of second.
                    ++first;
                    ++second;
                }
            });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < 20000; ++i)
                {
                    ReadWriteLock::AutoReadLock read(lock);
                    if (first != second)
                        torn = true;
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(torn.load());
    // Two writers with 20000 rounds each; a lost increment would make the sum smaller.
    EXPECT_EQ(first, 40000);
}

TEST(ReadWriteLock, WritersExcludeReadersAndEachOther)
{
    ReadWriteLock lock;
    std::atomic<int> readers{0};
    std::atomic<int> writers{0};
    std::atomic<bool> violated{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    // Each thread writes in one round out of five, 400 of 2000. Adding t shifts
                    // the writing rounds, so that threads at the same i do not all write together.
                    if ((i + t) % 5 == 0)
                    {
                        lock.WriteLock();
                        // fetch_add returns the count before this writer, so anything but 0 means
                        // another writer is inside.
                        if (writers.fetch_add(1) != 0 || readers.load() != 0)
                            violated = true;
                        // The count drops before the unlock; the other way round, the next holder
                        // could still see this writer and report a false violation.
                        writers.fetch_sub(1);
                        lock.WriteUnlock();
                    }
                    else
                    {
                        lock.ReadLock();
                        readers.fetch_add(1);
                        if (writers.load() != 0)
                            violated = true;
                        readers.fetch_sub(1);
                        lock.ReadUnlock();
                    }
                }
            });
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(violated.load());
}

TEST(ReadWriteLock, StateWordCountsReadersAndWritersInTheirFields)
{
    ReadWriteLock lock;
    lock.ReadLock();
    lock.ReadLock();
    // Two readers in the lowest field give the plain value 2, with the other fields zero.
    EXPECT_EQ(Inspect::State(lock), 2u);
    lock.ReadUnlock();
    lock.ReadUnlock();
    EXPECT_EQ(Inspect::State(lock), 0u);

    lock.WriteLock();
    EXPECT_EQ(Inspect::State(lock), uint64_t(1) << 42);
    std::thread reader([&] { ReadWriteLock::AutoReadLock read(lock); });
    SpinUntil([&] { return Inspect::WaitingReaders(lock) == 1; });
    // One writer and one waiting reader; the reader is not yet counted as active.
    EXPECT_EQ(Inspect::State(lock), (uint64_t(1) << 42) | (uint64_t(1) << 21));
    lock.WriteUnlock();
    reader.join();
    // On release the reader moved from waiting to active and then left, so no field keeps a
    // remainder.
    EXPECT_EQ(Inspect::State(lock), 0u);
}

TEST(ReadWriteLock, WaitingWriterHoldsBackNewReaders)
{
    ReadWriteLock lock;
    std::atomic<int> sequence{0};
    // Plain integers are enough, since each is written by one thread and read after that thread is
    // joined.
    int writerTurn = -1, lateReaderTurn = -1;

    lock.ReadLock();
    std::thread writer(
        [&]
        {
            ReadWriteLock::AutoWriteLock write(lock);
            writerTurn = sequence++;
        });
    // The late reader must start after the writer is queued; earlier, it would simply join the
    // reader that holds the lock.
    SpinUntil([&] { return Inspect::Writers(lock) == 1; });

    // A reader arriving now queues behind the waiting writer although only readers hold the lock.
    std::thread lateReader(
        [&]
        {
            ReadWriteLock::AutoReadLock read(lock);
            lateReaderTurn = sequence++;
        });
    SpinUntil([&] { return Inspect::WaitingReaders(lock) == 1; });
    EXPECT_EQ(sequence.load(), 0);
    EXPECT_EQ(Inspect::ActiveReaders(lock), 1u);

    // The last active reader leaves and the writer enters first, taking turn 0. Its own release
    // then admits the late reader with turn 1.
    lock.ReadUnlock();
    writer.join();
    lateReader.join();
    EXPECT_EQ(writerTurn, 0);
    EXPECT_EQ(lateReaderTurn, 1);
    EXPECT_EQ(Inspect::State(lock), 0u);
}

TEST(ReadWriteLock, LeavingWriterAdmitsEveryWaitingReaderBeforeTheNextWriter)
{
    constexpr int kReaders = 4;
    ReadWriteLock lock;
    std::atomic<int> arrived{0};
    std::atomic<int> finished{0};
    int finishedWhenSecondWriterEntered = -1;

    lock.WriteLock();
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back(
            [&]
            {
                ReadWriteLock::AutoReadLock read(lock);
                // Only returns when all readers hold the lock together.
                ++arrived;
                // Waits while holding the read lock, so it ends only if the leaving writer let in
                // all four readers together.
                SpinUntil([&] { return arrived.load() == kReaders; });
                ++finished;
            });
    SpinUntil([&] { return Inspect::WaitingReaders(lock) == kReaders; });

    std::thread secondWriter(
        [&]
        {
            ReadWriteLock::AutoWriteLock write(lock);
            // Readers raise finished before they release the lock, so a writer that enters after
            // them must read 4.
            finishedWhenSecondWriterEntered = finished.load();
        });
    // Both the holder and the second writer are queued in the count before the lock is released,
    // so the release has to choose between a writer and four readers.
    SpinUntil([&] { return Inspect::Writers(lock) == 2; });
    EXPECT_EQ(arrived.load(), 0);

    lock.WriteUnlock();
    for (std::thread& reader : readers)
        reader.join();
    secondWriter.join();
    EXPECT_EQ(finishedWhenSecondWriterEntered, kReaders);
    EXPECT_EQ(Inspect::State(lock), 0u);
}

TEST(ReadWriteLock, StressManyReadersAndWritersKeepDataConsistent)
{
    constexpr int kReaderThreads = 6;
    constexpr int kWriterThreads = 3;
    constexpr int kIterations = 3000;
    ReadWriteLock lock;
    // Plain fields: only the lock orders them, so a race shows up under the thread sanitizer.
    struct Shared
    {
        uint64_t a = 0, b = 0, c = 0;
    } shared;
    std::atomic<int> readersInside{0};
    std::atomic<int> writersInside{0};
    std::atomic<int> exclusionFaults{0};
    std::atomic<int> tornReads{0};

    std::vector<std::thread> threads;
    for (int t = 0; t < kWriterThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    ReadWriteLock::AutoWriteLock write(lock);
                    if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                        ++exclusionFaults;
                    // While the lock is free, b is twice a and c three times a. The writer breaks
                    // this between its three updates, which a reader inside at that time would
                    // count as a torn read.
                    ++shared.a;
                    shared.b += 2;
                    shared.c += 3;
                    writersInside.fetch_sub(1);
                }
            });
    for (int t = 0; t < kReaderThreads; ++t)
        threads.emplace_back(
            [&]
            {
                for (int i = 0; i < kIterations; ++i)
                {
                    ReadWriteLock::AutoReadLock read(lock);
                    readersInside.fetch_add(1);
                    if (writersInside.load() != 0)
                        ++exclusionFaults;
                    if (shared.b != 2 * shared.a || shared.c != 3 * shared.a)
                        ++tornReads;
                    readersInside.fetch_sub(1);
                }
            });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(exclusionFaults.load(), 0);
    EXPECT_EQ(tornReads.load(), 0);
    // Three writers with 3000 rounds each give a = 9000 and c = 27000.
    EXPECT_EQ(shared.a, uint64_t(kWriterThreads) * kIterations);
    EXPECT_EQ(shared.c, 3 * shared.a);
    EXPECT_EQ(Inspect::State(lock), 0u);
}
