/*
 * Keeps the project-wide 2D physics settings and pushes them into the solver, which reads its
 * tuning from global b2_ variables and its gravity from the world. Transfer moves the stored
 * fields, CheckConsistency repairs them, and OnAfterLoad copies them out without testing them
 * again, so repairs have to come first. Angles are stored in degrees and turned into radians only
 * on the way to the solver. The class start-up and shut-down also own the life of the solver world
 * and the callback that renews it after unloading.
 */
#include "Runtime/Physics2D/Physics2DSettings.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Physics2D/Physics2DConsistency.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"
#include "Runtime/Physics2D/Solver/Dynamics/Body.h"
#include "Runtime/Physics2D/Solver/Dynamics/World.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

namespace
{
constexpr float kSettingsDegreesToRadians = 0.017453292f;
constexpr float kSettingsTuningMin = 0.0001f;
constexpr float kSettingsTuningMax = 1000000.0f;
constexpr uint32_t kGravityMetaFlag = 0x200000;
constexpr uint32_t kMatrixMetaFlag = 0x1;

// Runs whenever the engine reports unloaded objects, which can happen while no holder exists,
// hence the null test.
void ResetPhysicsWorld2DIfEmpty()
{
    if (PhysicsWorld2D* holder = GetPhysicsWorld2D())
        holder->ResetIfEmpty();
}
} // namespace

// The matrix starts with its 32 rows, so data without it keeps every layer colliding.
Physics2DSettings::Physics2DSettings(MemLabel label)
    : GlobalGameManager(label), m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
}

Physics2DSettings::~Physics2DSettings() = default;

// The cast is unchecked: it relies on the manager slot kPhysics2DSettings holding this type. A
// null slot comes back as null.
Physics2DSettings* GetPhysics2DSettings()
{
    return static_cast<Physics2DSettings*>(GetManagerByIndex(kPhysics2DSettings));
}

// These values are repeated as the fallbacks in CheckConsistency, so a changed default has to be
// changed in both places. Solver tuning takes effect at once, while gravity is only stored here;
// OnAfterLoad and SetGravity are what hand it to the world.
void Physics2DSettings::ResetDefaults()
{
    GlobalGameManager::ResetDefaults();
    m_DefaultMaterial = PPtr<PhysicsMaterial2D>();
    m_Gravity = Vector2f(0.0f, -9.81f);
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_DefaultContactOffset = 0.01f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_ChangeStopsCallbacks = false;
    m_CallbacksOnDisable = true;
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    ApplySolverSettings();
}

void Physics2DSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    const physics2d::ConsistencyContext c{"Physics2DSettings", GetInstanceID()};
    // Gravity has no range, only a finiteness rule, because either sign and zero are meaningful.
    m_Gravity.x = physics2d::FiniteField(c, "m_Gravity.x", m_Gravity.x, 0.0f);
    m_Gravity.y = physics2d::FiniteField(c, "m_Gravity.y", m_Gravity.y, -9.81f);
    // Stored data is hostile: a count in the millions would stall every step, so it is capped too.
    auto iterations = [&](const char* name, int32_t& value)
    {
        if (value > kMaxIterations)
            WarningFormatObject(GetInstanceID(), "Physics2DSettings.%s of %d is capped at %d.", name,
                                static_cast<int>(value), kMaxIterations);
        // Values below 1 are raised to 1 without a warning, so 0 and -5 both give one iteration;
        // only the upper cap is reported.
        value = value < 1 ? 1 : value > kMaxIterations ? kMaxIterations : value;
    };
    iterations("m_VelocityIterations", m_VelocityIterations);
    iterations("m_PositionIterations", m_PositionIterations);
    // The lower bound keeps zero and negative values out of the solver's tolerances and limits.
    // The upper bound also keeps the squares taken in ApplySolverSettings finite: 1000000 squared
    // is 1e12, well within float range.
    auto tuning = [&](const char* name, float& value, float fallback)
    { value = physics2d::ClampField(c, name, value, kSettingsTuningMin, kSettingsTuningMax, fallback); };
    tuning("m_VelocityThreshold", m_VelocityThreshold, 1.0f);
    tuning("m_MaxLinearCorrection", m_MaxLinearCorrection, 0.2f);
    tuning("m_MaxAngularCorrection", m_MaxAngularCorrection, 8.0f);
    tuning("m_MaxTranslationSpeed", m_MaxTranslationSpeed, 100.0f);
    tuning("m_MaxRotationSpeed", m_MaxRotationSpeed, 360.0f);
    // The contact offset has its own upper limit of 1, since it becomes the polygon radius of the
    // solver's shapes.
    m_DefaultContactOffset =
        physics2d::ClampField(c, "m_DefaultContactOffset", m_DefaultContactOffset, kSettingsTuningMin, 1.0f, 0.01f);
    tuning("m_BaumgarteScale", m_BaumgarteScale, 0.2f);
    tuning("m_BaumgarteTimeOfImpactScale", m_BaumgarteTimeOfImpactScale, 0.75f);
    tuning("m_TimeToSleep", m_TimeToSleep, 0.5f);
    tuning("m_LinearSleepTolerance", m_LinearSleepTolerance, 0.01f);
    tuning("m_AngularSleepTolerance", m_AngularSleepTolerance, 2.0f);
    // Every reader indexes 32 rows: missing rows collide with everything, extra rows are dropped.
    if (m_LayerCollisionMatrix.size() != static_cast<size_t>(kLayerCount))
    {
        WarningFormatObject(GetInstanceID(),
                            "Physics2DSettings.m_LayerCollisionMatrix holds %zu entries instead of %d; it is made %d "
                            "entries long.",
                            m_LayerCollisionMatrix.size(), kLayerCount, kLayerCount);
        // Rows already present survive the resize. With 20 stored rows, rows 0 to 19 are kept and
        // rows 20 to 31 get all bits set; with 40, the first 32 remain.
        m_LayerCollisionMatrix.resize(kLayerCount, 0xFFFFFFFFu);
    }
}

