/*
 * Instantiates the heap once over the system-heap policy, matching the header's extern template.
 */
#include "Runtime/Core/Allocator/DynamicHeapAllocator.inl"

template class DynamicHeapAllocator<LowLevelAllocator>;
