/*
 * Creates and destroys joints from a type tag and prints the text common to their dumps. Create
 * switches on the definition's type and builds the matching class in block-allocator memory, while
 * Destroy uses the joint's stored type to recover the byte count to hand back. Both switches
 * expand the same TARVO_B2_JOINT_TYPES list, so a row added there reaches both.
 */
#include "Runtime/Physics2D/Solver/Dynamics/Joints/Joint.h"

#include "Runtime/Physics2D/Solver/Common/BlockAllocator.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/Joints/JointTypes.h"

#include <new>

b2Joint::b2Joint(const b2JointDef* def)
{
    m_type = def->type;
    m_prev = nullptr;
    m_next = nullptr;
    m_bodyA = def->bodyA;
    m_bodyB = def->bodyB;
    m_index = 0;
    m_collideConnected = def->collideConnected;
    m_islandFlag = false;
    m_userData = def->userData;
}

namespace
{
// The downcast is unchecked: def->type must match the struct really passed, or JointT reads fields
// that are not there.
template <typename JointT, typename DefT> b2Joint* Construct(const b2JointDef* def, b2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(static_cast<int32_t>(sizeof(JointT)));
    return new (memory) JointT(static_cast<const DefT*>(def));
}

// Has to give the same size that Construct requested, because the allocator is told the size again
// on Free.
int32_t SizeOf(b2JointType type)
{
    switch (type)
    {
#define TARVO_B2_JOINT_SIZE(enumName, className, defName)                                                              \
    case enumName:                                                                                                     \
        return static_cast<int32_t>(sizeof(className));
        TARVO_B2_JOINT_TYPES(TARVO_B2_JOINT_SIZE)
#undef TARVO_B2_JOINT_SIZE
    default:
        return 0;
    }
}
} // namespace

b2Joint* b2Joint::Create(const b2JointDef* def, b2BlockAllocator* allocator)
{
    switch (def->type)
    {
#define TARVO_B2_JOINT_CREATE(enumName, className, defName)                                                            \
    case enumName:                                                                                                     \
        return Construct<className, defName>(def, allocator);
        TARVO_B2_JOINT_TYPES(TARVO_B2_JOINT_CREATE)
#undef TARVO_B2_JOINT_CREATE
    default:
        // e_unknownJoint, the definition's default type, ends here with nothing allocated.
        return nullptr;
    }
}

void b2Joint::Destroy(b2Joint* joint, b2BlockAllocator* allocator)
{
    // The type is read before the destructor ends the object's lifetime.
    int32_t size = SizeOf(joint->m_type);
    joint->~b2Joint();
    allocator->Free(joint, size);
}

void b2Joint::DumpHead(const char* declaration) const
{
    b2Log("%s", declaration);
    b2Log("  jd.bodyA = bodies[%d];\n", m_bodyA->m_islandIndex);
    b2Log("  jd.bodyB = bodies[%d];\n", m_bodyB->m_islandIndex);
    b2Log("  jd.collideConnected = bool(%d);\n", m_collideConnected ? 1 : 0);
}

void b2Joint::DumpCreate() const
{
    b2Log("  joints[%d] = m_world->CreateJoint(&jd);\n", m_index);
}
