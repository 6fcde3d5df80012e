#pragma once
// Scene queries: hit records, the flags a caller sets, the filter callback the host supplies and
// the hit callbacks that receive results (a blocking hit plus a buffer of touches).
#include "Platform/PhysX/PxFiltering.h"
#include "Platform/PhysX/PxMath.h"

namespace physx
{
class PxShape;
class PxRigidActor;

struct PxHitFlag
{
    enum Enum : PxU16
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eASSUME_NO_INITIAL_OVERLAP = 16,
        eMESH_MULTIPLE = 32,
        eMESH_ANY = 64,
        eMESH_BOTH_SIDES = 128,
        ePRECISE_SWEEP = 256,
        eMTD = 512,
        eDEFAULT = ePOSITION | eNORMAL | eDISTANCE
    };
};
using PxHitFlags = PxU16;

struct PxQueryFlag
{
    enum Enum : PxU16
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8,
        eANY_HIT = 16,
        eNO_BLOCK = 32
    };
};
using PxQueryFlags = PxU16;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

struct PxQueryFilterData
{
    // Non-zero words: only shapes whose query filter data shares a bit with them in some word pass.
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    PxQueryFilterData() = default;
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
};

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    PxU32 faceIndex = 0xFFFFFFFFu; // triangle of a triangle mesh (cooked order), else 0xFFFFFFFF
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0; // which of the fields below are valid
    PxVec3 position;
    PxVec3 normal;
    PxReal distance = PX_MAX_F32;
};

struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0, v = 0; // barycentric coordinates on the hit triangle
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
  public:
    virtual ~PxQueryFilterCallback() = default;
    // Before the exact test: none skips the shape; queryFlags may be narrowed for this shape.
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags& queryFlags) = 0;
    // After the exact test. Raycasts and sweeps pass a PxLocationHit (a PxRaycastHit or PxSweepHit).
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
};

// Receives the results of one query. The closest blocking hit goes to `block`; touches closer than
// it fill `touches` in the scene's order (actors as added, then their shapes), not by distance.
// When the touch buffer is full and another touch comes, processTouches gets it (true: continue,
// the buffer starts over; false: the query ends there); at the end of the query it gets what
// remains (which stays in the buffer), then finalizeQuery runs. Without a touch buffer touches are
// dropped. Overlaps keep the first block. eANY_HIT ends the query at the first accepted hit, as the
// block; eNO_BLOCK turns every hit into a touch.
template <typename HitType> struct PxHitCallback
{
    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;

    PxHitCallback(HitType* touchBuffer, PxU32 touchBufferSize) : touches(touchBuffer), maxNbTouches(touchBufferSize) {}
    virtual ~PxHitCallback() = default;
    virtual bool processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }
};

// The single-hit form: keeps no touches unless given a buffer; processTouches stops the query.
template <typename HitType> struct PxHitBuffer : PxHitCallback<HitType>
{
    explicit PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 touchBufferSize = 0)
        : PxHitCallback<HitType>(touchBuffer, touchBufferSize)
    {
    }
    bool processTouches(const HitType*, PxU32) override { return false; }
    PxU32 getNbAnyHits() const { return this->nbTouches + (this->hasBlock ? 1u : 0u); }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 index) const { return this->touches[index]; }
};

template <PxU32 N> struct PxOverlapBufferN : PxHitBuffer<PxOverlapHit>
{
    PxOverlapHit hits[N];
    PxOverlapBufferN() : PxHitBuffer<PxOverlapHit>(hits, N) {}
};

using PxRaycastCallback = PxHitCallback<PxRaycastHit>;
using PxSweepCallback = PxHitCallback<PxSweepHit>;
using PxOverlapCallback = PxHitCallback<PxOverlapHit>;
using PxRaycastBuffer = PxHitBuffer<PxRaycastHit>;
using PxSweepBuffer = PxHitBuffer<PxSweepHit>;
using PxOverlapBuffer = PxHitBuffer<PxOverlapHit>;

// Accepted and unused: the stand-in keeps no query cache.
struct PxQueryCache
{
};
} // namespace physx
