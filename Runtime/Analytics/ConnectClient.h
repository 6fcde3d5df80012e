#pragma once
// The engine's one client of the analytics service. It follows the player session (the session
// service's notices), fetches and caches the service's configuration, keeps its persistent values
// and sends the engine's lifecycle events through the "Analytics" cloud service handler. Until
// Initialize (driven by the connect settings) it stays in state 0: no folder, no thread, no request.
//
// Threads: state changes, the tick and ApplyConfig run on the main thread; OnFileRead runs on the
// handler's worker and hands every follow-up (the configuration request, restoring the values,
// ApplyConfig) to the main thread, so each REST client is used from one thread.
#include "Runtime/Analytics/AdsIdHandler.h"
#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Analytics/ConnectConfig.h"
#include "Runtime/Analytics/ConnectEvents.h"
#include "Runtime/Analytics/DataDispatcher.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace TarvoEngine
{
namespace Connect
{
using CloudWebService::CloudServiceHandler;
using CloudWebService::EventRecord;

enum ConnectClientState : int32_t
{
    kStateNone = 0,
    kStateInitialized = 1,
    kStateConfigPending = 2,
    kStateRunning = 3,
    kStatePaused = 4,
    kStateStopped = 5,
};

// Bit 0 of the send flags: hand the record to the cloud service at once, in any state.
const int32_t kSendAtOnce = 1;

struct CommonHeader
{
    core::string appId;
    core::string userId;
    uint64_t sessionId = 0;
    core::string platform;
    uint32_t platformId = 8;
    core::string sdkVersion;
    bool debugDevice = false;
    core::string cloudUserId;
    core::string cloudProjectId;
    core::string organizationId;
    core::string localProjectId;
    core::string buildGuid;
    core::string machineId;
    core::string deviceId;

    static const char* GetTypeString() { return "CommonHeader"; }
    void Transfer(JsonTransferWriter& writer);
    core::string ToJson();
};

class BaseTarvoConnectClient : private CloudWebService::ICloudServiceHandlerListener
{
  public:
    explicit BaseTarvoConnectClient(BasePersistentValues* values);
    ~BaseTarvoConnectClient() override;
    BaseTarvoConnectClient(const BaseTarvoConnectClient&) = delete;
    BaseTarvoConnectClient& operator=(const BaseTarvoConnectClient&) = delete;

    bool Initialize(const core::string& cloudProjectId, const core::string& localProjectId, int32_t folderFlags);
    // Initialize from the connect settings; false (nothing done) without them, or outside a normal
    // player run unless they are in test mode.
    bool InitializeFromSettings();
    bool ChangeState(int32_t requested);
    bool StopService();
    virtual bool SendEvent(CloudServiceEvent& event, int32_t flags);
    virtual bool QueueEvent(EventRecord* record, int32_t flags);
    // The session service's notice (state, session id, elapsed milliseconds).
    void OnPlayerSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed);
    // The player loop's analytics step (seconds since start-up).
    void Tick(uint32_t now);

    int32_t GetState() const { return m_State.load(); }
    const core::string& GetAppId() const { return m_AppId; }
    const ConfigValue& GetConfig() const { return m_Config; }
    const CommonHeader& GetHeader() const { return m_Header; }
    CloudServiceHandler* GetCloudService() const { return m_CloudService; }
    size_t GetPendingEventCount();
    void SetUrlOverrides(const core::string& configUrl, const core::string& eventsUrl);
    void SetCloudUserIdCache(core::string* cache) { m_CloudUserIdCache = cache; }
    bool periodicReports = false;
    // The connect settings' advertising section.
    bool adsEnabled = false;

  protected:
    virtual CloudServiceHandler* CreateCloudService() = 0;
    virtual void OnEnterInitialized();
    virtual void OnEnterConfigPending();
    virtual void OnEnterRunning();
    virtual void ReportAppRunning();
    virtual void OnEnterPaused();
    virtual void OnEnterStopped();
    virtual void SendAppRunningEvent() = 0;
    // After a change to running for a start or a new session.
    virtual void RequestAdsId() {}
    void OnDownloadComplete(const core::string& fileName, const core::string& entityTag) override;
    void OnFileRead(const core::string& fileName, const core::string& contents, bool success) override;

    void SendConfigRequest();
    void ApplyConfig();
    void SaveValues();
    void RestoreValues();
    void CheckDeviceInfo(bool wasInstalled);
    void SetState(int32_t state) { m_State.store(state); }
    static void ApplyConfigCallback(void* data);
    static void ConfigRequestCallback(void* data);

    std::atomic<int32_t> m_State{kStateNone};
    int32_t m_BaseProtocolVersion = 0;
    int32_t m_EventVersion = 1;
    const char* m_ServiceName = "analytics";
    core::string m_AppId;
    core::string m_CloudProjectId;
    core::string m_LocalProjectId;
    uint64_t m_FocusTime = 0;
    uint64_t m_PlayTime = 0;
    uint64_t m_UserTime = 0;
    uint32_t m_LastTickTime = 0;
    uint32_t m_TickIndex = 0;
    uint32_t m_TickInterval = 3600;
    bool m_NewSession = false;
    bool m_FileStorage = false;
    std::atomic<bool> m_ConfigApplied{false};
    std::atomic<bool> m_ConfigLoaded{false};
    bool m_ServiceEnabled = true;
    bool m_InTransition = false;
    core::string m_ConfigUrlOverride;
    core::string m_EventsUrlOverride;
    core::string m_NewerEventsUrlOverride;
    CloudWebService::DispatchConfig m_DispatchConfig;
    CloudServiceHandler* m_CloudService = nullptr;
    Mutex m_QueueMutex;
    int32_t m_FolderFlags = 0;
    core::string m_LastOperatingSystem;
    core::string m_LastApplicationVersion;
    core::string m_LastEngineVersion;
    bool m_LastRooted = false;
    bool m_LastDebugBuild = false;
    CommonHeader m_Header;
    ConfigListenerMap* m_ConfigListeners;
    bool m_ConnectListenerRegistered = false;
    ConfigValue m_Config;
    BasePersistentValues* m_Values;
    dynamic_array<EventRecord*> m_PendingEvents;
    core::string* m_CloudUserIdCache = nullptr;
};

class TarvoConnectClient : public BaseTarvoConnectClient, public IAdsIdListener
{
  public:
    TarvoConnectClient();
    ~TarvoConnectClient() override;

    bool SendEvent(CloudServiceEvent& event, int32_t flags) override;
    core::string GetDeviceIdentifier() const;
    PersistentValues& GetPersistentValues() { return m_PersistentValues; }
    RemoteSettingsStore& GetRemoteSettings() { return m_RemoteSettings; }
    // Elapsed session milliseconds (the session service's; tests set their own).
    void SetElapsedTimeSource(uint64_t (*source)()) { m_ElapsedTime = source; }
    // Sends a non-empty identifier as the advertising form of the device information.
    void OnAdsIdRead(const core::string& identifier, bool trackingEnabled, const core::string& error) override;

  protected:
    CloudServiceHandler* CreateCloudService() override;
    void OnEnterInitialized() override;
    void SendAppRunningEvent() override;
    void RequestAdsId() override;

  private:
    PersistentValues m_PersistentValues;
    RemoteSettingsStore m_RemoteSettings;
    bool m_HooksRegistered = false;
    bool m_LimitIdentifier = false;
    int32_t m_SendSwitch = 1;
    uint64_t (*m_ElapsedTime)() = nullptr;
};

// The process's client, made on first use.
TarvoConnectClient* GetTarvoConnectClient();
// The scripts' notice of new remote settings, installed by the player (which sees the managed
// side): run on the main thread after every configuration that carried "prefs".
void SetRemoteSettingsUpdatedHook(void (*updated)());
} // namespace Connect
} // namespace TarvoEngine
