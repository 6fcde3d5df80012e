#pragma once
// Static fields of managed classes live in blocks the collector scans but never frees:
//   struct Statics { ... };  static Statics& S() { static Statics& s = qv::CreateStatics<Statics>(&s_Type, &Init);
//   return s; }
// A function-local static initialises once; when Init throws, the block is released and the next
// use tries again.
#include "Platform/Qorvex/Heap.h"

#include <new>

namespace qv
{
void RegisterStaticsBlock(const TypeInfo* type, void* block, size_t size);
void ForEachStaticsBlock(void (*fn)(const TypeInfo* type, void* block, size_t size, void* user), void* user);

template <class S> S& CreateStatics(const TypeInfo* type, void (*init)(S&))
{
    static_assert(std::is_trivially_destructible_v<S>);
    void* mem = Heap::AllocRoot(sizeof(S));
    S* s = ::new (mem) S();
    try
    {
        if (init != nullptr)
            init(*s);
    }
    catch (...)
    {
        Heap::FreeRoot(mem);
        throw;
    }
    RegisterStaticsBlock(type, s, sizeof(S));
    return *s;
}
} // namespace qv
