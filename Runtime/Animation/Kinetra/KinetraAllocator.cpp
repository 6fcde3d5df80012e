/*
 * Forwards the allocator interface to the labelled heap calls, asking for null when memory runs
 * out and skipping the free of null.
 */
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"

#include "Runtime/Core/Memory/MemoryManager.h"

namespace kinetra
{
namespace memory
{
void* KinetraAllocator::Allocate(size_t size, size_t alignment)
{
    return MallocWithLabel(size, alignment, m_Label, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void KinetraAllocator::Deallocate(void* p)
{
    if (p != nullptr)
        FreeWithLabel(p, m_Label);
}
} // namespace memory
} // namespace kinetra
