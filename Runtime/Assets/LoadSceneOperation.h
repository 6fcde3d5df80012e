#pragma once
// Loads one scene: its shared assets and its objects on the preload thread, then, on the main
// thread once activation is allowed, the scene's integration (for a single load, first the
// destruction of the previous world).
#include "Runtime/Assets/LoadOperation.h"
#include "Runtime/Assets/Scene.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Persistence/AwakeFromLoadQueue.h"

#include <atomic>

class PersistentManager;
class RuntimeSceneManager;
struct LoadProgress;

class LoadSceneOperation : public LoadOperation
{
  public:
    // Progress reported while the scene waits for its activation.
    static constexpr float kProgressBeforeActivation = 0.9f;

    // Takes a reference of the scene.
    LoadSceneOperation(TarvoScene* scene, const core::string& filePath, SceneLoadingMode mode,
                       bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    void Perform() override;
    bool IntegrateTimeSliced(int budgetMs) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_release);
    }
    const char* GetDebugName() override { return "LoadScene"; }
    void ReportLoadingTimes(float performMs, float integrateMainThreadMs, float timeSlicedMs, float totalMs) override
    {
        m_PerformMs = performMs;
        m_IntegrateMs = integrateMainThreadMs + timeSlicedMs;
        m_TotalMs = totalMs;
    }
    // Milliseconds, once done: on the preload thread (reading), on the main thread, and in all.
    float GetPerformMs() const { return m_PerformMs; }
    float GetIntegrateMs() const { return m_IntegrateMs; }
    float GetTotalMs() const { return m_TotalMs; }

    // Null once the scene manager that made the operation is gone (the scene went with it).
    TarvoScene* GetScene() const { return m_Scene; }
    // Whether the scene's file was read, once performed (false for a missing or damaged file).
    bool FileLoaded() const { return m_FileLoaded.load(std::memory_order_acquire); }
    SceneLoadingMode GetMode() const { return m_Mode; }
    const core::string& GetFilePath() const { return m_FilePath; }

  private:
    friend class RuntimeSceneManager;

    // Loads the assets the shared-assets file's PreloadData lists (progress up to 0.9).
    void LoadPreloadList(PersistentManager& manager, const core::string& sharedAssets, LoadProgress& progress);
    void ActivateScene();
    void RegisterLevelManagers();
    void DiscardLoadedObjects();

    TarvoScene* m_Scene;
    // The manager that made the operation and lists it, while both live (main thread).
    RuntimeSceneManager* m_Manager = nullptr;
    const core::string m_FilePath;
    const SceneLoadingMode m_Mode;
    const bool m_MustCompleteNextFrame;
    std::atomic<bool> m_AllowSceneActivation{true};
    std::atomic<bool> m_FileLoaded{false};
    bool m_ExtraFrameReported = false;
    float m_PerformMs = 0, m_IntegrateMs = 0, m_TotalMs = 0;
    // Filled on the preload thread, read on the main thread after the operation is performed.
    AwakeFromLoadQueue m_AwakeQueue;
};
