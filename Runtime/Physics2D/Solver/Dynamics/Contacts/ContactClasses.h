/*
 * Declares the family of contact classes, all with the same shape: a constructor that forwards to
 * b2Contact, a static Create and Destroy pair, and an Evaluate override that does the collision
 * work for one pair of shape types. The classes differ only in Evaluate, so callers can hold any
 * of them as a b2Contact.
 */
#pragma once
// The twelve contact classes, one per registry row; shape A has the row's first type. Capsules,
// thick edges and thick chain segments collide as two-vertex rounded polygons of their radius.
#include "Runtime/Physics2D/Solver/Dynamics/Contacts/Contact.h"

// Create and Destroy are static because the first runs before an object exists and the second ends
// its life through a base pointer. A class added here also needs a factory line and an Evaluate
// body in the source file.
#define TARVO_B2_CONTACT_CLASS(Name)                                                                                   \
    class Name : public b2Contact                                                                                      \
    {                                                                                                                  \
      public:                                                                                                          \
        Name(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB)                                 \
            : b2Contact(fixtureA, indexA, fixtureB, indexB)                                                            \
        {                                                                                                              \
        }                                                                                                              \
        static b2Contact* Create(b2Fixture* fixtureA, int32_t indexA, b2Fixture* fixtureB, int32_t indexB,             \
                                 b2BlockAllocator* allocator);                                                         \
        static void Destroy(b2Contact* contact, b2BlockAllocator* allocator);                                          \
        void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override;                  \
    };

// These lines take no semicolon because the macro body already ends with one.
TARVO_B2_CONTACT_CLASS(b2CircleContact)
TARVO_B2_CONTACT_CLASS(b2PolygonAndCircleContact)
TARVO_B2_CONTACT_CLASS(b2PolygonContact)
TARVO_B2_CONTACT_CLASS(b2EdgeAndCircleContact)
TARVO_B2_CONTACT_CLASS(b2EdgeAndPolygonContact)
TARVO_B2_CONTACT_CLASS(b2ChainAndCircleContact)
TARVO_B2_CONTACT_CLASS(b2ChainAndPolygonContact)
TARVO_B2_CONTACT_CLASS(b2CapsuleContact)
TARVO_B2_CONTACT_CLASS(b2CapsuleAndCircleContact)
TARVO_B2_CONTACT_CLASS(b2PolygonAndCapsuleContact)
TARVO_B2_CONTACT_CLASS(b2EdgeAndCapsuleContact)
TARVO_B2_CONTACT_CLASS(b2ChainAndCapsuleContact)

#undef TARVO_B2_CONTACT_CLASS