void Physics2DSettings::OnAfterLoad(uint32_t mode)
{
    GlobalGameManager::OnAfterLoad(mode);
    ApplyGravity();
    ApplySolverSettings();
}

// Writes process-wide solver globals, so the values last applied hold for all solver work. A
// tuning field changed elsewhere has no effect on the solver until this runs again.
void Physics2DSettings::ApplySolverSettings() const
{
    b2_polygonRadius = m_DefaultContactOffset;
    b2_velocityThreshold = m_VelocityThreshold;
    b2_maxLinearCorrection = m_MaxLinearCorrection;
    // The default of 8 degrees becomes about 0.14 radians.
    b2_maxAngularCorrection = m_MaxAngularCorrection * kSettingsDegreesToRadians;
    b2_maxTranslation = m_MaxTranslationSpeed;
    // The solver keeps each limit and its square as separate globals, so both must be written
    // together or its tests would disagree with its clamping.
    b2_maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    // Converted before squaring, so the square is in radians too: 360 degrees gives about 6.283,
    // and its square is about 39.48.
    const float maxRotation = m_MaxRotationSpeed * kSettingsDegreesToRadians;
    b2_maxRotation = maxRotation;
    b2_maxRotationSquared = maxRotation * maxRotation;
    b2_baumgarte = m_BaumgarteScale;
    b2_toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    b2_timeToSleep = m_TimeToSleep;
    b2_linearSleepTolerance = m_LinearSleepTolerance;
    b2_angularSleepTolerance = m_AngularSleepTolerance * kSettingsDegreesToRadians;
}

void Physics2DSettings::ApplyGravity() const
{
    b2World* world = GetPhysics2DWorld();
    // Without a world the gravity simply stays in the settings field.
    if (world == nullptr)
        return;
    world->m_gravity = b2Vec2(m_Gravity.x, m_Gravity.y);
    // Zero gravity gives a resting body no reason to move, so sleeping bodies are left asleep.
    if (m_Gravity.x == 0.0f && m_Gravity.y == 0.0f)
        return;
    // The solver does not integrate sleeping bodies, so one resting under the old gravity would
    // hang in place after a change. Only bodies that gravity can move are woken: dynamic ones with
    // a gravity scale other than zero.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
        if (body->GetType() == b2_dynamicBody && body->m_gravityScale != 0.0f && !body->IsAwake())
            body->SetAwake(true);
}

void Physics2DSettings::SetGravity(const Vector2f& gravity)
{
    // Stored first, because ApplyGravity reads the field rather than taking an argument.
    m_Gravity = gravity;
    ApplyGravity();
}

// One template serves reading, writing and reference remapping. The order of the calls is the
// order of the fields in the stream, so a new field must be placed with the stored layout in mind.
template <typename TransferFunction> void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    // A remap pass only cares about object references, and the default material is the only one
    // here. A further reference field would have to be listed in both branches.
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    }
    else
    {
        transfer.Transfer(m_Gravity, "m_Gravity", kGravityMetaFlag);
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
        transfer.Transfer(m_PositionIterations, "m_PositionIterations");
        transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
        transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
        transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
        transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
        transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
        transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
        transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
        transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
        transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
        transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
        transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
        transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
        transfer.Transfer(m_ChangeStopsCallbacks, "m_ChangeStopsCallbacks");
        transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
        // Pads the stream after the run of bools, so that the matrix starts on an aligned
        // position; readers and writers must agree on this.
        transfer.Align();
        transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kMatrixMetaFlag);
        // Decided at compile time, so GetCursor is needed only on transfer types that read.
        if constexpr (TransferFunction::IsReading())
        {
            // The readers bound a count by the bytes left; a matrix this long is no settings file.
            if (m_LayerCollisionMatrix.size() > static_cast<size_t>(kMaxStoredLayerWords))
            {
                ErrorFormatObject(GetInstanceID(),
                                  "Physics2DSettings.m_LayerCollisionMatrix stores %zu entries (at most %d): the "
                                  "settings cannot be loaded.",
                                  m_LayerCollisionMatrix.size(), kMaxStoredLayerWords);
                // The oversized matrix is replaced before the stream is marked corrupted, so the
                // object still holds 32 usable rows if it is used after the failed load. Wrong
                // lengths within the limit pass here and are left to CheckConsistency.
                m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
                transfer.GetCursor().MarkCorrupted();
            }
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Physics2DSettings)

void Physics2DSettingsClassStartup()
{
    // Each call maps a name found in stored data to the name Transfer uses. The second name must
    // match the string in Transfer exactly, or the stored value would not reach its field.
    RegisterFieldRename("Physics2DSettings", "m_DeleteStopsCallbacks", "m_ChangeStopsCallbacks");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterFieldRename("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterFieldRename("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    GetGlobalCallbacks().objectsUnloaded.Register(&ResetPhysicsWorld2DIfEmpty);
    CreatePhysicsWorld2D();
}

void Physics2DSettingsClassShutdown()
{
    // The callback goes before the world does, so no unload notice can ask for a renewal during or
    // after the teardown.
    GetGlobalCallbacks().objectsUnloaded.Unregister(&ResetPhysicsWorld2DIfEmpty);
    DestroyPhysicsWorld2D();
}
