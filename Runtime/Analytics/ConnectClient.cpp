/*
 * Drives the analytics client from player session changes: it sets itself up from the connect
 * settings, obtains a config, then runs an event session on a shared CloudServiceHandler. The
 * config comes in two reads: the cached file, whose end triggers the request, then the downloaded
 * one, whose end applies it. File contents arrive on the handler's worker, and the steps that
 * follow go back through QueueMainThreadCallback. ChangeState picks each next state and the
 * OnEnter methods do its work. Events sent without kSendAtOnce wait in m_PendingEvents, under
 * m_QueueMutex, until the client runs.
 */
#include "Runtime/Analytics/ConnectClient.h"

#include "Runtime/Analytics/ConnectSettings.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Jobs/MainThreadCallbacks.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Serialization/JsonTransfer.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Web/PlayerSessionService.h"

#include <string_view>
#include <sys/time.h>

namespace TarvoEngine
{
namespace Connect
{
namespace
{
const char* const kConfigFile = "config";
const char* const kPlatformName = "iPhonePlayer";
// How long a stop waits for the session's last blocks (device information, app running, app stop)
// to go out; what is not sent by then stays in the archive for the next start.
const double kStopSendSeconds = 2.0;

// Microseconds are cut, not rounded: 12 s and 345678 us give 12345. The cast stands before the
// multiplication so that the product is 64-bit whatever the width of tv_sec. A failed clock read
// gives 0, which SendEvent then uses as the time stamp.
uint64_t WallMilliseconds()
{
    timeval now{};
    if (gettimeofday(&now, nullptr) != 0)
        return 0;
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_usec) / 1000u;
}

void OnSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t elapsed)
{
    GetTarvoConnectClient()->OnPlayerSessionStateChanged(state, sessionId, elapsed);
}

uint64_t SessionElapsedTime()
{
    return GetTarvoConnectService().GetElapsedTime();
}

void (*g_RemoteSettingsUpdated)() = nullptr;

void RemoteSettingsUpdatedCallback(void*)
{
    // The hook is read when the queued call runs, so one replaced or cleared after queueing still
    // takes effect; null drops the notice.
    if (g_RemoteSettingsUpdated != nullptr)
        g_RemoteSettingsUpdated();
}

// The store is filled on the worker; the scripts hear of it on the main thread.
void QueueRemoteSettingsNotice(void*)
{
    QueueMainThreadCallback(&RemoteSettingsUpdatedCallback, nullptr);
}
} // namespace

void SetRemoteSettingsUpdatedHook(void (*updated)())
{
    g_RemoteSettingsUpdated = updated;
}

void CommonHeader::Transfer(JsonTransferWriter& writer)
{
    writer.Transfer(appId, "appid");
    writer.Transfer(userId, "userid");
    writer.Transfer(sessionId, "sessionid");
    writer.Transfer(platform, "platform");
    writer.Transfer(platformId, "platformid");
    writer.Transfer(sdkVersion, "sdk_ver");
    // Left out when false, as the ids below are when empty, so a missing key stands for false or
    // not known. The fields above are written unconditionally.
    if (debugDevice)
        writer.Transfer(debugDevice, "debug_device");
    TransferUnlessEmpty(writer, cloudUserId, "clouduserid");
    TransferUnlessEmpty(writer, cloudProjectId, "cloudprojectid");
    TransferUnlessEmpty(writer, organizationId, "organizationid");
    TransferUnlessEmpty(writer, localProjectId, "localprojectid");
    TransferUnlessEmpty(writer, buildGuid, "build_guid");
    TransferUnlessEmpty(writer, machineId, "machineid");
    TransferUnlessEmpty(writer, deviceId, "deviceid");
}

core::string CommonHeader::ToJson()
{
    JsonTransferWriter writer;
    Transfer(writer);
    core::string out(kMemCloudService);
    writer.OutputToString(out);
    return out;
}

