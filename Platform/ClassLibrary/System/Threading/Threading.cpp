/*
 * Runs a function on a thread that is attached to the runtime while the body executes, and
 * provides an event that lets one waiter through per signal. Start raises the alive flag and
 * launches Run, which attaches, calls the body, reports an escaping managed exception, clears the
 * flag and detaches. The event's flag is read and changed under its mutex.
 */
#include "Platform/ClassLibrary/System/Threading/Threading.h"

#include "Platform/ClassLibrary/System/AppDomain.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Heap.h"

#include <chrono>

namespace System::Threading
{
Thread::~Thread()
{
    if (!m_Thread.joinable())
        return;
    if (m_Background)
        m_Thread.detach();
    else
        m_Thread.join();
}

void Thread::Start()
{
    // Set before the thread exists; set later, it could overwrite the false that a short body has
    // already stored.
    m_Alive.store(true, std::memory_order_release);
    m_Thread = std::thread(&Thread::Run, this);
}

void Thread::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void Thread::Run(Thread* self)
{
    qv::AttachCurrentThread();
    try
    {
        self->m_Body(self->m_User);
    }
    catch (System::Exception* e)
    {
        System::AppDomain::ReportUnhandledException(qv::Ref<System::Object>(e));
    }
    self->m_Alive.store(false, std::memory_order_release);
    qv::DetachCurrentThread();
}

void Thread::Sleep(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds < 0 ? 0 : milliseconds));
}

void AutoResetEvent::Set()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Signalled = true;
    }
    m_Wake.notify_one();
}

void AutoResetEvent::Reset()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Signalled = false;
}

void AutoResetEvent::WaitOne()
{
    std::unique_lock<std::mutex> lock(m_Lock);
    // The predicate absorbs spurious wake-ups and lets a Set made before the wait count.
    m_Wake.wait(lock, [this] { return m_Signalled; });
    m_Signalled = false;
}

bool AutoResetEvent::WaitOne(int32_t milliseconds)
{
    std::unique_lock<std::mutex> lock(m_Lock);
    if (!m_Wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_Signalled; }))
        return false;
    m_Signalled = false;
    return true;
}
} // namespace System::Threading
