#pragma once
// The allocator every runtime record is made and freed through. Callers pass it to each create
// and destroy operation; nothing keeps it. The engine's implementation routes to the labelled
// allocation under the label it was constructed with.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>

namespace kinetra
{
namespace memory
{
class Allocator
{
  public:
    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null is accepted and does nothing.
    virtual void Deallocate(void* p) = 0;

  protected:
    ~Allocator() = default;
};

// A small value object: owners embed one per purpose and make temporary ones on the stack. Safe on
// job threads as far as the labelled allocation is; it keeps nothing but its label. A request the
// engine cannot serve answers null (no out-of-memory report): callers refuse what they build.
class KinetraAllocator final : public Allocator
{
  public:
    explicit KinetraAllocator(MemLabel label) : m_Label(label) {}
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void* p) override;
    MemLabel GetLabel() const { return m_Label; }

  private:
    MemLabel m_Label;
};
} // namespace memory
} // namespace kinetra