BaseTarvoConnectClient::BaseTarvoConnectClient(BasePersistentValues* values)
    : m_ConfigListeners(ConfigListenerMap::Create()), m_Values(values), m_PendingEvents(kMemCloudService)
{
}

BaseTarvoConnectClient::~BaseTarvoConnectClient()
{
    // Comes first because stopping still sends events and unregisters from m_ConfigListeners; the
    // queue is emptied and the map released after it. When a derived destructor has already
    // stopped the service, this call just returns false.
    StopService();
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (EventRecord* record : m_PendingEvents)
            record->Release();
        m_PendingEvents.clear();
    }
    m_ConfigListeners->Release();
}

void BaseTarvoConnectClient::SetUrlOverrides(const core::string& configUrl, const core::string& eventsUrl)
{
    // An empty URL keeps the override set earlier. One events URL replaces both the JSON document
    // and the line format address.
    if (!configUrl.empty())
        m_ConfigUrlOverride = configUrl;
    if (!eventsUrl.empty())
        m_EventsUrlOverride = m_NewerEventsUrlOverride = eventsUrl;
}

bool BaseTarvoConnectClient::Initialize(const core::string& cloudProjectId, const core::string& localProjectId,
                                        int32_t folderFlags)
{
    // The handler takes this as its project id and refuses an empty one, so a project without a
    // cloud id gets a prefixed local one: "ab12" gives "local.ab12".
    m_AppId = cloudProjectId.empty() ? Format("local.%s", localProjectId.c_str()) : cloudProjectId;
    m_CloudProjectId = cloudProjectId;
    m_LocalProjectId = localProjectId;
    m_FolderFlags = folderFlags;
    ChangeState(kStateInitialized);
    return true;
}

// Returns whether a transition ran, not whether the requested state was reached: asking for
// Running from Initialized enters ConfigPending and returns true. From None or Stopped only
// Initialized is accepted. Pairs not listed go through as asked, such as Running to Paused or
// Paused to Stopped.
bool BaseTarvoConnectClient::ChangeState(int32_t requested)
{
    // A call made from inside an OnEnter method is refused, not queued, so transitions never nest.
    // StopService tests the same flag.
    if (m_InTransition)
        return false;
    m_InTransition = true;
    const int32_t current = m_State.load();
    // Two requests for Running depend on the config: a pending client lands in Paused when the
    // service is disabled, and a paused one returns directly only with an applied config and the
    // same session, else it passes through ConfigPending.
    int32_t next = requested;
    if (requested == current)
        next = -1;
    else if (current == kStateNone || current == kStateStopped)
        next = requested == kStateInitialized ? kStateInitialized : -1;
    else if (current == kStateInitialized && requested == kStatePaused)
        next = -1;
    else if (current == kStateInitialized && requested == kStateRunning)
        next = kStateConfigPending;
    else if (current == kStateConfigPending && requested == kStateRunning)
        next = m_ServiceEnabled ? kStateRunning : kStatePaused;
    else if (current == kStatePaused && requested == kStateRunning)
        next = m_ConfigApplied && !m_NewSession ? kStateRunning : kStateConfigPending;
    // The OnEnter methods store the new state themselves, because some must do part of their work
    // while m_State still holds the old one.
    switch (next)
    {
    case kStateInitialized:
        OnEnterInitialized();
        break;
    case kStateConfigPending:
        OnEnterConfigPending();
        break;
    case kStateRunning:
        OnEnterRunning();
        break;
    case kStatePaused:
        OnEnterPaused();
        break;
    case kStateStopped:
        OnEnterStopped();
        break;
    default:
        break;
    }
    m_InTransition = false;
    return next != -1;
}

