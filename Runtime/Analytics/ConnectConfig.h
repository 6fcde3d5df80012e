#pragma once
// What the connect client keeps beside its events: the service's configuration (cached as the
// service folder's "config"; its "connect" section tunes the client, the batcher and the
// dispatcher, its "prefs" section holds remote settings for the scripts), the persistent values
// remembered across runs ("values") and the cloud user id. A configuration is remote input: it is
// read with a size bound, a text that does not parse or a section that is not an object changes
// nothing, and members go through the JSON reader's conversions.
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Serialization/JsonTransfer.h"

#include <atomic>
#include <cstdint>
#include <map>

namespace TarvoEngine
{
namespace CloudWebService
{
class CloudServiceHandler;
}
namespace Connect
{
// The sizes above which a cached "config" or "values" is not read.
const size_t kConfigFileLimit = 1u << 20;
const size_t kValuesFileLimit = 64u << 10;
// Integer lists take at most this many entries of a configuration's array.
const size_t kConfigArrayLimit = 20;

// The defaults of the three hosts (names that never resolve: only a configuration or the
// connect settings can point the client at a real service).
extern const char* const kDefaultEventsUrl;
extern const char* const kDefaultNewerEventsUrl;
extern const char* const kDefaultConfigUrl;

struct GroupingConfig
{
    int32_t maxNumInQueue = 300;
    int32_t maxNumInGroup = 30;
    int32_t minWaitNumInGroup = 1;
    int32_t maxTimeoutInSec = 300;
    int32_t archivedSessionExpiryTimeInSec = 2592000;
    int32_t maxContinuousRequest = 20;
    int32_t maxContinuousRequestTimeoutInSec = 60;

    static const char* GetTypeString() { return "GroupingConfig"; }
    void Transfer(JsonTransferReader& reader);
};

struct SessionConfig
{
    SessionConfig();
    int32_t resumeTimeoutInSec = 1800;
    dynamic_array<int32_t> retryDelays;
    GroupingConfig grouping;

    static const char* GetTypeString() { return "SessionConfig"; }
    void Transfer(JsonTransferReader& reader);
};

struct ConfigValue
{
    ConfigValue();
    bool enabled = true;
    core::string eventsUrl;
    core::string newerEventsUrl;
    core::string configUrl; // never read from a file
    int32_t protocolVersion = -1;
    dynamic_array<int32_t> appRunningIntervals;
    SessionConfig session;

    static const char* GetTypeString() { return "ConfigValue"; }
    void Transfer(JsonTransferReader& reader);
};

// The listener of the "connect" section: `userData` is the ConfigValue.
void ReadConnectSection(const void* userData, const core::string& key, JsonTransferReader& reader);

typedef CallbackArray<const core::string&, JsonTransferReader&> ConfigCallbacks;

// Top-level configuration keys to their listeners; shared by reference count.
class ConfigListenerMap
{
  public:
    static ConfigListenerMap* Create();
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    // Added empty on first use; keys are never removed.
    ConfigCallbacks& GetCallbacks(const core::string& key);
    // Calls, in key order, the listeners of every key the document's top level has. False for a
    // text that does not parse.
    bool Dispatch(const core::string& text);

    ConfigListenerMap() = default;
    ~ConfigListenerMap();
    ConfigListenerMap(const ConfigListenerMap&) = delete;
    ConfigListenerMap& operator=(const ConfigListenerMap&) = delete;

  private:
    std::map<core::string, ConfigCallbacks*> m_Listeners;
    std::atomic<int32_t> m_RefCount{1};
};

enum RemoteSettingKind : int32_t
{
    kRemoteSettingInt = 0,
    kRemoteSettingFloat = 1,
    kRemoteSettingBool = 2,
    kRemoteSettingString = 3,
};

struct RemoteSettingValue
{
    int32_t kind = kRemoteSettingInt;
    union
    {
        int32_t intValue;
        float floatValue;
        bool boolValue;
        uint64_t raw = 0;
    };
    core::string text;
};

// The "prefs" section, replaced whole by each configuration that has one.
class RemoteSettingsStore
{
  public:
    // The listener of "prefs": `userData` is the store. Tells the notice after filling it.
    static void OnPrefs(const void* userData, const core::string& key, JsonTransferReader& reader);
    // Called on the listener's thread after a fill (the client queues the scripts' notice).
    void SetNotice(void (*notice)(void* data), void* data)
    {
        m_Notice = notice;
        m_NoticeData = data;
    }
    bool Get(const core::string& key, RemoteSettingValue& out);
    size_t GetCount();
    bool registered = false;

  private:
    void Fill(JsonTransferReader& prefs);
    std::map<core::string, RemoteSettingValue> m_Values;
    Mutex m_Mutex;
    void (*m_Notice)(void*) = nullptr;
    void* m_NoticeData = nullptr;
};

class BasePersistentValues
{
  public:
    BasePersistentValues();
    virtual ~BasePersistentValues() = default;
    virtual void Reset();
    virtual void Read(JsonTransferReader& reader);
    virtual void Write(JsonTransferWriter& writer);

    core::string configEntityTag;
    core::string engineVersion;
    core::string applicationVersion;
    uint32_t deviceInfoHash = 0;
    bool installed = false;
};

class PersistentValues : public BasePersistentValues
{
  public:
    void Reset() override;
    void Read(JsonTransferReader& reader) override;
    void Write(JsonTransferWriter& writer) override;
    core::string ToJson();
    void FromJson(const core::string& text);

    uint64_t customEventTime = 0;
    uint32_t customEventCount = 0;
};

// "values" in the handler's service folder with file storage (a persistent data path), else the
// preference "tarvo.analytics_values".
bool SaveValues(CloudWebService::CloudServiceHandler& handler, PersistentValues& values);
// Leaves `values` as they are when nothing (or nothing within the size bound) is stored.
bool RestoreValues(CloudWebService::CloudServiceHandler& handler, PersistentValues& values);

// The installation's id, cached in `cache`: the preference "tarvo.cloud_userid" (32 zeros count as
// none), else the older client's id, else a new random one, stored and saved.
core::string GetCloudUserId(core::string& cache);
} // namespace Connect
} // namespace TarvoEngine
