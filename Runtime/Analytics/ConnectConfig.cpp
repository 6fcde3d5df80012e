/*
 * Reads service configurations into live settings and keeps the client's small state between runs.
 * ConfigListenerMap parses a document once and hands the reader to the listeners under each
 * top-level key. From there ReadConnectSection updates a ConfigValue in place, and
 * RemoteSettingsStore::OnPrefs refills the settings that Get serves under a lock. SaveValues and
 * RestoreValues pick file or preference by the same test, so one finds what the other stored.
 * GetCloudUserId stands apart and works on a cache, the preferences and the older client's id.
 */
#include "Runtime/Analytics/ConnectConfig.h"

#include "Runtime/Analytics/CloudServiceHandler.h"
#include "Runtime/Analytics/ConnectShell.h"
#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Objects/GameObjectUtility.h"

#include <string_view>

namespace TarvoEngine
{
namespace Connect
{
// The header's extern declarations give these pointers external linkage; a const at namespace
// scope is otherwise private to its source file, and other users would fail to link.
const char* const kDefaultEventsUrl = "https://events.tarvo-analytics.invalid/v1/events";
const char* const kDefaultNewerEventsUrl = "https://collect.tarvo-analytics.invalid/v1/events";
const char* const kDefaultConfigUrl = "https://config.tarvo-analytics.invalid";

namespace
{
const char* const kValuesFile = "values";
const char* const kValuesPreference = "tarvo.analytics_values";
const char* const kCloudUserIdPreference = "tarvo.cloud_userid";
const char* const kZeroUserId = "00000000000000000000000000000000";

// The list rule of the configuration's integer arrays: the first entries up to the limit, zeros
// skipped; a list without any non-zero entry keeps the current one.
void ReadIntegerList(JsonTransferReader& reader, const char* name, dynamic_array<int32_t>& list)
{
    // A member that is missing or not an array stops here, so the list keeps its current entries.
    if (reader.GetChildKind(name) != JsonTransferReader::kChildArray)
        return;
    dynamic_array<int32_t> read(kMemDynamicArray);
    reader.Transfer(read, name);
    bool replaced = false;
    // The limit counts positions, zeros included: of 25 entries whose first three are 0, the loop
    // looks at 20 and keeps 17.
    for (size_t i = 0; i < read.size() && i < kConfigArrayLimit; ++i)
    {
        if (read[i] == 0)
            continue;
        // The old entries go only when the first non-zero one turns up, so [0, 0] changes nothing
        // while [0, 5, 0, 7] leaves 5 and 7.
        if (!replaced)
            list.clear();
        replaced = true;
        list.push_back(read[i]);
    }
}

void ReadUnsigned(JsonTransferReader& reader, const char* name, int32_t& field)
{
    // The reader works on an unsigned copy, and the signed field is written only if the member was
    // read; a missing member keeps the field's value.
    uint32_t value = static_cast<uint32_t>(field);
    reader.Transfer(value, name);
    if (reader.DidReadLastProperty())
        field = static_cast<int32_t>(value);
}

bool IsObject(JsonTransferReader& reader, const char* name)
{
    return reader.GetChildKind(name) == JsonTransferReader::kChildObject;
}

// Lets the reader enter "prefs" and hand its members to the store.
struct PrefsSection
{
    // A function pointer, because Fill is private to the store: OnPrefs, being a member, supplies
    // the lambda that may call it.
    void (*fill)(void* store, JsonTransferReader& reader);
    void* store;
    static const char* GetTypeString() { return "RemoteSettings"; }
    void Transfer(JsonTransferReader& reader) { fill(store, reader); }
};
} // namespace

void GroupingConfig::Transfer(JsonTransferReader& reader)
{
    ReadUnsigned(reader, "max_num_in_queue", maxNumInQueue);
    ReadUnsigned(reader, "max_num_in_group", maxNumInGroup);
    ReadUnsigned(reader, "min_wait_num_in_group", minWaitNumInGroup);
    ReadUnsigned(reader, "max_timeout_in_sec", maxTimeoutInSec);
    ReadUnsigned(reader, "archived_session_expiry_time_in_sec", archivedSessionExpiryTimeInSec);
    ReadUnsigned(reader, "max_continuous_request", maxContinuousRequest);
    ReadUnsigned(reader, "max_continuous_request_timeout_in_sec", maxContinuousRequestTimeoutInSec);
}

SessionConfig::SessionConfig() : retryDelays(kMemDynamicArray)
{
    for (int32_t delay : {1, 2, 30, 60, 120, 300})
        retryDelays.push_back(delay);
}

void SessionConfig::Transfer(JsonTransferReader& reader)
{
    // Zero stands for no value: a resume of 0 keeps the current timeout (1800 at first), just as a
    // missing member does.
    int32_t resume = 0;
    reader.Transfer(resume, "resume_timeout_in_sec");
    if (reader.DidReadLastProperty() && resume != 0)
        resumeTimeoutInSec = resume;
    ReadIntegerList(reader, "dispatch_retry_in_sec", retryDelays);
    // The section is read into the existing struct, so one that holds just max_num_in_queue leaves
    // the other six limits as they were.
    if (IsObject(reader, "grouping"))
        reader.Transfer(grouping, "grouping");
}

ConfigValue::ConfigValue()
    : eventsUrl(kDefaultEventsUrl, kMemCloudService), newerEventsUrl(kDefaultNewerEventsUrl, kMemCloudService),
      configUrl(kDefaultConfigUrl, kMemCloudService), appRunningIntervals(kMemDynamicArray)
{
    for (int32_t interval : {60, 120, 120, 300, 600, 900})
        appRunningIntervals.push_back(interval);
}

// Nothing is read into configUrl, so a configuration can change both events addresses but not the
// address for configurations.
void ConfigValue::Transfer(JsonTransferReader& reader)
{
    reader.Transfer(enabled, "enabled");
    reader.Transfer(eventsUrl, "events_end_point");
    reader.Transfer(newerEventsUrl, "events_new_end_point");
    reader.Transfer(protocolVersion, "protocol_version");
    ReadIntegerList(reader, "app_running_timeout_in_sec", appRunningIntervals);
    if (IsObject(reader, "session"))
        reader.Transfer(session, "session");
}

void ReadConnectSection(const void* userData, const core::string& key, JsonTransferReader& reader)
{
    // The callback passes its user data as const, so the ConfigValue registered for this listener
    // must not itself be a const object.
    if (IsObject(reader, key.c_str()))
        reader.Transfer(*static_cast<ConfigValue*>(const_cast<void*>(userData)), key.c_str());
}

ConfigListenerMap* ConfigListenerMap::Create()
{
    // The count starts at 1 and that reference is the caller's: it owes one Release without
    // calling AddRef first.
    return TARVO_NEW(ConfigListenerMap, kMemDefault)();
}

void ConfigListenerMap::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 marks the last owner. The
    // acquire-release order makes the other owners' earlier writes visible before the delete.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TARVO_DELETE(this, kMemDefault);
}

ConfigListenerMap::~ConfigListenerMap()
{
    for (auto& entry : m_Listeners)
        TARVO_DELETE(entry.second, kMemDefault);
}

// The lists are held by pointer and stay until the destructor, so a returned reference is good for
// as long as the map lives. A new list is allocated only when the key is missing, so repeated
// calls leave nothing behind to free.
ConfigCallbacks& ConfigListenerMap::GetCallbacks(const core::string& key)
{
    auto it = m_Listeners.find(key);
    if (it == m_Listeners.end())
        it = m_Listeners.emplace(core::string(key, kMemDefault), TARVO_NEW(ConfigCallbacks, kMemDefault)()).first;
    return *it->second;
}

bool ConfigListenerMap::Dispatch(const core::string& text)
{
    // Matching listeners all get this one reader and enter their own key. A key's value may be of
    // the wrong kind, which is why ReadConnectSection and OnPrefs test for an object themselves.
    // The walk takes no lock, so no other thread may add a key meanwhile.
    JsonTransferReader reader(text.c_str());
    if (!reader.IsValid())
        return false;
    // A root that is not an object has no members: no listener is called.
    for (auto& entry : m_Listeners)
        if (reader.GetChildKind(entry.first.c_str()) != JsonTransferReader::kChildMissing)
            entry.second->Invoke(entry.first, reader);
    // True says that the text parsed, even if no key had a listener.
    return true;
}

void RemoteSettingsStore::OnPrefs(const void* userData, const core::string& key, JsonTransferReader& reader)
{
    RemoteSettingsStore* store = static_cast<RemoteSettingsStore*>(const_cast<void*>(userData));
    if (!IsObject(reader, key.c_str()))
        return;
    PrefsSection section{[](void* s, JsonTransferReader& r) { static_cast<RemoteSettingsStore*>(s)->Fill(r); }, store};
    reader.Transfer(section, key.c_str());
    // Fill has released the mutex by now, so the notice may call Get or GetCount without a
    // deadlock. An empty object also gets here, after clearing the values.
    if (store->m_Notice != nullptr)
        store->m_Notice(store->m_NoticeData);
}

void RemoteSettingsStore::Fill(JsonTransferReader& prefs)
{
    dynamic_array<core::string> names(kMemCloudService);
    prefs.GetChildNames(names);
    // Clearing and refilling under one lock means that Get on another thread finds the old set or
    // the new one, not a mixture.
    Mutex::AutoLock lock(m_Mutex);
    m_Values.clear();
    for (const core::string& name : names)
    {
        // A repeated name: the first one stays (the reader finds the first too).
        if (m_Values.find(name) != m_Values.end())
            continue;
        RemoteSettingValue value;
        switch (prefs.GetChildKind(name.c_str()))
        {
        case JsonTransferReader::kChildInt32:
            value.kind = kRemoteSettingInt;
            prefs.Transfer(value.intValue, name.c_str());
            break;
        case JsonTransferReader::kChildNumber:
        {
            double number = 0;
            prefs.Transfer(number, name.c_str());
            // The number is narrowed to float, so 0.1 comes back as about 0.100000001.
            value.kind = kRemoteSettingFloat;
            value.floatValue = static_cast<float>(number);
            break;
        }
        case JsonTransferReader::kChildBool:
            value.kind = kRemoteSettingBool;
            prefs.Transfer(value.boolValue, name.c_str());
            break;
        case JsonTransferReader::kChildString:
            value.kind = kRemoteSettingString;
            prefs.Transfer(value.text, name.c_str());
            break;
        // The continue belongs to the for loop: such a member skips the emplace below, and Get
        // reports it as absent.
        default:
            continue; // null, arrays, objects and integers beyond 32 bits have no stored form
        }
        m_Values.emplace(name, value);
    }
}

bool RemoteSettingsStore::Get(const core::string& key, RemoteSettingValue& out)
{
    Mutex::AutoLock lock(m_Mutex);
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        return false;
    // Copied while the lock is held, so the caller's value outlives the next Fill. When the key is
    // missing, out is not touched.
    out = it->second;
    return true;
}

size_t RemoteSettingsStore::GetCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Values.size();
}