void BaseTarvoConnectClient::OnPlayerSessionStateChanged(int32_t state, uint64_t sessionId, uint64_t)
{
    // Compared before the header takes the new id; the other way round no session would ever look
    // new. Coming back from the background with the same id gives false, so no second app start
    // event is sent.
    m_NewSession = sessionId != m_Header.sessionId;
    m_Header.sessionId = sessionId;
    if (state == kSessionBackground)
    {
        ChangeState(kStatePaused);
        return;
    }
    if (state == kSessionStopped)
    {
        StopService();
        return;
    }
    const int32_t current = m_State.load();
    // Without connect settings nothing initialises the client: it stays in state 0.
    if ((current == kStateNone || current == kStateStopped) && !InitializeFromSettings())
        return;
    // ChangeState already returns true when the config step begins, so the identifier may be asked
    // for before the client runs; its event then waits in m_PendingEvents.
    const bool fresh = state == kSessionStarted || m_NewSession;
    if (ChangeState(kStateRunning) && fresh)
        RequestAdsId();
}

void BaseTarvoConnectClient::OnEnterInitialized()
{
    SetState(kStateInitialized);
    m_ConfigApplied = false;
    DeviceFacts facts;
    GetDeviceFacts(facts, false);
    m_Header.appId = m_AppId;
    // Engine version 1.2 is sent as "t1.2".
    m_Header.sdkVersion = Format("t%s", facts.engineVersion.c_str());
    m_Header.platform = kPlatformName;
    m_Header.platformId = 8;
    m_Header.localProjectId = m_LocalProjectId;
    m_Header.debugDevice = facts.debugBuild;
    if (m_CloudUserIdCache != nullptr)
        m_Header.userId = GetCloudUserId(*m_CloudUserIdCache);
    m_FileStorage = !GetPersistentDataPath().empty();
    // The manager's map owns the first reference. AddRef takes the client's own, which StopService
    // gives back through ReleaseHandler.
    if (m_CloudService == nullptr)
    {
        m_CloudService = CreateCloudService();
        if (m_CloudService != nullptr)
            m_CloudService->AddRef();
    }
    // One registration per start, undone by StopService. From then on each dispatched config text
    // lets ReadConnectSection fill m_Config.
    if (!m_ConnectListenerRegistered)
    {
        m_ConfigListeners->GetCallbacks(core::string("connect")).Register(&ReadConnectSection, &m_Config);
        m_ConnectListenerRegistered = true;
    }
    if (m_CloudService != nullptr)
    {
        m_CloudService->Initialize(m_AppId, m_FolderFlags);
        m_CloudService->SetListener(this);
    }
}

void BaseTarvoConnectClient::OnEnterConfigPending()
{
    // The exchange yields the state being left. A client paused before its config was applied
    // already began a read or request, whose end leads to ApplyConfig, so no second one is
    // started.
    const int32_t previous = m_State.exchange(kStateConfigPending);
    if (previous == kStatePaused && !m_ConfigApplied)
        return;
    m_ConfigApplied = false;
    // The cached file is needed for the first start only. The flag is not cleared by a stop, so
    // later sessions ask the service at once with the config they hold.
    if (m_ConfigLoaded)
        SendConfigRequest();
    else if (m_CloudService != nullptr)
        m_CloudService->ReadFileAsync(core::string(kConfigFile), kConfigFileLimit);
}

void BaseTarvoConnectClient::OnFileRead(const core::string&, const core::string& contents, bool success)
{
    if (m_State.load() == kStateStopped)
        return;
    // The worker; the handler reads the cached text only within its bound.
    if (success)
        m_ConfigListeners->Dispatch(contents);
    // The exchange tells the reads apart: the first finds false, so its text only prepares the
    // request; later ones find true and are applied.
    if (m_ConfigLoaded.exchange(true))
        QueueMainThreadCallback(&BaseTarvoConnectClient::ApplyConfigCallback, this);
    else
        QueueMainThreadCallback(&BaseTarvoConnectClient::ConfigRequestCallback, this);
}

