#include "Runtime/Analytics/ConnectShell.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace TarvoEngine
{
namespace Connect
{
namespace
{
ConnectShellQueries g_Queries;
Mutex g_PreferencesMutex;
} // namespace

const ConnectShellQueries& GetConnectShellQueries()
{
    return g_Queries;
}

void SetConnectShellQueries(const ConnectShellQueries& queries)
{
    g_Queries = queries;
    NoteSeamInstalled("SetConnectShellQueries", queries.deviceFacts != nullptr);
}

void GetDeviceFacts(DeviceFacts& out, bool details)
{
    if (g_Queries.deviceFacts != nullptr)
        g_Queries.deviceFacts(out, details);
}

core::string GetConnectPreference(const char* key, const char* defaultValue)
{
    Mutex::AutoLock lock(g_PreferencesMutex);
    return g_Queries.getPreferenceString != nullptr ? g_Queries.getPreferenceString(key, defaultValue)
                                                    : core::string(defaultValue);
}

bool SetConnectPreference(const char* key, const char* value)
{
    Mutex::AutoLock lock(g_PreferencesMutex);
    return g_Queries.setPreferenceString != nullptr && g_Queries.setPreferenceString(key, value);
}

bool SaveConnectPreferences()
{
    Mutex::AutoLock lock(g_PreferencesMutex);
    return g_Queries.savePreferences != nullptr && g_Queries.savePreferences();
}

core::string GuidText(const SerializedGUID& guid)
{
    static const char kDigits[] = "0123456789abcdef";
    core::string text;
    for (uint32_t word : guid.data)
        for (int nibble = 0; nibble < 8; ++nibble)
            text += kDigits[(word >> (nibble * 4)) & 0xF];
    return text;
}
} // namespace Connect
} // namespace TarvoEngine