BasePersistentValues::BasePersistentValues()
    : configEntityTag(kMemCloudService), engineVersion(kMemCloudService), applicationVersion(kMemCloudService)
{
}

// Both version strings survive a reset; the tag, the hash and the installed flag do not.
void BasePersistentValues::Reset()
{
    configEntityTag.clear();
    deviceInfoHash = 0;
    installed = false;
}

void BasePersistentValues::Read(JsonTransferReader& reader)
{
    // These names must match those in Write, whose text is read back in a later run; a name
    // changed on one side loses the stored value.
    reader.Transfer(configEntityTag, "config_etag");
    reader.Transfer(deviceInfoHash, "app_info_hash");
    reader.Transfer(installed, "app_installed");
    reader.Transfer(engineVersion, "engine_ver");
    reader.Transfer(applicationVersion, "app_ver");
}

void BasePersistentValues::Write(JsonTransferWriter& writer)
{
    writer.Transfer(configEntityTag, "config_etag");
    writer.Transfer(deviceInfoHash, "app_info_hash");
    writer.Transfer(installed, "app_installed");
    writer.Transfer(engineVersion, "engine_ver");
    writer.Transfer(applicationVersion, "app_ver");
}

void PersistentValues::Reset()
{
    BasePersistentValues::Reset();
    customEventTime = 0;
    customEventCount = 0;
}

