// Physics2DSettings: its stored layout under every transfer kind, the older field names, the
// consistency check (ranges, non-finite values, the matrix length), the tuning block and gravity.
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Physics2D/Physics2DTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// An earlier file: two of the older names, no layer matrix.
struct OldSettingsLayout
{
    // The values differ from the current defaults, so a field that was not carried over is noticed
    // after the load.
    Vector2f gravity{0.0f, -3.0f};
    int32_t velocityIterations = 5;
    bool raycastsHitTriggers = false;
    float minPenetration = 0.05f;
    static const char* GetTypeString() { return "Physics2DSettings"; }
    template <typename TF> void Transfer(TF& t)
    {
        // One version below the current layout, which is version 3.
        t.SetVersion(2);
        t.Transfer(gravity, "m_Gravity");
        t.Transfer(velocityIterations, "m_VelocityIterations");
        t.Transfer(raycastsHitTriggers, "m_RaycastsHitTriggers");
        // The bool takes a single byte, so padding is needed before the float that follows.
        t.Align();
        t.Transfer(minPenetration, "m_MinPenetrationForPenalty");
    }
};

// Uses values other than the defaults, because a field that failed to load would keep its default
// and go unnoticed. The matrix must already have its words, since one of them is set by index.
void FillNonDefault(Physics2DSettings& s)
{
    s.m_Gravity = Vector2f(1.5f, -4.0f);
    s.m_VelocityIterations = 11;
    s.m_PositionIterations = 7;
    s.m_VelocityThreshold = 2.0f;
    s.m_MaxLinearCorrection = 0.3f;
    s.m_MaxAngularCorrection = 9.0f;
    s.m_MaxTranslationSpeed = 50.0f;
    s.m_MaxRotationSpeed = 180.0f;
    s.m_DefaultContactOffset = 0.02f;
    s.m_BaumgarteScale = 0.25f;
    s.m_BaumgarteTimeOfImpactScale = 0.5f;
    s.m_TimeToSleep = 1.5f;
    s.m_LinearSleepTolerance = 0.02f;
    s.m_AngularSleepTolerance = 3.0f;
    s.m_QueriesHitTriggers = false;
    s.m_QueriesStartInColliders = false;
    s.m_ChangeStopsCallbacks = true;
    s.m_CallbacksOnDisable = false;
    s.m_LayerCollisionMatrix[3] = 0x12345678u;
}
} // namespace

using Physics2DSettingsTest = Physics2DTest;

TEST_F(Physics2DSettingsTest, LayoutRoundTripsUnderEveryTransferKind)
{
    FillNonDefault(*settings);
    // The total is 208 bytes. The second 4 in the sum below is the length stored ahead of the
    // matrix, whose 32 words take 128 bytes.
    const Bytes2D bytes = WriteStream2D(*settings);
    // 2 gravity + 2 PPtr (4 + 8) + 2 ints + 11 floats + 4 bools, then the 32-word matrix.
    EXPECT_EQ(bytes.size(), 8u + 12u + 8u + 44u + 4u + 4u + 128u);

    const TypeTree tree = TreeOf2D(*settings);
    const char* type = nullptr;
    EXPECT_EQ(FieldMetaFlags2D(tree, "m_Gravity", &type) & 0x200000u, 0x200000u);
    EXPECT_STREQ(type, "Vector2f");
    EXPECT_EQ(FieldMetaFlags2D(tree, "m_LayerCollisionMatrix", &type) & 0x1u, 0x1u);
    EXPECT_STREQ(type, "vector");
    EXPECT_EQ(TypeTreeIterator(&tree, 0)->m_Version, 3);

    // The remap visits the default material only.
    settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>(Produce<PhysicsMaterial2D>()->GetInstanceID());
    EXPECT_EQ(RemappedIDs2D(*settings), std::vector<int32_t>{settings->m_DefaultMaterial.GetInstanceID()});
    // Goes back to the empty reference that `bytes` was written with, because the byte-swapped
    // copy below is made from the settings and those bytes together.
    settings->m_DefaultMaterial = PPtr<PhysicsMaterial2D>();

    for (int kind = 0; kind < 3; ++kind)
    {
        auto* copy = Produce<Physics2DSettings>();
        // Kind 0 reads the plain stream, kind 1 a copy in the opposite byte order, and kind 2
        // matches the fields through the stored type tree.
        const bool ok = kind == 0   ? ReadStream2D(bytes, *copy)
                        : kind == 1 ? ReadSwapped2D(BigEndianCopy2D(*settings, bytes), *copy)
                                    : ReadTolerant2D(bytes, tree, *copy);
        ASSERT_TRUE(ok) << kind;
        // Writing the copy again and comparing bytes checks each stored field at once, without a
        // list of fields to keep up to date.
        EXPECT_EQ(WriteStream2D(*copy), bytes) << kind;
    }
}