void BaseTarvoConnectClient::ApplyConfigCallback(void* data)
{
    static_cast<BaseTarvoConnectClient*>(data)->ApplyConfig();
}

void BaseTarvoConnectClient::ConfigRequestCallback(void* data)
{
    BaseTarvoConnectClient* client = static_cast<BaseTarvoConnectClient*>(data);
    // A stop can fall between queueing on the worker and running here.
    if (client->m_State.load() == kStateStopped)
        return;
    // Restored before the request, and so before OnEnterRunning, which reads the installed flag,
    // the device hash and the versions; without this a known installation would be reported as
    // new.
    client->RestoreValues();
    client->SendConfigRequest();
}

void BaseTarvoConnectClient::SendConfigRequest()
{
    if (m_CloudService == nullptr)
        return;
    const core::string& url = m_ConfigUrlOverride.empty() ? m_Config.configUrl : m_ConfigUrlOverride;
    CloudWebService::WWWRestHeaderMap headers;
    headers[core::string("Accept")] = "*/*";
    headers[core::string("Content-Type")] = "application/json";
    core::string body(kMemCloudService);
    // With a header key k the body becomes {"k":{...}}, the inner object being the common header.
    body += "{\"";
    body += m_DispatchConfig.lineHeaderKey;
    body += "\":";
    body += m_Header.ToJson();
    body += '}';
    // The answer is stored under the cached file's name, so the next start begins from it.
    m_CloudService->DownloadToFile(core::string(kConfigFile), url, &headers, body);
}

void BaseTarvoConnectClient::OnDownloadComplete(const core::string&, const core::string& entityTag)
{
    if (m_State.load() == kStateStopped || m_CloudService == nullptr)
        return;
    // An answer without a tag keeps the one already held. The file is then read through the
    // worker, and this time OnFileRead queues ApplyConfig.
    if (!entityTag.empty())
        m_Values->configEntityTag = entityTag;
    m_CloudService->ReadFileAsync(core::string(kConfigFile), kConfigFileLimit);
}

void BaseTarvoConnectClient::ApplyConfig()
{
    m_ServiceEnabled = m_Config.enabled;
    // Events that waited for a disabled service are dropped here, or a later run would send them.
    if (!m_ServiceEnabled)
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (EventRecord* record : m_PendingEvents)
            record->Release();
        m_PendingEvents.clear();
    }
    // A negative version leaves the current one in place, while 0 is a valid value.
    if (m_Config.protocolVersion >= 0)
        m_EventVersion = m_Config.protocolVersion;
    m_TickIndex = 0;
    m_TickInterval =
        m_Config.appRunningIntervals.empty() ? 3600u : static_cast<uint32_t>(m_Config.appRunningIntervals[0]);
    m_ConfigApplied = true;
    // If the session went to the background meanwhile, only the values are taken over and the next
    // resume finds m_ConfigApplied set.
    if (m_State.load() == kStateConfigPending)
        ChangeState(kStateRunning);
}

void BaseTarvoConnectClient::SaveValues()
{
    // Values of another type than PersistentValues are neither saved nor restored.
    PersistentValues* values = dynamic_cast<PersistentValues*>(m_Values);
    if (m_CloudService != nullptr && values != nullptr)
        Connect::SaveValues(*m_CloudService, *values);
}

void BaseTarvoConnectClient::RestoreValues()
{
    PersistentValues* values = dynamic_cast<PersistentValues*>(m_Values);
    if (m_CloudService != nullptr && values != nullptr)
        Connect::RestoreValues(*m_CloudService, *values);
}

