#pragma once
// Physics2DSettings: the application-wide 2D physics configuration (global manager 16): gravity,
// the default material, iteration counts and the solver's tuning values, the query and callback
// switches and the 32 x 32 layer collision matrix. Applying it writes the tuning block and the
// world's gravity.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class PhysicsMaterial2D;

class Physics2DSettings : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    static constexpr int kLayerCount = 32;
    // A stored matrix longer than this fails the load.
    static constexpr int kMaxStoredLayerWords = 1024;
    // Iteration counts above this are capped (each one is a pass over every constraint per step).
    static constexpr int32_t kMaxIterations = 1000;

    explicit Physics2DSettings(MemLabel label);
    ~Physics2DSettings() override;

    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void ResetDefaults() override;

    static const char* GetTypeString() { return "Physics2DSettings"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    // The tuning block of the solver, in the order of its fields.
    void ApplySolverSettings() const;
    // World gravity; a non-zero gravity wakes every sleeping dynamic body whose gravity scale is not 0.
    void ApplyGravity() const;
    void SetGravity(const Vector2f& gravity);
    const Vector2f& GetGravity() const { return m_Gravity; }

    int32_t GetVelocityIterations() const { return m_VelocityIterations; }
    int32_t GetPositionIterations() const { return m_PositionIterations; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesStartInColliders() const { return m_QueriesStartInColliders; }
    bool GetChangeStopsCallbacks() const { return m_ChangeStopsCallbacks; }
    bool GetCallbacksOnDisable() const { return m_CallbacksOnDisable; }
    PPtr<PhysicsMaterial2D> GetDefaultMaterial() const { return m_DefaultMaterial; }
    const std::vector<uint32_t>& GetLayerCollisionMatrix() const { return m_LayerCollisionMatrix; }

    PPtr<PhysicsMaterial2D> m_DefaultMaterial;
    Vector2f m_Gravity{0.0f, -9.81f};
    int32_t m_VelocityIterations = 8;
    int32_t m_PositionIterations = 3;
    float m_VelocityThreshold = 1.0f;
    float m_MaxLinearCorrection = 0.2f;
    float m_MaxAngularCorrection = 8.0f;
    float m_MaxTranslationSpeed = 100.0f;
    float m_MaxRotationSpeed = 360.0f;
    float m_DefaultContactOffset = 0.01f;
    float m_BaumgarteScale = 0.2f;
    float m_BaumgarteTimeOfImpactScale = 0.75f;
    float m_TimeToSleep = 0.5f;
    float m_LinearSleepTolerance = 0.01f;
    float m_AngularSleepTolerance = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_QueriesStartInColliders = true;
    bool m_ChangeStopsCallbacks = false;
    bool m_CallbacksOnDisable = true;
    std::vector<uint32_t> m_LayerCollisionMatrix;
};

// Null until the global managers are loaded.
Physics2DSettings* GetPhysics2DSettings();
// The class's start-up: the older field names, the scene-unloaded callback and the world holder.
void Physics2DSettingsClassStartup();
void Physics2DSettingsClassShutdown();
