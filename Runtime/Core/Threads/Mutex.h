#pragma once
// Recursive mutex over POSIX threads (the reader/writer lock is in ReadWriteLock.h).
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
