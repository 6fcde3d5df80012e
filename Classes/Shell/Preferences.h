#pragma once
// The preferences store: small typed values (integers, floats, strings; booleans that other code
// stores read as integers) kept by key for script code and the engine. Every "@" in a key is "_"
// (for writes, reads, tests and deletes alike). On Linux the store is one file in the Library
// folder ("Preferences/player.prefs"), read on first use and written on Sync: a temporary file,
// fsync, then rename, so a crash mid-write leaves the previous file. A damaged file reads as empty
// (logged). Main thread only.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Containers/HashMap.h"
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

class PreferencesStore
{
  public:
    enum Kind : uint8_t
    {
        kInt = 'i',
        kFloat = 'f',
        kString = 's',
        kBool = 'b',
    };

    // A store kept in the file at `path` (read on first access). An empty path keeps it in memory.
    explicit PreferencesStore(const char* path);

    void SetInt(const char* key, int32_t value);
    void SetFloat(const char* key, float value);
    void SetString(const char* key, const char* value);
    // Booleans come from the engine's own code; scripts read them through GetInt.
    void SetBool(const char* key, bool value);
    // Reads accept only a value of the matching kind (an integer or boolean for GetInt, a float for
    // GetFloat); anything else answers the default.
    int32_t GetInt(const char* key, int32_t defaultValue);
    float GetFloat(const char* key, float defaultValue);
    // The same for a key already mapped ("@" as "_") whose length is known: scripts read these
    // every frame.
    int32_t GetIntOfMappedKey(std::string_view key, int32_t defaultValue);
    float GetFloatOfMappedKey(std::string_view key, float defaultValue);
    core::string GetString(const char* key, const char* defaultValue);
    bool HasKey(const char* key);
    void DeleteKey(const char* key);
    void DeleteAll();
    // Writes the file when anything changed since the last write. False (logged) when it could not
    // be written; the previous file then stays as it was.
    bool Sync();

    size_t GetCount();
    const core::string& GetPath() const { return m_Path; }
    // Reads the file again, dropping unsaved changes (a restart, for tests).
    void Reload();
    // Writes what changed, then gives the values' memory back (the next access reads the file).
    void Release();

    // "@" → "_".
    static core::string MapKey(const char* key);
    // File text of the values (JSON), and the reverse. Parse also reads the first, line-based
    // format (a store that loads one writes it back as JSON at once). Parse answers false for damaged
    // text (nothing is changed then); `error` names what is wrong.
    core::string Serialize();
    bool Parse(const char* data, size_t size, const char** error);

  private:
    struct Value
    {
        Kind kind = kInt;
        int32_t intValue = 0;
        float floatValue = 0.0f;
        core::string text;
    };
    // An entry as read, before equal keys are settled (the later one wins).
    struct ParsedEntry
    {
        core::string key;
        Value value;
        size_t order;
    };
    static const char* ReadLineEntries(const char* data, size_t size, dynamic_array<ParsedEntry>& parsed);
    static const char* ReadJsonEntries(const char* data, size_t size, dynamic_array<ParsedEntry>& parsed);
    // Keys are short: a hash made for short inputs, and an inline compare.
    // Both also take the mapped key of a read as it comes (no string is built to look it up).
    struct KeyHash
    {
        size_t operator()(std::string_view key) const noexcept;
        size_t operator()(const core::string& key) const noexcept { return (*this)(View(key)); }
    };
    struct KeyEqual
    {
        bool operator()(const core::string& a, std::string_view b) const noexcept;
        bool operator()(const core::string& a, const core::string& b) const noexcept { return (*this)(a, View(b)); }
    };
    static std::string_view View(const core::string& s) { return std::string_view(s.c_str(), s.size()); }
    void EnsureLoaded();
    void Put(const char* key, const Value& value);
    const Value* Find(const char* key);
    const Value* FindMapped(std::string_view key);

    core::string m_Path;
    // Scripts read values every frame: by hash. The file lists them sorted by key.
    using ValueMap = core::hash_map<core::string, Value, KeyHash, KeyEqual>;
    ValueMap m_Values{kMemDynamicArray};
    bool m_Loaded = false;
    bool m_Dirty = false;
};

// The application's store (Library/Preferences/player.prefs), created on first use.
PreferencesStore& GetPreferencesStore();
// Tests: installs another store (null restores the application's); answers the one it replaced.
PreferencesStore* SetPreferencesStore(PreferencesStore* store);

// The operations the scripting API's preference calls end in.
namespace PlayerPrefs
{
bool SetInt(const char* key, int32_t value);
bool SetFloat(const char* key, float value);
bool SetString(const char* key, const char* value);
int32_t GetInt(const char* key, int32_t defaultValue);
float GetFloat(const char* key, float defaultValue);
int32_t GetIntOfMappedKey(std::string_view key, int32_t defaultValue);
float GetFloatOfMappedKey(std::string_view key, float defaultValue);
core::string GetString(const char* key, const char* defaultValue);
bool HasKey(const char* key);
void DeleteKey(const char* key);
void DeleteAll();
// Also run when the player pauses and when it shuts down.
bool Sync();
} // namespace PlayerPrefs

// Writes `size` bytes to `path` through a temporary file in the same folder, fsync and rename.
// False (logged) on any failure; the file at `path` is then unchanged.
bool WriteFileAtomically(const char* path, const void* data, size_t size);
// Creates the folder (and its parents) when missing.
bool EnsurePreferencesFolder(const char* folder);
