#pragma once
// Writer-preferring reader/writer lock. One 64-bit state word packs three 21-bit counters
// (active readers in bits 0-20, waiting readers in bits 21-41, writers holding or waiting in
// bits 42-62); every change is a single compare-and-swap of the whole word. Readers arriving
// while a writer holds or waits for the lock queue behind it, so writers are not starved; a
// writer leaving lets every queued reader in at once before the next writer.
#include "Runtime/Core/Threads/PlatformSemaphore.h"

#include <atomic>
#include <cstdint>

class ReadWriteLock
{
  public:
    ReadWriteLock();
    ~ReadWriteLock();
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    class AutoReadLock
    {
      public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(&lock) { m_Lock->ReadLock(); }
        ~AutoReadLock() { m_Lock->ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

      private:
        ReadWriteLock* m_Lock;
    };

    class AutoWriteLock
    {
      public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(&lock) { m_Lock->WriteLock(); }
        ~AutoWriteLock() { m_Lock->WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

      private:
        ReadWriteLock* m_Lock;
    };

  private:
    // Tests read the counters to reach exact interleavings without sleeping.
    friend struct ReadWriteLockInspector;

    std::atomic<uint64_t> m_State;
    PlatformSemaphore m_ReadersSemaphore;
    PlatformSemaphore m_WritersSemaphore;
};
