#pragma once
// Copying an object's serialized state to another object, and collecting every object reachable
// through strong references.
#include "Runtime/Serialization/LabelAllocator.h"
#include "Runtime/Serialization/PPtrRemapper.h"

#include <cstdint>
#include <set>

class Object;

using InstanceIDSet = std::set<int32_t, std::less<int32_t>, LabelAllocator<int32_t>>;

void WriteObjectToBuffer(Object& object, LabelVector<uint8_t>& buffer, uint32_t flags);
void ReadObjectFromBuffer(Object& object, const LabelVector<uint8_t>& buffer, uint32_t flags);
// Same class (and, for instance-defined layouts, the same layout) or nothing is copied.
void CopySerializedObject(Object& source, Object& destination);

// Collects references with meta flag 0x40 into the caller's set. The walk keeps its own stack, so
// long reference chains from data cannot overflow the call stack.
class IDCollectorFunctor : public GenerateIDFunctor
{
  public:
    explicit IDCollectorFunctor(InstanceIDSet& ids);
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override;
    // Expands the pending objects until none is left.
    void Run();

  private:
    InstanceIDSet* m_IDs;
    LabelVector<int32_t> m_Pending;
};

void CollectObjectReferences(Object& object, InstanceIDSet& ids);
