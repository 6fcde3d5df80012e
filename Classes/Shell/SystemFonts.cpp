/*
 * Looks up an installed font through fontconfig and reports its file, names and actual style. One
 * mutex covers the fontconfig calls and the started flag, so a lookup and the clean-up that frees
 * the library cannot overlap. The library is started by the first lookup that needs it.
 */
#include "Classes/Shell/SystemFonts.h"

#include "Runtime/Core/Memory/StaticInitializer.h"

#include <fontconfig/fontconfig.h>
#include <mutex>
#include <strings.h>

namespace
{
std::mutex& FontConfigMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The value belongs to the pattern, so it is copied out before the pattern is destroyed; a missing
// property gives an empty string.
core::string FontString(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string(kMemString);
    return core::string(reinterpret_cast<const char*>(value), kMemString);
}

bool g_FontConfigStarted = false;

// The library's caches go with the engine's static clean-up.
void ReleaseFontConfig(void*)
{
    std::lock_guard<std::mutex> lock(FontConfigMutex());
    // FcFini runs only after a successful FcInit.
    if (g_FontConfigStarted)
        FcFini();
    g_FontConfigStarted = false;
}
StaticInitRegistrar g_FontConfigCleanup(nullptr, &ReleaseFontConfig);

// A font may list several family names, so indices are tried until fontconfig has no more; case is
// ignored.
bool HasFamily(FcPattern* pattern, const char* family)
{
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (value != nullptr && strcasecmp(reinterpret_cast<const char*>(value), family) == 0)
            return true;
    return false;
}
} // namespace

bool FindSystemFont(const char* family, bool bold, uint32_t traits, SystemFontInfo* out)
{
    if (out == nullptr)
        return false;
    *out = SystemFontInfo();
    if (family == nullptr || family[0] == '\0')
        return false;
    if (bold)
        traits |= 2u;
    std::lock_guard<std::mutex> lock(FontConfigMutex());
    if (!FcInit())
        return false;
    g_FontConfigStarted = true;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, (traits & 2u) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (traits & 1u) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions must come before FcFontMatch, which expects a completed pattern.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;
    bool found = false;
    if (HasFamily(match, family))
    {
        found = true;
        out->filePath = FontString(match, FC_FILE);
        out->familyName = FontString(match, FC_FAMILY);
        out->fullName = FontString(match, FC_FULLNAME);
        out->styleName = FontString(match, FC_STYLE);
        // Used when the font lacks the property. The traits reported are those of the font found:
        // a bold request answered by a regular face gives bold false.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        out->bold = weight >= FC_WEIGHT_BOLD;
        out->italic = slant != FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return found;
}
