#pragma once
// The allocation interface of the runtime's constant data. Only the interface lives here; the
// Animator's general allocator completes it.
#include <cstddef>

namespace kinetra
{
namespace memory
{
class Allocator
{
  public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* p) = 0;

  protected:
    ~Allocator() = default;
};
} // namespace memory
} // namespace kinetra