void PersistentValues::Read(JsonTransferReader& reader)
{
    BasePersistentValues::Read(reader);
    reader.Transfer(customEventTime, "custom_event_time");
    reader.Transfer(customEventCount, "custom_event_count");
}

void PersistentValues::Write(JsonTransferWriter& writer)
{
    // Base and derived members share one flat object, so a name added here must not repeat one of
    // the base's.
    BasePersistentValues::Write(writer);
    writer.Transfer(customEventTime, "custom_event_time");
    writer.Transfer(customEventCount, "custom_event_count");
}

core::string PersistentValues::ToJson()
{
    JsonTransferWriter writer;
    Write(writer);
    core::string out(kMemCloudService);
    writer.OutputToString(out);
    return out;
}

void PersistentValues::FromJson(const core::string& text)
{
    JsonTransferReader reader(text.c_str());
    // A text that does not parse leaves all values as they were.
    if (reader.IsValid())
        Read(reader);
}

bool SaveValues(CloudWebService::CloudServiceHandler& handler, PersistentValues& values)
{
    const core::string text = values.ToJson();
    // RestoreValues makes the same test. The two must change together, or values would be written
    // to one place and looked up in the other.
    if (!GetPersistentDataPath().empty())
        return handler.WriteFile(core::string(kValuesFile), text);
    return SetConnectPreference(kValuesPreference, text.c_str());
}

