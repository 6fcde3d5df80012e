/*
 * Keeps the UI suites' preferences in one map of texts and registers the probe type. The setters
 * store each value as text, and the getters parse it back or return the caller's fallback, so an
 * int 5 can also be read as the float 5.
 */
#include "Tests/Game/UI/UiTestSupport.h"

#include "Platform/Qorvex/Reflection.h"

#include <cstdlib>

QV_DEFINE_TYPE(GameTest::LocalizeProbe, "GameTest", "LocalizeProbe")
{
    t.Method<&LocalizeProbe::OnLocalize>("OnLocalize", qv::kMethodAttrPrivate);
}

namespace GameTest
{
std::map<std::string, std::string>& UiPreferences()
{
    static std::map<std::string, std::string> prefs;
    return prefs;
}

ScriptingShellQueries UiShellQueries()
{
    // Starts from the installed queries, so entries that aren't replaced below stay as they were.
    // The caller has to install the result.
    ScriptingShellQueries q = GetScriptingShellQueries();
    q.setPreferenceInt = [](const char* key, int32_t value)
    {
        UiPreferences()[key] = std::to_string(value);
        return true;
    };
    q.setPreferenceFloat = [](const char* key, float value)
    {
        // to_string writes six decimals, so 0.0000001 is stored as 0.000000 and reads back as 0.
        UiPreferences()[key] = std::to_string(value);
        return true;
    };
    q.setPreferenceString = [](const char* key, const char* value)
    {
        UiPreferences()[key] = value;
        return true;
    };
    q.getPreferenceInt = [](std::string_view key, int32_t fallback)
    {
        auto found = UiPreferences().find(std::string(key));
        return found == UiPreferences().end() ? fallback : int32_t(std::atoi(found->second.c_str()));
    };
    q.getPreferenceFloat = [](std::string_view key, float fallback)
    {
        auto found = UiPreferences().find(std::string(key));
        return found == UiPreferences().end() ? fallback : std::strtof(found->second.c_str(), nullptr);
    };
    q.getPreferenceString = [](const char* key, const char* fallback)
    {
        auto found = UiPreferences().find(key);
        return core::string(found == UiPreferences().end() ? fallback : found->second.c_str());
    };
    q.hasPreference = [](const char* key) { return UiPreferences().count(key) != 0; };
    q.deletePreference = [](const char* key) { UiPreferences().erase(key); };
    return q;
}

void EnsureUiTestTypes()
{
    // The static's initialiser runs once, so every SetUp may call this without registering the
    // type twice.
    static const bool registered = []
    {
        qv::RegisterType(qv::GetOrCreateAssembly("GameTest.dll"), LocalizeProbe::s_Type);
        return true;
    }();
    (void)registered;
}
} // namespace GameTest
