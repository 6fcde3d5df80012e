#pragma once
// Which shape pairs the simulation considers and what it reports about them: the four-word filter
// data of a shape, the filter shader the host installs, and the flags it answers.
#include "Platform/PhysX/PxFoundation.h"

namespace physx
{
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    constexpr PxFilterData() = default;
    constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
    bool operator==(const PxFilterData& o) const
    {
        return word0 == o.word0 && word1 == o.word1 && word2 == o.word2 && word3 == o.word3;
    }
    bool isZero() const { return (word0 | word1 | word2 | word3) == 0; }
};

struct PxFilterFlag
{
    enum Enum : PxU16
    {
        eDEFAULT = 0,
        eKILL = 1,     // the pair is dropped until one of its shapes' filter data changes
        eSUPPRESS = 2, // the pair is ignored until the filter runs again
        eCALLBACK = 4,
        eNOTIFY = 12
    };
};
using PxFilterFlags = PxU16;

struct PxPairFlag
{
    enum Enum : PxU16
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_TOUCH_CCD = 32,
        eNOTIFY_THRESHOLD_FORCE_FOUND = 64,
        eNOTIFY_THRESHOLD_FORCE_PERSISTS = 128,
        eNOTIFY_THRESHOLD_FORCE_LOST = 256,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048
    };
};
using PxPairFlags = PxU16;

// Attributes of a filtered object: its actor kind in the low bits and the trigger bit.
struct PxFilterObjectType
{
    enum Enum : PxU32
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1
    };
};
struct PxFilterObjectFlag
{
    enum Enum : PxU32
    {
        eKINEMATIC = 16,
        eTRIGGER = 32
    };
};
using PxFilterObjectAttributes = PxU32;

inline bool PxFilterObjectIsTrigger(PxFilterObjectAttributes attributes)
{
    return (attributes & PxFilterObjectFlag::eTRIGGER) != 0;
}

// Called for every new candidate pair and again when a shape's filter data is written. May run on
// a dispatcher thread during simulate().
using PxSimulationFilterShader = PxFilterFlags (*)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                   PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                   PxPairFlags& pairFlags, const void* constantBlock,
                                                   PxU32 constantBlockSize);
// The shader a scene uses when its descriptor names none: triggers report touch found and lost,
// every other pair is solved.
PxFilterFlags PxDefaultSimulationFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                              PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                              PxPairFlags& pairFlags, const void* constantBlock,
                                              PxU32 constantBlockSize);
} // namespace physx