void BaseTarvoConnectClient::OnEnterRunning()
{
    SetState(kStateRunning);
    const bool newSession = m_NewSession;
    // Without a handler the waiting events stay queued and m_NewSession stays set.
    if (m_CloudService == nullptr)
        return;
    if (newSession)
        m_CloudService->ResetRetryDelay();
    const GroupingConfig& grouping = m_Config.session.grouping;
    // The event session opens before any event below is queued. Start and install events then go
    // ahead of those that waited.
    m_CloudService->StartEventSession(m_Header.ToJson(), grouping.maxNumInQueue, grouping.maxTimeoutInSec);
    m_DispatchConfig.jsonDocumentUrl = m_EventsUrlOverride.empty() ? m_Config.eventsUrl : m_EventsUrlOverride;
    m_DispatchConfig.lineFormatUrl =
        m_NewerEventsUrlOverride.empty() ? m_Config.newerEventsUrl : m_NewerEventsUrlOverride;
    m_DispatchConfig.format =
        m_BaseProtocolVersion != 0 ? CloudWebService::kDispatchLines : CloudWebService::kDispatchJsonDocument;
    m_DispatchConfig.eventsPerRequest = grouping.maxNumInGroup;
    m_DispatchConfig.retryDelays = m_Config.session.retryDelays;
    m_DispatchConfig.archiveExpiry = grouping.archivedSessionExpiryTimeInSec;
    m_DispatchConfig.continuousRequestLimit = grouping.maxContinuousRequest;
    m_DispatchConfig.continuousRequestPause = grouping.maxContinuousRequestTimeoutInSec;
    CloudWebService::WWWRestHeaderMap headers;
    if (m_Header.debugDevice)
        headers[core::string("debug_device")] = "true";
    m_CloudService->StartDispatch(m_DispatchConfig, &headers);

    // Read before the flag is set below, since CheckDeviceInfo must know whether this is the first
    // run: a fresh install sends an install event but no update event.
    const bool wasInstalled = m_Values->installed;
    if (newSession)
    {
        AppStartEvent start;
        SendEvent(start, kSendAtOnce);
        if (!wasInstalled)
        {
            DeviceFacts facts;
            GetDeviceFacts(facts, false);
            AppInstallEvent install;
            install.engineVersion = facts.engineVersion;
            install.applicationVersion = facts.applicationVersion;
            SendEvent(install, kSendAtOnce);
            m_Values->installed = true;
        }
    }
    CheckDeviceInfo(wasInstalled);
    // Saved after CheckDeviceInfo so that the installed flag, the hash and the versions are stored
    // together.
    SaveValues();
    Mutex::AutoLock lock(m_QueueMutex);
    for (EventRecord* record : m_PendingEvents)
    {
        m_CloudService->QueueEvent(record);
        // Drops the reference the client has held since QueueEvent put the record in the list.
        record->Release();
    }
    m_PendingEvents.clear();
    m_NewSession = false;
}

void BaseTarvoConnectClient::CheckDeviceInfo(bool wasInstalled)
{
    DeviceFacts facts;
    GetDeviceFacts(facts, false);
    DeviceInfoEvent device(facts);
    // Two filters save a repeated event: the facts last seen by this object, then the hash stored
    // by an earlier run. The last facts are updated even when nothing is sent.
    const bool changed = device.operatingSystem != m_LastOperatingSystem ||
                         device.applicationVersion != m_LastApplicationVersion ||
                         device.engineVersion != m_LastEngineVersion || device.rooted != m_LastRooted ||
                         device.debugBuild != m_LastDebugBuild;
    m_LastOperatingSystem = device.operatingSystem;
    m_LastApplicationVersion = device.applicationVersion;
    m_LastEngineVersion = device.engineVersion;
    m_LastRooted = device.rooted;
    m_LastDebugBuild = device.debugBuild;
    if (!changed || device.hash == m_Values->deviceInfoHash)
        return;
    device.FillDetails();
    m_Values->deviceInfoHash = device.hash;
    bool updateSent = false;
    if (wasInstalled)
    {
        // Carries only what changed: with stored engine 1 and device engine 2 but the same
        // application version, just the engine version is filled. With both equal no update is
        // sent, though the device event still is.
        AppUpdateEvent update;
        if (m_Values->engineVersion != device.engineVersion)
            update.engineVersion = device.engineVersion;
        if (m_Values->applicationVersion != device.applicationVersion)
            update.applicationVersion = device.applicationVersion;
        if (!update.engineVersion.empty() || !update.applicationVersion.empty())
        {
            SendEvent(update, kSendAtOnce);
            updateSent = true;
        }
    }
    SendEvent(device, kSendAtOnce);
    // In the remaining case the stored versions already equal the device's, so there is nothing to
    // write.
    if (updateSent || !wasInstalled)
    {
        m_Values->engineVersion = device.engineVersion;
        m_Values->applicationVersion = device.applicationVersion;
    }
}