TEST_F(Physics2DSettingsTest, OlderNamesLoadIntoTheCurrentFieldsAndMissingFieldsKeepTheirDefaults)
{
    OldSettingsLayout old;
    TypeTree stored;
    const Bytes2D bytes = WriteLayout2D(old, stored);
    auto* loaded = Produce<Physics2DSettings>();
    // Only the tolerant read can do this: it matches fields by the names in the stored tree, so
    // the older layout need not have the current order.
    ASSERT_TRUE(ReadTolerant2D(bytes, stored, *loaded));
    EXPECT_FALSE(loaded->m_QueriesHitTriggers);
    // The value was stored as m_MinPenetrationForPenalty, an older name of this field.
    EXPECT_FLOAT_EQ(loaded->m_DefaultContactOffset, 0.05f);
    EXPECT_EQ(loaded->m_VelocityIterations, 5);
    EXPECT_FLOAT_EQ(loaded->m_Gravity.y, -3.0f);
    // The old layout has no such field, so the default of 3 remains. The same holds for the
    // matrix, which keeps its 32 words with each bit set.
    EXPECT_EQ(loaded->m_PositionIterations, 3);
    ASSERT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u);
    for (uint32_t word : loaded->m_LayerCollisionMatrix)
        EXPECT_EQ(word, 0xFFFFFFFFu);
}

TEST_F(Physics2DSettingsTest, ConsistencyClampsRangesAndReplacesNonFiniteValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row names a field through a member pointer, with the stored value, the corrected value
    // and whether a message is due. A finite value outside the range moves silently to the nearer
    // limit. A non-finite one is replaced by the default with a message: -inf in m_TimeToSleep
    // gives 0.5 and not the lower limit.
    struct Row
    {
        float Physics2DSettings::*field;
        float stored, expected;
        bool warns;
    } rows[] = {
        {&Physics2DSettings::m_DefaultContactOffset, 5.0f, 1.0f, false},
        {&Physics2DSettings::m_DefaultContactOffset, 0.0f, 0.0001f, false},
        {&Physics2DSettings::m_DefaultContactOffset, nan, 0.01f, true},
        {&Physics2DSettings::m_VelocityThreshold, -1.0f, 0.0001f, false},
        {&Physics2DSettings::m_MaxRotationSpeed, 5e7f, 1000000.0f, false},
        {&Physics2DSettings::m_MaxRotationSpeed, inf, 360.0f, true},
        {&Physics2DSettings::m_TimeToSleep, -inf, 0.5f, true},
        {&Physics2DSettings::m_AngularSleepTolerance, nan, 2.0f, true},
    };
    for (const Row& row : rows)
    {
        // Starts each row from the defaults, so a message can come only from the field under test.
        settings->ResetDefaults();
        settings->*row.field = row.stored;
        ConsoleCapture console;
        settings->CheckConsistency();
        EXPECT_FLOAT_EQ(settings->*row.field, row.expected) << row.stored;
        EXPECT_EQ(console.Contains("not a finite number"), row.warns) << row.stored;
    }
    for (int32_t stored : {0, -5, 1000, 2147483647})
    {
        settings->m_VelocityIterations = settings->m_PositionIterations = stored;
        ConsoleCapture console;
        settings->CheckConsistency();
        // Both 0 and -5 rise to 1, while 1000 and the largest int end at 1000.
        const int32_t expected = stored < 1 ? 1 : 1000;
        EXPECT_EQ(settings->m_VelocityIterations, expected) << stored;
        EXPECT_EQ(settings->m_PositionIterations, expected) << stored;
        // Both iteration fields hold the same value and each reports for itself, hence two
        // messages. The value 1000 is allowed and gives none, and raising a low value is silent.
        EXPECT_EQ(console.Count("is capped at 1000"), stored > 1000 ? 2u : 0u) << stored;
    }
    // Gravity has no range, but a NaN or an infinity goes back to (0, -9.81).
    settings->m_Gravity = Vector2f(nan, inf);
    {
        ConsoleCapture console;
        settings->CheckConsistency();
        // One message for each component, as x and y are checked separately.
        EXPECT_EQ(console.Count("not a finite number"), 2u);
    }
    EXPECT_FLOAT_EQ(settings->m_Gravity.x, 0.0f);
    EXPECT_FLOAT_EQ(settings->m_Gravity.y, -9.81f);
}

