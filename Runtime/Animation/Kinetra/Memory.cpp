/*
 * Instantiates CloneBlob for the four root types, providing the definitions that the header's
 * extern template declarations tell other translation units to expect.
 */
#include "Runtime/Animation/Kinetra/Memory.h"

namespace kinetra
{
template AvatarMemory* CloneBlob(const AvatarMemory&, memory::Allocator&, size_t&);
template ControllerMemory* CloneBlob(const ControllerMemory&, memory::Allocator&, size_t&);
template StateMachineMemory* CloneBlob(const StateMachineMemory&, memory::Allocator&, size_t&);
template ValueArray* CloneBlob(const ValueArray&, memory::Allocator&, size_t&);
} // namespace kinetra
