/*
 * Keeps typed key-value preferences in a hash map that is filled from one file on first use and
 * written back whole. Setters and deletions change memory and raise a dirty flag; syncing then
 * turns the map into sorted JSON and replaces the file through a temporary one. Loading picks the
 * line or JSON reader by the file's first bytes, and both readers yield entries that are sorted
 * and reduced to one per key. The functions at the end forward to the current store, which is an
 * installed one if set and otherwise a static one under the platform's library folder. Nothing
 * here takes a lock, so callers must not use a store from two threads at once.
 */
#include "Classes/Shell/Preferences.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/FileSystem/PlatformPaths.h"
#include "Runtime/Serialization/JsonAllocator.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <sys/stat.h>
#include <unistd.h>
// Header-only use of the system xxhash: no link dependency.
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace
{
// The first, line-based format (read, then written back as JSON).
constexpr const char kPreferencesHeader[] = "tarvo-prefs 1\n";
// These two values are written at the top of the JSON file and must both match on reading; a file
// with any other version is rejected as a whole.
constexpr const char kPreferencesFormat[] = "tarvo-prefs";
constexpr int kPreferencesVersion = 2;

using PrefsJsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonTempAllocator, JsonTempAllocator>;

// The size is checked first so that the compare never reads past a short file. The header counts
// 14 bytes, its newline included and the terminating NUL left out.
bool IsLinePreferencesText(const char* data, size_t size)
{
    const size_t headerLength = sizeof(kPreferencesHeader) - 1;
    return size >= headerLength && std::memcmp(data, kPreferencesHeader, headerLength) == 0;
}

// Eight lower-case hex digits: a float's bits.
bool ParseFloatBits(const char* p, float* out)
{
    // The first digit ends up in the highest four bits: "3f800000" gives 0x3f800000, which is
    // 1.0f. Upper-case digits are refused. The caller must guarantee eight readable bytes.
    uint32_t bits = 0;
    for (int digit = 0; digit < 8; ++digit)
    {
        const char c = p[digit];
        const int nibble = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (nibble < 0)
            return false;
        bits = (bits << 4) | uint32_t(nibble);
    }
    std::memcpy(out, &bits, sizeof(bits));
    return true;
}
// A preferences file is small; anything larger is not ours.
constexpr size_t kMaxPreferencesFileSize = 64u << 20;

// Null means that the application's own store is used. The pointer is borrowed; nothing here
// deletes the store.
PreferencesStore* g_InstalledPreferences = nullptr;

// Reads a decimal number of at most `maxDigits` digits; false when there is none.
bool ParsePrefsDecimal(const char*& p, const char* end, uint64_t* out, int maxDigits)
{
    uint64_t v = 0;
    int digits = 0;
    while (p < end && *p >= '0' && *p <= '9')
    {
        // Too many digits is a failure, not a cut-off number. With the limit of 10 used for
        // lengths and integers, the value stays below 10^10 and cannot overflow 64 bits.
        if (++digits > maxDigits)
            return false;
        v = v * 10 + uint64_t(*p++ - '0');
    }
    *out = v;
    return digits > 0;
}

// Moves past the character only when it matches, so a failed check leaves `p` where it was.
bool ExpectPrefsChar(const char*& p, const char* end, char c)
{
    if (p >= end || *p != c)
        return false;
    ++p;
    return true;
}

// "<length> <bytes>": the bytes stay in the buffer.
bool ParsePrefsSizedText(const char*& p, const char* end, const char** text, size_t* length)
{
    // For "5 hello" the length is 5, `text` points at the "h" and `p` ends just behind the "o".
    // Because the length is explicit, the text may hold spaces and newlines without any escaping.
    uint64_t n = 0;
    if (!ParsePrefsDecimal(p, end, &n, 10) || !ExpectPrefsChar(p, end, ' '))
        return false;
    // Compared with the bytes that remain before `p` moves, so a wrong length can neither push the
    // pointer past the end nor hand out bytes outside the buffer.
    if (n > uint64_t(end - p))
        return false;
    *text = p;
    *length = size_t(n);
    p += n;
    return true;
}

// Flushes the directory entry of `path`. A bare file name maps to ".", a file directly under the
// root to "/", and "/a/b" to "/a".
bool SyncFolderOf(const char* path)
{
    core::string folder(path, kMemString);
    const size_t slash = folder.rfind('/');
    folder =
        slash == core::string::npos ? core::string(".") : (slash == 0 ? core::string("/") : folder.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = fsync(fd) == 0;
    close(fd);
    return ok;
}
} // namespace

bool EnsurePreferencesFolder(const char* folder)
{
    core::string path(folder, kMemString);
    // Creates one level after another, parents first: "/a/b" makes "/a", then "/a/b". Starting at
    // 1 skips the leading slash, and running up to the size itself handles the last part, which
    // has no slash behind it.
    for (size_t i = 1; i <= path.size(); ++i)
    {
        if (i != path.size() && path[i] != '/')
            continue;
        const core::string part = path.substr(0, i);
        // A level that already exists is the normal case and not an error, so the call can be
        // repeated before each save.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
        {
            ErrorFormat("Cannot create the folder '%s': %s", part.c_str(), std::strerror(errno));
            return false;
        }
    }
    return true;
}

bool WriteFileAtomically(const char* path, const void* data, size_t size)
{
    // The temporary file sits beside the target because rename replaces a file in one step only
    // within the same file system. A reader sees either the old content or the new, never a
    // half-written file.
    core::string temporary(path, kMemString);
    temporary += ".XXXXXX";
    const int fd = mkostemp(&temporary[0], O_CLOEXEC);
    if (fd < 0)
    {
        ErrorFormat("Cannot write '%s': %s", path, std::strerror(errno));
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    size_t written = 0;
    bool ok = true;
    errno = 0;
    while (written < size)
    {
        // write may take fewer bytes than asked, so the loop goes on from `written`. An
        // interrupted call is simply repeated.
        const ssize_t n = write(fd, bytes + written, size - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            ok = false;
            break;
        }
        written += size_t(n);
    }
    // Keeps the write's error for the message below, since the calls that follow can change errno.
    const int writeErrno = errno;
    // The data has to reach the disk before the rename; otherwise a power loss could leave the new
    // name on an empty or partial file. After a failed write the flush is skipped.
    ok = ok && fsync(fd) == 0;
    // close stands first in the expression so that the descriptor is released even when an earlier
    // step failed.
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(temporary.c_str(), path) == 0;
    if (!ok)
    {
        ErrorFormat("Cannot write '%s': %s; the previous file is kept.", path,
                    std::strerror(writeErrno != 0 ? writeErrno : errno));
        // The target has not been touched on this path, so removing the temporary file restores
        // the state before the call.
        unlink(temporary.c_str());
        return false;
    }
    // The rename itself is durable only once the folder is.
    SyncFolderOf(path);
    return true;
}

PreferencesStore::PreferencesStore(const char* path) : m_Path(path != nullptr ? path : "", kMemString) {}

// Gives the name under which a key is stored: "icon@2x" becomes "icon_2x", so both spellings reach
// the same entry. A null key counts as the empty key.
core::string PreferencesStore::MapKey(const char* key)
{
    core::string mapped(key != nullptr ? key : "", kMemString);
    for (size_t i = 0; i < mapped.size(); ++i)
        if (mapped[i] == '@')
            mapped[i] = '_';
    return mapped;
}

void PreferencesStore::EnsureLoaded()
{
    if (m_Loaded)
        return;
    // Set before any work. A file that is missing or cannot be read is then not tried again on
    // every access, and the Sync call at the end of this method, which calls back here, returns at
    // once.
    m_Loaded = true;
    m_Dirty = false;
    m_Values.clear();
    if (m_Path.empty())
        return;
    const int fd = open(m_Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        // A missing file is what the first run looks like, so it gives empty preferences without a
        // logged line.
        if (errno != ENOENT)
            ErrorFormat("Cannot read the preferences file '%s': %s; starting with empty preferences.", m_Path.c_str(),
                        std::strerror(errno));
        return;
    }
    struct stat st;
    // Checked on the open descriptor, so the size and type belong to the very file that is read
    // next. The limit also bounds the buffer allocated from that size.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) > kMaxPreferencesFileSize)
    {
        close(fd);
        ErrorFormat("The preferences file '%s' is not a preferences file (too large or not a file); starting "
                    "with empty preferences.",
                    m_Path.c_str());
        return;
    }
    core::string data(size_t(st.st_size), '\0', kMemString);
    size_t got = 0;
    while (got < data.size())
    {
        const ssize_t n = read(fd, &data[got], data.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file or an error ends the loop early. Just the `got` bytes that really arrived
        // are parsed, not the size reported before.
        if (n <= 0)
            break;
        got += size_t(n);
    }
    close(fd);
    const char* error = nullptr;
    if (!Parse(data.c_str(), got, &error))
    {
        ErrorFormat("The preferences file '%s' is damaged (%s); starting with empty preferences.", m_Path.c_str(),
                    error);
        return;
    }
    // A file of the first format is rewritten as JSON once it has been read.
    if (IsLinePreferencesText(data.c_str(), got))
    {
        // The values are unchanged, so the dirty flag has to be raised by hand or Sync would see
        // nothing to write.
        m_Dirty = true;
        Sync();
    }
}

const char* PreferencesStore::ReadLineEntries(const char* data, size_t size, dynamic_array<ParsedEntry>& parsed)
{
    // The first format: a header line, then "<kind> <sized key> <value>\n" per entry.
    const char* p = data + (sizeof(kPreferencesHeader) - 1);
    const char* end = data + size;
    while (p < end)
    {
        const char kind = *p++;
        const char* key = nullptr;
        size_t keyLength = 0;
        // For an entry whose part after the kind is " 5 score -7\n", this takes the space, the
        // sized key "score" and the space behind it, leaving `p` at the "-".
        if (!ExpectPrefsChar(p, end, ' ') || !ParsePrefsSizedText(p, end, &key, &keyLength) ||
            !ExpectPrefsChar(p, end, ' '))
            return "bad entry";
        Value v;
        uint64_t n = 0;
        switch (kind)
        {
        case kInt:
        {
            const bool negative = p < end && *p == '-';
            if (negative)
                ++p;
            // The sign is read apart, so the limit applies to the magnitude: 2147483648 is
            // accepted only with a minus. The negation runs in 64 bits because that magnitude does
            // not fit in an int32_t.
            if (!ParsePrefsDecimal(p, end, &n, 10) || n > (negative ? 2147483648ull : 2147483647ull))
                return "bad integer";
            v.kind = kInt;
            v.intValue = negative ? int32_t(-int64_t(n)) : int32_t(n);
            break;
        }
        case kBool:
            if (!ParsePrefsDecimal(p, end, &n, 1) || n > 1)
                return "bad boolean";
            v.kind = kBool;
            v.intValue = int32_t(n);
            break;
        case kFloat:
        {
            // The length check must come first, as the hex parser reads eight bytes without
            // knowing where the buffer ends.
            if (end - p < 8 || !ParseFloatBits(p, &v.floatValue))
                return "bad float";
            p += 8;
            v.kind = kFloat;
            break;
        }
        case kString:
        {
            const char* text = nullptr;
            size_t length = 0;
            if (!ParsePrefsSizedText(p, end, &text, &length))
                return "bad string";
            v.text.assign(text, length);
            v.kind = kString;
            break;
        }
        default:
            return "unknown value kind";
        }
        // Each value must end exactly at a newline. This catches leftovers such as a second digit
        // after a boolean, and a last line that was cut short.
        if (!ExpectPrefsChar(p, end, '\n'))
            return "bad entry end";
        // The key is copied out of the file buffer. The running index records the file order,
        // which later decides between equal keys.
        parsed.push_back(ParsedEntry{core::string(key, keyLength, kMemString), v, parsed.size()});
    }
    return nullptr;
}

// Accepts an object with the format name, version 2 and an array of entries such as
// {"key":"score","int":7}. Returns null on success, otherwise a short text for the log. Entries
// read before a problem stay in `parsed`, and the caller drops them.
const char* PreferencesStore::ReadJsonEntries(const char* data, size_t size, dynamic_array<ParsedEntry>& parsed)
{
    PrefsJsonDocument document;
    document.Parse(data, size);
    if (document.HasParseError() || !document.IsObject())
        return "unknown header";
    const auto format = document.FindMember("format");
    const auto version = document.FindMember("version");
    const auto values = document.FindMember("values");
    if (format == document.MemberEnd() || !format->value.IsString() ||
        std::strcmp(format->value.GetString(), kPreferencesFormat) != 0 || version == document.MemberEnd() ||
        !version->value.IsInt() || version->value.GetInt() != kPreferencesVersion)
        return "unknown header";
    if (values == document.MemberEnd() || !values->value.IsArray())
        return "bad entry";
    for (const auto& entry : values->value.GetArray())
    {
        const auto key = entry.IsObject() ? entry.FindMember("key") : entry.MemberEnd();
        // Exactly two members are required, so an entry can neither lack a value nor carry two of
        // different kinds.
        if (!entry.IsObject() || key == entry.MemberEnd() || !key->value.IsString() || entry.MemberCount() != 2)
            return "bad entry";
        // The one member beside the key names the kind of the value.
        const auto member = entry.MemberBegin() == key ? entry.MemberBegin() + 1 : entry.MemberBegin();
        const char* kind = member->name.GetString();
        const auto& value = member->value;
        Value v;
        // The kind comes from the member's name, and the JSON type has to agree with it:
        // {"key":"a","int":1.5} fails as a bad integer instead of being rounded.
        if (std::strcmp(kind, "int") == 0)
        {
            if (!value.IsInt())
                return "bad integer";
            v.kind = kInt;
            v.intValue = value.GetInt();
        }
        else if (std::strcmp(kind, "bool") == 0)
        {
            if (!value.IsBool())
                return "bad boolean";
            v.kind = kBool;
            v.intValue = value.GetBool() ? 1 : 0;
        }
        else if (std::strcmp(kind, "float") == 0)
        {
            // Floats are stored as a string of their bits, so a plain JSON number is refused here.
            if (!value.IsString() || value.GetStringLength() != 8 || !ParseFloatBits(value.GetString(), &v.floatValue))
                return "bad float";
            v.kind = kFloat;
        }
        else if (std::strcmp(kind, "string") == 0)
        {
            if (!value.IsString())
                return "bad string";
            v.kind = kString;
            v.text.assign(value.GetString(), value.GetStringLength());
        }
        else
            return "unknown value kind";
        // Copied with explicit lengths, because the document owns the strings and frees them when
        // this method returns.
        parsed.push_back(ParsedEntry{core::string(key->value.GetString(), key->value.GetStringLength(), kMemString), v,
                                     parsed.size()});
    }
    return nullptr;
}

// All or nothing: `m_Values` is replaced only after the whole text has been read, and a problem in
// any entry leaves the map as it was.
bool PreferencesStore::Parse(const char* data, size_t size, const char** error)
{
    // Entries are collected, then sorted once: inserting each into the sorted map would cost
    // quadratic time on a large file in reverse order.
    dynamic_array<ParsedEntry> parsed(kMemTempAlloc);
    const char* problem =
        IsLinePreferencesText(data, size) ? ReadLineEntries(data, size, parsed) : ReadJsonEntries(data, size, parsed);
    if (problem != nullptr)
    {
        if (error != nullptr)
            *error = problem;
        return false;
    }
    // Equal keys: the later entry wins.
    std::sort(parsed.begin(), parsed.end(),
              [](const ParsedEntry& a, const ParsedEntry& b)
              { return a.key < b.key || (!(b.key < a.key) && a.order < b.order); });
    ValueMap values(kMemDynamicArray);
    // Keeps the last entry of each run of equal keys. For a, b, a in the file the sorted order is
    // a(0), a(2), b(1); a(0) is skipped since the next key is not greater, so a(2) and b(1)
    // remain.
    for (size_t i = 0; i < parsed.size(); ++i)
        if (i + 1 == parsed.size() || parsed[i].key < parsed[i + 1].key)
            values.emplace(parsed[i].key, parsed[i].value);
    m_Values = std::move(values);
    return true;
}

core::string PreferencesStore::Serialize()
{
    EnsureLoaded();
    rapidjson::GenericStringBuffer<rapidjson::UTF8<>, JsonTempAllocator> buffer;
    rapidjson::Writer<decltype(buffer), rapidjson::UTF8<>, rapidjson::UTF8<>, JsonTempAllocator> writer(buffer);
    writer.StartObject();
    writer.Key("format");
    writer.String(kPreferencesFormat);
    writer.Key("version");
    writer.Int(kPreferencesVersion);
    writer.Key("values");
    writer.StartArray();
    // Sorted by key: the same values always make the same file.
    dynamic_array<const std::pair<core::string, Value>*> sorted(kMemTempAlloc);
    sorted.reserve(m_Values.size());
    for (const auto& entry : m_Values)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    for (const auto* entry : sorted)
    {
        const Value& v = entry->second;
        writer.StartObject();
        writer.Key("key");
        writer.String(entry->first.c_str(), static_cast<rapidjson::SizeType>(entry->first.size()));
        switch (v.kind)
        {
        case kInt:
            writer.Key("int");
            writer.Int(v.intValue);
            break;
        // Booleans live in `intValue` in memory but get their own kind in the file, so the kind
        // survives saving and loading.
        case kBool:
            writer.Key("bool");
            writer.Bool(v.intValue != 0);
            break;
        case kFloat:
        {
            // The float's bits as 8 hex digits: exact in both directions, NaN included.
            uint32_t bits;
            std::memcpy(&bits, &v.floatValue, sizeof(bits));
            char hex[9];
            // "%08x" pads with zeros to the fixed eight digits that the reader demands: 1.0f
            // becomes "3f800000" and 0.0f becomes "00000000".
            std::snprintf(hex, sizeof(hex), "%08x", bits);
            writer.Key("float");
            writer.String(hex, 8);
            break;
        }
        case kString:
            writer.Key("string");
            writer.String(v.text.c_str(), static_cast<rapidjson::SizeType>(v.text.size()));
            break;
        }
        writer.EndObject();
    }
    writer.EndArray();
    writer.EndObject();
    core::string out(buffer.GetString(), buffer.GetSize(), kMemString);
    // The JSON reader skips white space after the closing brace, so the final newline does no harm
    // on loading.
    out += "\n";
    return out;
}

// All setters end here. Loading comes first: if it ran after the store, it would clear the new
// value. An existing entry is replaced together with its kind, so an integer can become a string.
void PreferencesStore::Put(const char* key, const Value& value)
{
    EnsureLoaded();
    m_Values[MapKey(key)] = value;
    m_Dirty = true;
}

// Hashes the bytes of a view, which lets a lookup use the caller's text without first building a
// core::string.
size_t PreferencesStore::KeyHash::operator()(std::string_view key) const noexcept
{
    return static_cast<size_t>(XXH3_64bits(key.data(), key.size()));
}

bool PreferencesStore::KeyEqual::operator()(const core::string& a, std::string_view b) const noexcept
{
    // Equal sizes are required before any byte is compared, so one index is valid for both keys
    // below.
    const size_t size = a.size();
    if (size != b.size())
        return false;
    // Eight bytes at a time, inline: a library call costs more than the compare of a short key.
    const char* p = a.c_str();
    const char* q = b.data();
    size_t i = 0;
    // An 11-byte key takes one step of eight and then three single bytes. memcpy is used because
    // the key bytes need not be aligned for a 64-bit load.
    for (; i + 8 <= size; i += 8)
    {
        uint64_t x, y;
        std::memcpy(&x, p + i, 8);
        std::memcpy(&y, q + i, 8);
        if (x != y)
            return false;
    }
    for (; i < size; ++i)
        if (p[i] != q[i])
            return false;
    return true;
}

// The result points into the map and may become invalid with the next change or reload, so the
// getters copy from it at once.
const PreferencesStore::Value* PreferencesStore::Find(const char* key)
{
    // A key without "@" is its own store key: looked up in place, nothing copied.
    const char* text = key != nullptr ? key : "";
    if (std::strchr(text, '@') == nullptr)
        return FindMapped(text);
    const core::string mapped = MapKey(text);
    return FindMapped(std::string_view(mapped.c_str(), mapped.size()));
}

// Expects a key that already has "_" in place of "@"; no mapping is done here, so the public
// variants that end here need the same from their callers.
const PreferencesStore::Value* PreferencesStore::FindMapped(std::string_view key)
{
    EnsureLoaded();
    auto it = m_Values.find_as(key);
    return it == m_Values.end() ? nullptr : &it->second;
}

void PreferencesStore::SetInt(const char* key, int32_t value)
{
    Value v;
    v.kind = kInt;
    v.intValue = value;
    Put(key, v);
}

void PreferencesStore::SetFloat(const char* key, float value)
{
    Value v;
    v.kind = kFloat;
    v.floatValue = value;
    Put(key, v);
}

void PreferencesStore::SetString(const char* key, const char* value)
{
    Value v;
    v.kind = kString;
    // A null value is stored as an empty string. The key then exists, unlike after DeleteKey.
    v.text = value != nullptr ? value : "";
    Put(key, v);
}

void PreferencesStore::SetBool(const char* key, bool value)
{
    Value v;
    v.kind = kBool;
    v.intValue = value ? 1 : 0;
    Put(key, v);
}

// Booleans can be read as 0 or 1, but a float or string is not converted: after SetFloat("x",
// 1.5f), GetInt("x", 3) returns 3.
int32_t PreferencesStore::GetInt(const char* key, int32_t defaultValue)
{
    const Value* v = Find(key);
    return (v != nullptr && (v->kind == kInt || v->kind == kBool)) ? v->intValue : defaultValue;
}

// Only a stored float counts. An integer under the same key gives the default, even if it could be
// converted exactly.
float PreferencesStore::GetFloat(const char* key, float defaultValue)
{
    const Value* v = Find(key);
    return (v != nullptr && v->kind == kFloat) ? v->floatValue : defaultValue;
}

// For callers that keep the mapped key ready: it skips the scan for "@" and the copy that goes
// with it. The kinds are treated as in GetInt.
int32_t PreferencesStore::GetIntOfMappedKey(std::string_view key, int32_t defaultValue)
{
    const Value* v = FindMapped(key);
    return (v != nullptr && (v->kind == kInt || v->kind == kBool)) ? v->intValue : defaultValue;
}

float PreferencesStore::GetFloatOfMappedKey(std::string_view key, float defaultValue)
{
    const Value* v = FindMapped(key);
    return (v != nullptr && v->kind == kFloat) ? v->floatValue : defaultValue;
}

// Returns a copy, so the result stays valid when the entry later changes or is deleted. A null
// default gives an empty string.
core::string PreferencesStore::GetString(const char* key, const char* defaultValue)
{
    const Value* v = Find(key);
    if (v != nullptr && v->kind == kString)
        return core::string(v->text, kMemString);
    return core::string(defaultValue != nullptr ? defaultValue : "", kMemString);
}

bool PreferencesStore::HasKey(const char* key)
{
    return Find(key) != nullptr;
}

void PreferencesStore::DeleteKey(const char* key)
{
    EnsureLoaded();
    // The flag is raised only when an entry was removed, so deleting an unknown key does not cause
    // the file to be written again.
    if (m_Values.erase(MapKey(key)) != 0)
        m_Dirty = true;
}

void PreferencesStore::DeleteAll()
{
    EnsureLoaded();
    // Tested before the map is cleared; afterwards it would be empty in every case and the
    // deletion would never be saved.
    if (!m_Values.empty())
        m_Dirty = true;
    m_Values.clear();
}

size_t PreferencesStore::GetCount()
{
    EnsureLoaded();
    return m_Values.size();
}

// Reads the file again and drops changes that were not synced, because loading clears both the map
// and the dirty flag.
void PreferencesStore::Reload()
{
    m_Loaded = false;
    EnsureLoaded();
}

// True also when there is nothing to write: no change since the last save, or an empty path, which
// makes the store memory-only.
bool PreferencesStore::Sync()
{
    EnsureLoaded();
    if (!m_Dirty || m_Path.empty())
        return true;
    const size_t slash = m_Path.rfind('/');
    // A file directly under the root or in the current folder has no folder to create, hence the
    // two tests on `slash`.
    if (slash != core::string::npos && slash > 0 && !EnsurePreferencesFolder(m_Path.substr(0, slash).c_str()))
        return false;
    const core::string text = Serialize();
    if (!WriteFileAtomically(m_Path.c_str(), text.c_str(), text.size()))
        return false;
    // Cleared only after the file has been replaced. After a failure the flag stays up, so the
    // next Sync tries again.
    m_Dirty = false;
    return true;
}

// Saves first, then swaps in a fresh map with the same memory label, since clear() alone may keep
// the old storage. With the loaded flag down, a later access would read the file again.
void PreferencesStore::Release()
{
    Sync();
    m_Values = ValueMap(m_Values.get_memory_label());
    m_Loaded = false;
}

namespace
{
// Stays null until the application's store has been requested, so the clean-up below does not
// create a store just to release it.
PreferencesStore* g_ApplicationPreferences = nullptr;
// The engine's clean-up gives the allocators back: the application's store lets go of its memory
// first (the static object itself outlives them).
const StaticInitRegistrar s_PreferencesRegistrar([](void*) {},
                                                 [](void*)
                                                 {
                                                     if (g_ApplicationPreferences != nullptr)
                                                         g_ApplicationPreferences->Release();
                                                 });
} // namespace

// The installed store is checked first, so while one is set the application's store is neither
// built nor is its path asked for. The static store is created on the first call that gets past
// that check.
PreferencesStore& GetPreferencesStore()
{
    if (g_InstalledPreferences != nullptr)
        return *g_InstalledPreferences;
    static PreferencesStore store((GetPlatformLibraryPath() + "/Preferences/player.prefs").c_str());
    g_ApplicationPreferences = &store;
    return store;
}

// Returns the store installed before, so a caller can put it back afterwards. Passing null goes
// back to the application's store. The caller keeps ownership and must keep the store alive while
// it is installed.
PreferencesStore* SetPreferencesStore(PreferencesStore* store)
{
    PreferencesStore* previous = g_InstalledPreferences;
    g_InstalledPreferences = store;
    return previous;
}

namespace PlayerPrefs
{
// This setter and the two below change the store's memory and return true once that is done; the
// result says nothing about the disk, which is what Sync reports.
bool SetInt(const char* key, int32_t value)
{
    GetPreferencesStore().SetInt(key, value);
    return true;
}
bool SetFloat(const char* key, float value)
{
    GetPreferencesStore().SetFloat(key, value);
    return true;
}
bool SetString(const char* key, const char* value)
{
    GetPreferencesStore().SetString(key, value);
    return true;
}
int32_t GetInt(const char* key, int32_t defaultValue)
{
    return GetPreferencesStore().GetInt(key, defaultValue);
}
float GetFloat(const char* key, float defaultValue)
{
    return GetPreferencesStore().GetFloat(key, defaultValue);
}
// The key must already be in stored form, with "_" for "@"; a raw key containing "@" does not find
// what SetInt stored under it.
int32_t GetIntOfMappedKey(std::string_view key, int32_t defaultValue)
{
    return GetPreferencesStore().GetIntOfMappedKey(key, defaultValue);
}
float GetFloatOfMappedKey(std::string_view key, float defaultValue)
{
    return GetPreferencesStore().GetFloatOfMappedKey(key, defaultValue);
}
core::string GetString(const char* key, const char* defaultValue)
{
    return GetPreferencesStore().GetString(key, defaultValue);
}
bool HasKey(const char* key)
{
    return GetPreferencesStore().HasKey(key);
}
void DeleteKey(const char* key)
{
    GetPreferencesStore().DeleteKey(key);
}
void DeleteAll()
{
    GetPreferencesStore().DeleteAll();
}
// False means that the folder or the file could not be written. The values stay in memory and the
// call can be repeated.
bool Sync()
{
    return GetPreferencesStore().Sync();
}
} // namespace PlayerPrefs