bool BaseTarvoConnectClient::SendEvent(CloudServiceEvent& event, int32_t flags)
{
    EventRecord* record = EventRecord::Create(core::string(kMemCloudService));
    event.SetTs(WallMilliseconds());
    event.ToJson(record->text, static_cast<uint32_t>(m_EventVersion), m_ServiceName);
    record->flags = event.GetFlags();
    // With base version 0 and event version 1, the start values of TarvoConnectClient, the record
    // is marked as lines. A config with protocolVersion 0 makes both equal, and the record keeps
    // the mode it was created with.
    if (m_BaseProtocolVersion != m_EventVersion)
        record->formatMode = m_EventVersion != 0 ? CloudWebService::kEventFormatLines : 1;
    return QueueEvent(record, flags);
}

// Takes over the caller's reference: it is released once the handler has been given the record, or
// kept with the list until the list is emptied. True for a waiting event means only that it was
// stored.
bool BaseTarvoConnectClient::QueueEvent(EventRecord* record, int32_t flags)
{
    if (m_CloudService != nullptr && ((flags & kSendAtOnce) || m_State.load() == kStateRunning))
    {
        const bool queued = m_CloudService->QueueEvent(record);
        record->Release();
        return queued;
    }
    Mutex::AutoLock lock(m_QueueMutex);
    m_PendingEvents.push_back(record);
    return true;
}

size_t BaseTarvoConnectClient::GetPendingEventCount()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return m_PendingEvents.size();
}

void BaseTarvoConnectClient::ReportAppRunning()
{
    SendAppRunningEvent();
    SaveValues();
}

void BaseTarvoConnectClient::OnEnterPaused()
{
    // Reported before the state changes: for a client leaving Running, QueueEvent then still hands
    // the event to the handler instead of putting it in the waiting list.
    ReportAppRunning();
    SetState(kStatePaused);
    if (m_CloudService != nullptr)
    {
        m_CloudService->FlushAll();
        m_CloudService->PauseEventSession(true);
    }
}

void BaseTarvoConnectClient::OnEnterStopped()
{
    // A paused client already reported when it entered Paused.
    if (m_State.load() == kStateRunning)
        ReportAppRunning();
    AppStopEvent stop;
    // Needs kSendAtOnce because a client stopped from Paused is not Running, and the event would
    // end up in the waiting list.
    SendEvent(stop, kSendAtOnce);
    if (m_CloudService != nullptr)
    {
        m_CloudService->FlushAll();
        // Holds the caller for up to kStopSendSeconds. It must precede StopEventSession and
        // StopDispatch, as it relies on both still being active.
        m_CloudService->SendClosedBlocks(kStopSendSeconds);
    }
    // From here on a late OnFileRead, OnDownloadComplete or ConfigRequestCallback returns without
    // effect.
    SetState(kStateStopped);
    if (m_CloudService != nullptr)
    {
        m_CloudService->StopEventSession();
        m_CloudService->StopDispatch();
    }
}

