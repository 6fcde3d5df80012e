#pragma once
// The generic binding set of a list of clips: the union of the clips' generic bindings classified
// into transform channels, float values and object references, one slot each, with per-clip maps
// from slots to the clip's curve offsets. The Animator's runtime evaluates clips through it.
// Everything is built in the memory of the allocator given and released through it; the set refers
// to the clips and their reference mappings without owning them. Main thread (script bindings
// resolve their scripts).
#include "Runtime/Animation/AnimationCurveRecords.h"
#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Animation/Kinetra/ClipSample.h"
#include "Runtime/Animation/Kinetra/KinetraAllocator.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Objects/PPtr.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;

namespace kinetra
{
namespace memory
{
// Bump allocation inside one caller-provided buffer; a request past its end answers null and
// leaves the cursor where it was. Nothing is freed singly.
class InPlaceAllocator final : public Allocator
{
  public:
    InPlaceAllocator(void* buffer, size_t size)
        : m_Cursor(static_cast<uint8_t*>(buffer)), m_Start(m_Cursor), m_Size(size)
    {
    }
    void* Allocate(size_t size, size_t alignment) override;
    void Deallocate(void*) override {}

  private:
    uint8_t* m_Cursor;
    uint8_t* m_Start;
    size_t m_Size;
};
} // namespace memory
} // namespace kinetra

// What a distinct binding evaluates as.
enum GenericBindingKind : int32_t
{
    kGenericFloat = 1,
    kGenericReference = 3,
    kGenericPosition = 6,
    kGenericRotation = 7, // a quaternion or Euler angles
    kGenericScale = 8,
    kGenericNotEvaluated = 10,
};

constexpr uint16_t kNoCurveOffset = 0xFFFF;

// One clip's slots: the offset of the clip's first curve feeding each slot of a kind, 0xFFFF when
// the clip does not animate it. A rotation slot is fed by a quaternion or by Euler angles (with
// their rotation order).
struct ClipSlotMap
{
    AnimationClip* clip = nullptr;
    int32_t curveCount = 0; // curves to evaluate: the animated ones and those the muscle table uses
    uint16_t* positions = nullptr;
    uint16_t* rotations = nullptr;
    uint16_t* eulers = nullptr;
    uint16_t* eulerOrders = nullptr;
    uint16_t* scales = nullptr;
    uint16_t* floats = nullptr;
    uint16_t* references = nullptr;
    const dynamic_array<PPtr<Object>>* pptrCurveMapping = nullptr;
};

struct ClipSet
{
    uint32_t clipCount = 0;
    ClipSlotMap* maps = nullptr; // one per input clip, in input order
    kinetra::ValueArrayConstant* values = nullptr;
    int32_t gravityWeightIndex = -1;
    int32_t runtimeMode = 0; // the runtime's; the construction sets 4
    bool rootMotion = false;
};

struct TransformBindingKey
{
    uint32_t path = 0;
    uint32_t attribute = 0; // 1 position, 2 rotation, 3 scale, 4 Euler
};

struct ClipCurveBindings
{
    uint64_t floatCount = 0;
    GenericBinding* floatBindings = nullptr;
    uint64_t referenceCount = 0;
    GenericBinding* referenceBindings = nullptr;
    int64_t animatedTransformCount = 0; // the leading transform bindings that vary
    uint64_t transformCount = 0;
    TransformBindingKey* transformBindings = nullptr;
    uint64_t constantValueCount = 0;
    float* constantValues = nullptr; // the constant transform bindings' values, in their order
    ClipSet* clipSet = nullptr;
};

// Null when an allocation fails (what was taken is given back). A clip takes part
// when it is present and has a muscle clip; the others keep an empty map.
ClipCurveBindings* BuildClipCurveBindings(AnimationClip* const* clips, size_t count,
                                          kinetra::memory::Allocator& allocator);
// The same for references; one that does not resolve is a missing clip.
ClipCurveBindings* BuildClipCurveBindingsFromReferences(const PPtr<AnimationClip>* clips, size_t count,
                                                        kinetra::memory::Allocator& allocator);
// Gives back what the build took, for allocators that free singly.
void DestroyClipCurveBindings(ClipCurveBindings* bindings, kinetra::memory::Allocator& allocator);

// The Animator's clip binding table: `clipCount` empty entries (alignment 8), no value constant,
// gravity index -1, no root motion, integer-table stride 4. Null when memory runs out.
ClipSet* CreateClipBindingTable(uint32_t clipCount, kinetra::memory::Allocator& allocator);
// Every entry's slot maps, the entries, the value constant, then the table (null allowed).
void DestroyClipBindingTable(ClipSet* set, kinetra::memory::Allocator& allocator);
// The slot maps of one entry as clip sampling reads them (integer curves index its reference table).
kinetra::ClipValueBinding GetClipValueBinding(const ClipSlotMap& map);