TEST_F(Physics2DSettingsTest, TheLayerMatrixEndsWithExactly32WordsAndAnOverlongStoredOneFailsTheLoad)
{
    // Covers an empty, a short, an exact and an overlong matrix. With 5 stored words, words 0 to 4
    // are kept and 5 to 31 are filled with ones. Of 40 words, the first 32 remain.
    for (size_t stored : {size_t(0), size_t(5), size_t(32), size_t(40)})
    {
        settings->m_LayerCollisionMatrix.assign(stored, 0x0000000Fu);
        ConsoleCapture console;
        settings->CheckConsistency();
        ASSERT_EQ(settings->m_LayerCollisionMatrix.size(), 32u);
        EXPECT_EQ(console.Contains("m_LayerCollisionMatrix holds"), stored != 32) << stored;
        for (size_t i = 0; i < 32; ++i)
            EXPECT_EQ(settings->m_LayerCollisionMatrix[i], i < stored ? 0x0000000Fu : 0xFFFFFFFFu) << stored;
    }

    // 1,024 words still load; one more fails the read, leaving the default matrix.
    for (size_t stored : {size_t(1024), size_t(1025)})
    {
        settings->m_LayerCollisionMatrix.assign(stored, 7u);
        // No consistency check runs before the write, so the stream really holds the overlong
        // matrix.
        const Bytes2D bytes = WriteStream2D(*settings);
        auto* loaded = Produce<Physics2DSettings>();
        ConsoleCapture console;
        EXPECT_EQ(ReadStream2D(bytes, *loaded), stored == 1024) << stored;
        const TypeTree tree = TreeOf2D(*settings);
        auto* tolerant = Produce<Physics2DSettings>();
        // The tolerant reader must apply the same limit as the plain one.
        EXPECT_EQ(ReadTolerant2D(bytes, tree, *tolerant), stored == 1024) << stored;
        if (stored == 1025)
        {
            EXPECT_TRUE(console.Contains("cannot be loaded"));
            // The failed read left the matrix of the new object as it was created, with no partly
            // loaded words.
            EXPECT_EQ(loaded->m_LayerCollisionMatrix.size(), 32u);
            EXPECT_EQ(loaded->m_LayerCollisionMatrix[0], 0xFFFFFFFFu);
        }
    }
}

TEST_F(Physics2DSettingsTest, ApplyingWritesTheTuningBlockInRadians)
{
    settings->m_MaxAngularCorrection = 8.0f;
    settings->m_MaxRotationSpeed = 360.0f;
    settings->m_MaxTranslationSpeed = 3.0f;
    settings->m_AngularSleepTolerance = 90.0f;
    settings->m_DefaultContactOffset = 0.03f;
    settings->ApplySolverSettings();
    // 8 degrees times pi / 180. The settings hold degrees and the solver works in radians.
    EXPECT_EQ(b2_maxAngularCorrection, 0.13962634f);
    EXPECT_EQ(b2_maxRotation, 6.2831855f);
    // The squares are stored beside the limits, so they must be renewed with them: 2 pi squared
    // here, and 3 * 3 = 9 for the translation below.
    EXPECT_EQ(b2_maxRotationSquared, 39.47842f);
    EXPECT_EQ(b2_maxTranslationSquared, 9.0f);
    EXPECT_EQ(b2_angularSleepTolerance, 90.0f * 0.017453292f);
    // The contact offset serves as the solver's polygon radius, without conversion.
    EXPECT_EQ(b2_polygonRadius, 0.03f);

    // Resetting to defaults rewrites the tuning block at once, but not the world's gravity.
    settings->SetGravity(Vector2f(2.0f, 3.0f));
    // Replaces the gravity held in the settings too, but the world keeps the (2, 3) that
    // SetGravity gave it until the load step below.
    settings->ResetDefaults();
    EXPECT_EQ(b2_maxTranslation, 100.0f);
    EXPECT_EQ(b2_polygonRadius, 0.01f);
    EXPECT_EQ(World().m_gravity.x, 2.0f);
    EXPECT_EQ(World().m_gravity.y, 3.0f);
    // Loading pushes both.
    settings->OnAfterLoad(0);
    EXPECT_EQ(World().m_gravity.y, -9.81f);
}

TEST_F(Physics2DSettingsTest, NonZeroGravityWakesOnlySleepingDynamicBodiesWithGravityScale)
{
    Rigidbody2D* falling = MakeBody("Falling");
    Rigidbody2D* weightless = MakeBody("Weightless");
    weightless->SetGravityScale(0.0f);
    Rigidbody2D* kinematic = MakeBody("Kinematic", kRigidbodyKinematic);
    Rigidbody2D* fixed = MakeBody("Static", kRigidbodyStatic);
    // Four bodies that differ in type or gravity scale. Only the first is both dynamic and
    // affected by gravity.
    Rigidbody2D* bodies[] = {falling, weightless, kinematic, fixed};
    auto sleepAll = [&]
    {
        for (Rigidbody2D* b : bodies)
            b->SetSleeping(true);
    };
    sleepAll();
    // Zero gravity reaches the world but wakes none of them, as it would not set a resting body in
    // motion.
    settings->SetGravity(Vector2f(0.0f, 0.0f));
    for (Rigidbody2D* b : bodies)
        EXPECT_FALSE(b->GetBody()->IsAwake());
    EXPECT_EQ(World().m_gravity.y, 0.0f);

    // Even the gravity already in force wakes them.
    settings->SetGravity(Vector2f(0.0f, -9.81f));
    settings->SetGravity(Vector2f(0.0f, -9.81f));
    EXPECT_TRUE(falling->GetBody()->IsAwake());
    // Gravity scaled by 0 has no effect on this body, so it may stay asleep although it is
    // dynamic. The two below stay asleep because they are not dynamic.
    EXPECT_FALSE(weightless->GetBody()->IsAwake());
    EXPECT_FALSE(kinematic->GetBody()->IsAwake());
    EXPECT_FALSE(fixed->GetBody()->IsAwake());
    EXPECT_EQ(World().m_gravity.y, -9.81f);
}