bool BaseTarvoConnectClient::StopService()
{
    // After a stop m_CloudService is null, so a repeated call returns false here.
    if (m_State.load() == kStateNone || m_CloudService == nullptr || m_InTransition)
        return false;
    ChangeState(kStateStopped);
    if (m_ConnectListenerRegistered)
    {
        m_ConfigListeners->GetCallbacks(core::string("connect")).Unregister(&ReadConnectSection, &m_Config);
        m_ConnectListenerRegistered = false;
    }
    // Detached before the reference is dropped, because the handler is shared and may outlive this
    // client's use of it.
    m_CloudService->SetListener(nullptr);
    CloudWebService::CloudWebServicesManager::Get().ReleaseHandler(m_CloudService);
    m_CloudService = nullptr;
    return true;
}

namespace
{
void ConnectClientTick(uint32_t secondsSinceStartup)
{
    GetTarvoConnectClient()->Tick(secondsSinceStartup);
}

// "http://" or "https://" followed by a host.
bool IsServiceUrl(const core::string& url)
{
    // The comparison is case-sensitive. The size test comes first so that the character after the
    // scheme can be read; a slash there means the host is missing.
    const std::string_view text(url.c_str(), url.size());
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")})
        if (text.size() > scheme.size() && text.substr(0, scheme.size()) == scheme && text[scheme.size()] != '/')
            return true;
    return false;
}
} // namespace

bool BaseTarvoConnectClient::InitializeFromSettings()
{
    TarvoConnectSettings* settings = GetTarvoConnectSettings();
    if (settings == nullptr)
        return false;
    int32_t mode = 0;
    // Test mode also works where IsNormalPlayerRun is false.
    if (settings->testMode)
    {
        // Data aims the client at a service: anything but a web address leaves it off.
        for (const core::string* url : {&settings->testConfigUrl, &settings->testEventUrl})
            if (!url->empty() && !IsServiceUrl(*url))
            {
                WarningStringOnce(
                    Format("Analytics: the connect settings' test URL \"%s\" is not an http or https address; "
                           "analytics stays off",
                           url->c_str())
                        .c_str());
                return false;
            }
        SetUrlOverrides(settings->testConfigUrl, settings->testEventUrl);
        // Passed on as the folder flags, so 1 is kCloudFolderDeleteArchive and 2
        // kCloudFolderDeleteService; values such as -1 or 3 fall back to 0.
        mode = settings->testInitMode >= 0 && settings->testInitMode <= 2 ? settings->testInitMode : 0;
    }
    else if (!IsNormalPlayerRun())
        return false;
    adsEnabled = settings->ads.enabled;
    // Set before Initialize, which reads the user id for the header through this cache.
    SetCloudUserIdCache(&settings->cloudUserIdCache);
    const PlayerSettings* player = GetPlayerSettings();
    return Initialize(player != nullptr ? player->cloudProjectId : core::string(),
                      player != nullptr ? GuidText(player->productGUID) : core::string(), mode);
}

void BaseTarvoConnectClient::Tick(uint32_t now)
{
    if (!periodicReports || m_State.load() != kStateRunning)
        return;
    // Zero marks that no tick has been counted yet: the first one only sets the starting point and
    // reports nothing.
    if (m_LastTickTime == 0)
    {
        m_LastTickTime = now;
        return;
    }
    // Time spent outside Running counts too, since m_LastTickTime stands still there; the first
    // tick after a long pause can report at once.
    if (now - m_LastTickTime < m_TickInterval)
        return;
    const dynamic_array<int32_t>& intervals = m_Config.appRunningIntervals;
    // The index moves up to the last interval and stays there. With intervals 60, 300 and a first
    // tick at 100, reports follow at 160, 460, 760 and so on. An empty list gives 3600.
    if (m_TickIndex + 1 < intervals.size())
        ++m_TickIndex;
    m_TickInterval = intervals.empty() ? 3600u : static_cast<uint32_t>(intervals[m_TickIndex]);
    m_LastTickTime = now;
    SendAppRunningEvent();
}

