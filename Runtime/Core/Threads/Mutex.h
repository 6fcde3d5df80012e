#pragma once
// Recursive mutex and reader-writer lock over POSIX threads.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock() { pthread_mutex_lock(&m_Mutex); }
    void Unlock() { pthread_mutex_unlock(&m_Mutex); }
    // True when the lock was taken without waiting.
    bool TryLock() { return pthread_mutex_trylock(&m_Mutex) == 0; }
    // Returns once no other thread holds the mutex.
    void WaitForRelease()
    {
        Lock();
        Unlock();
    }

    class AutoLock
    {
    public:
        explicit AutoLock(Mutex& mutex) : m_Mutex(&mutex) { m_Mutex->Lock(); }
        explicit AutoLock(Mutex* mutex) : m_Mutex(mutex) { m_Mutex->Lock(); }
        ~AutoLock() { m_Mutex->Unlock(); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;

    private:
        Mutex* m_Mutex;
    };

private:
    pthread_mutex_t m_Mutex;
};

// Many readers or one writer.
class ReadWriteLock
{
public:
    ReadWriteLock() { pthread_rwlock_init(&m_Lock, nullptr); }
    ~ReadWriteLock() { pthread_rwlock_destroy(&m_Lock); }
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock() { pthread_rwlock_rdlock(&m_Lock); }
    void ReadUnlock() { pthread_rwlock_unlock(&m_Lock); }
    void WriteLock() { pthread_rwlock_wrlock(&m_Lock); }
    void WriteUnlock() { pthread_rwlock_unlock(&m_Lock); }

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
    pthread_rwlock_t m_Lock;
};
