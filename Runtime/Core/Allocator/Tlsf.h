#pragma once
// Two-level segregated fit allocator over one pool of memory (64-bit form: 8-byte granularity,
// 32 second-level lists, 25 first-level classes). The control structure sits at the start of the
// pool memory.
#include <cstddef>

namespace tlsf
{
using Instance = void*;

// Smallest pool memory accepted by CreateWithPool (control structure, pool overhead, one block).
size_t MinimumPoolSize();
// Null (with a console message) when the memory is too small.
Instance CreateWithPool(void* memory, size_t bytes);
void Destroy(Instance instance);
void* MemAlign(Instance instance, size_t alignment, size_t size);
void Free(Instance instance, void* ptr);
// Grows or shrinks the block in place; null when that is impossible (the block is unchanged).
void* ReallocInPlace(Instance instance, void* ptr, size_t size);
size_t BlockSize(const void* ptr);
// Walks every block of the pool; false when the structure is inconsistent.
bool Check(Instance instance);
typedef void (*Walker)(void* ptr, size_t size, bool used, void* user);
void WalkPool(Instance instance, Walker walker, void* user);
} // namespace tlsf