bool RestoreValues(CloudWebService::CloudServiceHandler& handler, PersistentValues& values)
{
    core::string text(kMemCloudService);
    if (!GetPersistentDataPath().empty())
    {
        if (!handler.ReadFile(core::string(kValuesFile), text, kValuesFileLimit) || text.empty())
            return false;
    }
    else
    {
        text = GetConnectPreference(kValuesPreference, "");
        // The preference call takes no limit as ReadFile does, so the size is checked here: 65536
        // bytes pass, 65537 do not.
        if (text.empty() || text.size() > kValuesFileLimit)
            return false;
    }
    values.FromJson(text);
    // True says that a text of fitting size was found; FromJson does not report whether it parsed.
    return true;
}

core::string GetCloudUserId(core::string& cache)
{
    // Whichever source below supplies the id also fills the cache, so later calls with the same
    // cache end here without touching the preferences.
    if (!cache.empty())
        return cache;
    cache = GetConnectPreference(kCloudUserIdPreference, "");
    if (!cache.empty() && cache != kZeroUserId)
        return cache;
    // Tried before a random id is made, so an installation known to the older client keeps its id.
    // The id is then copied to the preference, where later lookups find it first.
    cache = CloudWebService::ReadLegacyAnalyticsUserId();
    if (!cache.empty())
    {
        SetConnectPreference(kCloudUserIdPreference, cache.c_str());
        return cache;
    }
    unsigned char bytes[16];
    GenerateUUID(bytes);
    cache = UUIDToString(bytes);
    SetConnectPreference(kCloudUserIdPreference, cache.c_str());
    SaveConnectPreferences();
    return cache;
}
} // namespace Connect
} // namespace TarvoEngine
