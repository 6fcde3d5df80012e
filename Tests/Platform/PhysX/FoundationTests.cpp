// Foundation and physics creation: versions, one live object each, error levels, allocation routing.
#include "Platform/PhysX/PxMeshes.h"
#include "Tests/Platform/PhysX/KitTestSupport.h"

#include <gtest/gtest.h>

using namespace physx;
using kittest::CountingAllocator;
using kittest::RecordingErrorCallback;

TEST(PhysXFoundation, CreationChecksVersionAndKeepsOneLiveFoundation)
{
    // Foundation keeps a reference to this very object, as the address check below shows, so the
    // allocator must outlive it.
    CountingAllocator allocator;
    RecordingErrorCallback errors;
    // A refused version gives null, makes one report through the callback passed in, and leaves no
    // global foundation behind.
    EXPECT_EQ(PxCreateFoundation(0x03040000, allocator, errors), nullptr);
    EXPECT_EQ(errors.Count(), 1u);
    EXPECT_EQ(PxGetFoundation(), nullptr);

    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxGetFoundation(), foundation);
    EXPECT_EQ(&foundation->getAllocatorCallback(), &allocator);
    // A second creation while one lives is refused too, even with the right version. Count() runs
    // on through the test, so the total is 1 + 1 = 2.
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    EXPECT_EQ(errors.Count(), 2u);

    foundation->release();
    EXPECT_EQ(PxGetFoundation(), nullptr);
    EXPECT_EQ(allocator.Live(), 0);

    // Release must clear the global state fully, or this creation would be refused like the one
    // above.
    foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    foundation->release();
}

TEST(PhysXFoundation, ErrorLevelMaskFiltersReportsAndMessagesAreFormatted)
{
    CountingAllocator allocator;
    RecordingErrorCallback errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(foundation->getErrorLevel(), 0xFFFFFFFFu);

    // The level is a bit mask of the codes let through, so the two warnings below never reach the
    // callback.
    foundation->setErrorLevel(PxErrorCode::eINVALID_PARAMETER | PxErrorCode::eINTERNAL_ERROR);
    foundation->report(PxErrorCode::eDEBUG_WARNING, __FILE__, __LINE__, "dropped");
    foundation->report(PxErrorCode::ePERF_WARNING, __FILE__, __LINE__, "dropped");
    foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__, "value %d of %s", 7, "seven");
    // Zero masks everything, even eINTERNAL_ERROR, which the previous mask let through. Of the
    // four reports only the formatted one arrives.
    foundation->setErrorLevel(0);
    foundation->report(PxErrorCode::eINTERNAL_ERROR, __FILE__, __LINE__, "dropped");

    const auto reports = errors.Take();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].code, PxErrorCode::eINVALID_PARAMETER);
    EXPECT_EQ(reports[0].message, "value 7 of seven");
    foundation->release();
}

TEST(PhysXFoundation, BlocksGoBackToTheAllocatorThatMadeThem)
{
    // Made without a foundation: the plain heap, also when freed while a foundation lives.
    void* early = PxAllocate(40, "early");
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(early) % 16, 0u);

    CountingAllocator allocator;
    RecordingErrorCallback errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    // The foundation may hold blocks of its own, so the counts below are relative to this one.
    const int base = allocator.Live();
    void* block = PxAllocate(100, "block");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(allocator.Live(), base + 1);
    // The block came from the plain heap, so freeing it must leave the count at base + 1. Routing
    // by the current foundation instead would hand the callback a block it never made.
    PxDeallocate(early);
    EXPECT_EQ(allocator.Live(), base + 1);
    PxDeallocate(block);
    EXPECT_EQ(allocator.Live(), base);
    PxDeallocate(nullptr);
    // Adding more than 4 bytes of header or padding to this size wraps size_t round to a small
    // number, so the request must fail rather than return a tiny block.
    EXPECT_EQ(PxAllocate(SIZE_MAX - 4, "huge"), nullptr);
    foundation->release();
    EXPECT_EQ(allocator.Live(), 0);
}

TEST(PhysXFoundation, PhysicsCreationChecksVersionScaleAndKeepsOneLivePhysics)
{
    CountingAllocator allocator;
    RecordingErrorCallback errors;
    PxFoundation* foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(foundation, nullptr);
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION + 1, *foundation, PxTolerancesScale()), nullptr);
    PxTolerancesScale bad;
    bad.length = 0;
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, bad), nullptr);
    // One report for the version and one for the zero length. Take() also empties the list, so
    // each later check counts only what came after the last.
    EXPECT_EQ(errors.Take().size(), 2u);

    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(&physics->getFoundation(), foundation);
    EXPECT_EQ(PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale()), nullptr);
    EXPECT_EQ(errors.Take().size(), 1u);

    EXPECT_TRUE(PxInitExtensions(*physics));
    PxRegisterHeightFields(*physics);
    // A default descriptor is rejected with null and one report, even with height fields
    // registered.
    EXPECT_EQ(physics->createHeightField(PxHeightFieldDesc()), nullptr);
    EXPECT_EQ(errors.Take().size(), 1u);
    PxCloseExtensions();

    physics->release();
    physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
    ASSERT_NE(physics, nullptr);
    // The physics object still uses the foundation: releasing it now would leave it dangling.
    foundation->release();
    // The refused release reports once and leaves the same foundation in place, so the pointer
    // stays valid for the second release, after physics has gone.
    EXPECT_EQ(PxGetFoundation(), foundation);
    EXPECT_EQ(errors.Take().size(), 1u);
    physics->release();
    foundation->release();
    EXPECT_EQ(PxGetFoundation(), nullptr);
    EXPECT_EQ(allocator.Live(), 0);
}