TarvoConnectClient::TarvoConnectClient()
    : BaseTarvoConnectClient(&m_PersistentValues), m_ElapsedTime(&SessionElapsedTime)
{
    m_ServiceName = "analytics";
    m_BaseProtocolVersion = 0;
    m_EventVersion = 1;
    m_ConfigListeners->GetCallbacks(core::string("prefs")).Register(&RemoteSettingsStore::OnPrefs, &m_RemoteSettings);
    m_RemoteSettings.SetNotice(&QueueRemoteSettingsNotice, nullptr);
}

TarvoConnectClient::~TarvoConnectClient()
{
    if (m_HooksRegistered)
        GetGlobalCallbacks().analyticsSessionChanged.Unregister(&OnSessionStateChanged);
    m_ConfigListeners->GetCallbacks(core::string("prefs")).Unregister(&RemoteSettingsStore::OnPrefs, &m_RemoteSettings);
    // Not left to the base destructor: stopping saves m_PersistentValues through m_Values and
    // sends the running event, and both belong to this class, whose members are gone by then.
    StopService();
}

bool TarvoConnectClient::SendEvent(CloudServiceEvent& event, int32_t flags)
{
    // With the switch at 0 no record is created and the caller gets false.
    return m_SendSwitch != 0 && BaseTarvoConnectClient::SendEvent(event, flags);
}

core::string TarvoConnectClient::GetDeviceIdentifier() const
{
    if (m_LimitIdentifier)
        return core::string("unknown");
    DeviceFacts facts;
    GetDeviceFacts(facts, false);
    return facts.vendorIdentifier;
}

CloudServiceHandler* TarvoConnectClient::CreateCloudService()
{
    return CloudWebService::CloudWebServicesManager::Get().GetOrCreateHandler(CloudWebService::kCloudServiceAnalytics);
}

void TarvoConnectClient::OnEnterInitialized()
{
    DeviceFacts facts;
    GetDeviceFacts(facts, false);
    m_Header.deviceId = GetDeviceIdentifier();
    m_Header.buildGuid = facts.buildGuid;
    BaseTarvoConnectClient::OnEnterInitialized();
}

void TarvoConnectClient::RequestAdsId()
{
    if (adsEnabled && IsNormalPlayerRun() && !m_LimitIdentifier)
        GetAdsIdHandler()->Request(this);
}

void TarvoConnectClient::OnAdsIdRead(const core::string& identifier, bool trackingEnabled, const core::string& error)
{
    if (!error.empty() || identifier.empty())
        return;
    // Sent without kSendAtOnce, so an identifier that arrives early waits until the client runs.
    DeviceInfoEvent event(identifier, trackingEnabled);
    SendEvent(event, 0);
}

void TarvoConnectClient::SendAppRunningEvent()
{
    // Without a time source 0 is reported. The division cuts: 61500 becomes 61.
    const uint64_t elapsed = m_ElapsedTime != nullptr ? m_ElapsedTime() : 0;
    AppRunningEvent running(static_cast<uint32_t>(elapsed / 1000), static_cast<uint32_t>(m_FocusTime / 1000),
                            static_cast<uint32_t>(m_PlayTime / 1000), static_cast<uint32_t>(m_UserTime / 1000));
    running.localTimeOffset = GetLocalTimeOffset();
    SendEvent(running, 0);
}

TarvoConnectClient* GetTarvoConnectClient()
{
    // The static's initialiser runs once, so the hooks are registered once. Both hooks call this
    // function, so neither may fire before the initialiser returns: re-entering it is undefined.
    static TarvoConnectClient* client = []
    {
        TarvoConnectClient* made = TARVO_NEW(TarvoConnectClient, kMemDefault)();
        GetGlobalCallbacks().analyticsSessionChanged.Register(&OnSessionStateChanged);
        CloudWebService::CloudWebServicesManager::Get().SetTickListener(&ConnectClientTick);
        return made;
    }();
    return client;
}
} // namespace Connect
} // namespace TarvoEngine
