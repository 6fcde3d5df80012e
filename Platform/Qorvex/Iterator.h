#pragma once
// IEnumerator, IDisposable and C# iterator methods as C++20 coroutines whose frames live on the
// collector's heap:
//   qv::Ref<System::Collections::IEnumerator> Count(int n) { for (int i = 0; i < n; ++i) co_yield i; }
// The body starts at the first MoveNext; Reset throws NotSupportedException; Dispose ends it.
// Rules: parameters by value; locals trivially destructible or managed; no co_yield inside
// complex expressions.
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"

#include <coroutine>

namespace System
{
class IDisposable
{
    QV_INTERFACE(IDisposable)
  public:
    virtual void Dispose() = 0;

  protected:
    ~IDisposable() = default;
};
} // namespace System

namespace System::Collections
{
class IEnumerator
{
    QV_INTERFACE(IEnumerator)
  public:
    virtual bool MoveNext() = 0;
    virtual qv::Ref<Object> get_Current() = 0;
    virtual void Reset() = 0;

  protected:
    ~IEnumerator() = default;
};
} // namespace System::Collections

namespace qv
{
struct IteratorPromise;

class IteratorEnumerator final : public System::Object,
                                 public System::Collections::IEnumerator,
                                 public System::IDisposable
{
    QV_CLASS(IteratorEnumerator, System::Object)
  public:
    bool MoveNext() override;
    qv::Ref<System::Object> get_Current() override;
    void Reset() override;
    void Dispose() override;
    // 0 not started, 1 suspended at a yield, -1 finished.
    int32_t State() const { return m_State; }

  private:
    friend struct IteratorPromise;
    void* m_Frame; // coroutine frame (collector's heap)
    int32_t m_State;
};

struct IteratorPromise
{
    static void* operator new(size_t n) { return Heap::Alloc(n, true); }
    static void operator delete(void*, size_t) {} // the collector frees the frame

    qv::Ref<IteratorEnumerator> self = nullptr;
    qv::Ref<System::Object> current = nullptr;
    qv::Ref<System::Exception> failed = nullptr;

    Ref<System::Collections::IEnumerator> get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    std::suspend_always yield_value(std::nullptr_t) noexcept
    {
        current = nullptr;
        return {};
    }
    template <class T> std::suspend_always yield_value(Ref<T> v) noexcept
    {
        current = ToObjectPtr(v.get());
        return {};
    }
    template <class T>
    requires std::is_class_v<T> std::suspend_always yield_value(T* v)
    noexcept
    {
        current = ToObjectPtr(v);
        return {};
    }
    template <class T>
    requires std::is_arithmetic_v<T> std::suspend_always yield_value(T v)
    {
        current = BoxOf<T>(v);
        return {};
    }
    void return_void() noexcept {}
    void unhandled_exception();

    template <class T> static qv::Ref<System::Object> ToObjectPtr(T* p)
    {
        if constexpr (std::is_base_of_v<System::Object, T>)
            return p;
        else
            return p == nullptr ? nullptr : dynamic_cast<System::Object*>(p);
    }
};
} // namespace qv

template <class... Args> struct std::coroutine_traits<qv::Ref<System::Collections::IEnumerator>, Args...>
{
    using promise_type = qv::IteratorPromise;
};
