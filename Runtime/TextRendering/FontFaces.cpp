// FreeType on the engine's memory, the process-wide system font map, the per-font face cache, the
// choice of a face for a character, synthetic bold and italic, and the rasterisation of one glyph.
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/SystemFontHooks.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_OUTLINE_H
#include FT_SYSTEM_H

#include <cmath>
#include <cstring>
#include <set>

namespace
{
// Where a face lives: its file and its index inside that file. An empty path is a remembered miss,
// which spares asking the platform again for the same key.
struct SystemFontEntry
{
    core::string path;
    int32_t faceIndex = 0;
};

// Null before InitializeFontClass, after CleanupFontClass and when starting failed; scanning,
// loading and closing faces all test it.
FT_Library g_FontLibrary = nullptr;
bool g_FontLibraryStarted = false;
// One buffer shared by all fonts for bitmaps that are not 8-bit gray. Each conversion overwrites
// the previous result.
FT_Bitmap g_ConversionBitmap;
bool g_ConversionBitmapMade = false;
using SystemFontMap = std::map<FontFaceKey, SystemFontEntry>;
SystemFontMap* g_SystemFontMap = nullptr;
// Files already scanned, so that several keys answered by one file open it for scanning once.
std::set<core::string>* g_ScannedFontFiles = nullptr;
std::vector<core::string>* g_FallbackFontNames = nullptr;
SystemFontHooks g_SystemFontHooks;
// The memory record of each started library (FreeType keeps it out of reach).
std::vector<std::pair<FT_Library, FT_Memory>> g_LibraryMemory;

// FreeType's callbacks take the nothrow path: a request the engine cannot serve fails the face or
// the glyph with FT_Err_Out_Of_Memory instead of ending the player.
void* FontAlloc(FT_Memory, long size)
{
    if (size <= 0)
        return nullptr;
    return MallocWithLabel(static_cast<size_t>(size), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "",
                           __LINE__);
}
void FontFree(FT_Memory, void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kMemFont);
}
// FreeType also passes the old size, which the engine's reallocation is not given.
void* FontRealloc(FT_Memory, long, long newSize, void* block)
{
    if (newSize <= 0)
        return nullptr;
    return ReallocWithLabel(block, static_cast<size_t>(newSize), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory,
                            "", __LINE__);
}

// FreeType's flag values are the other way round (italic 1, bold 2), so they are translated bit by
// bit; a plain cast would swap the two styles.
int FaceStyleBits(FT_Face face)
{
    int bits = 0;
    if ((face->style_flags & FT_STYLE_FLAG_BOLD) != 0)
        bits |= kFontStyleBold;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        bits |= kFontStyleItalic;
    return bits;
}

void EnsureSystemFontMap()
{
    // Map and file set are created and deleted together, so testing one pointer covers both.
    if (g_SystemFontMap == nullptr)
    {
        g_SystemFontMap = TARVO_NEW(SystemFontMap, kMemFont)();
        g_ScannedFontFiles = TARVO_NEW(std::set<core::string>, kMemFont)();
    }
}

// Enters every scalable face of the file; an existing key keeps its entry.
void ScanFontFile(const core::string& path)
{
    if (g_FontLibrary == nullptr)
        return;
    // The real number is known once a face has opened, so the loop starts with one and the first
    // open face sets the limit. A file whose face 0 does not open therefore ends the scan.
    long faceCount = 1;
    bool counted = false;
    for (long i = 0; i < faceCount; ++i)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(g_FontLibrary, path.c_str(), i, &face) != 0 || face == nullptr)
            continue;
        if (!counted)
        {
            faceCount = face->num_faces;
            counted = true;
        }
        // Bitmap-only faces and faces without a family name are left out: the first cannot be
        // scaled freely, the second have no key.
        if (face->family_name != nullptr && (face->face_flags & FT_FACE_FLAG_SCALABLE) != 0)
            g_SystemFontMap->emplace(FontFaceKey{core::string(face->family_name, kMemFont), FaceStyleBits(face)},
                                     SystemFontEntry{path, static_cast<int32_t>(i)});
        // The scan wants names and flags only. LoadSystemFace opens a face of its own when one is
        // needed.
        FT_Done_Face(face);
    }
}

// Because emplace leaves an existing key alone, this can be called after a scan without losing
// what the scan found.
void RecordMissing(const FontFaceKey& key)
{
    g_SystemFontMap->emplace(key, SystemFontEntry{});
}

bool HasGlyph(FT_Face face, uint32_t character)
{
    // Index 0 is FreeType's answer for a character the face does not map.
    return face != nullptr && FT_Get_Char_Index(face, character) != 0;
}

// Tries the asked style, then the plain one. A plain face found for a styled request is acceptable
// because RenderGlyph widens or slants it. Null means neither face has the character.
FT_Face TryFaceKey(FontFaceCache& cache, const core::string& name, int style, const std::vector<PPtr<Font>>& fallbacks,
                   uint32_t character)
{
    FT_Face face = Font::GetFace(cache, FontFaceKey{name, style}, fallbacks);
    if (HasGlyph(face, character))
        return face;
    if (style != 0)
    {
        face = Font::GetFace(cache, FontFaceKey{name, 0}, fallbacks);
        if (HasGlyph(face, character))
            return face;
    }
    return nullptr;
}

// Removes the first occurrence of `word`; true when there was one.
bool StripFirst(core::string& name, const char* word)
{
    // The callers' words begin with a space, so "Foo Bold" becomes "Foo" with no trailing blank.
    const size_t at = name.find(word);
    if (at == core::string::npos)
        return false;
    name.erase(at, std::strlen(word));
    return true;
}

Font* GetBuiltinFont()
{
    if (!AreBuiltinResourcesInitialized())
        return nullptr;
    return GetBuiltinResourceManager().GetResource<Font>("Arial.ttf");
}

// Callers use this to keep the built-in font from falling back to itself.
bool IsBuiltinFont(const Font& font)
{
    return AreBuiltinResourcesInitialized() &&
           GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Font>(), "Arial.ttf") == font.GetInstanceID();
}
} // namespace

// Install the hooks before the first font lookup. The fallback name list and the answers per key
// are remembered until CleanupFontClass, so later hooks do not change them.
void SetSystemFontHooks(const SystemFontHooks& hooks)
{
    g_SystemFontHooks = hooks;
    NoteSeamInstalled("SetSystemFontHooks", hooks.findSystemFont != nullptr);
}

const SystemFontHooks& GetSystemFontHooks()
{
    return g_SystemFontHooks;
}

int InitFreeType(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate)
{
    *library = nullptr;
    // FreeType keeps the pointer for the library's whole life, so the record is allocated on the
    // heap and the caller's template may be a local.
    FT_Memory memory = static_cast<FT_Memory>(
        MallocWithLabel(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        // No library took over the record, so it is released here.
        FreeWithLabel(memory, kMemFont);
        *library = nullptr;
        return error;
    }
    // A library made by FT_New_Library starts without modules. Without this call it would have no
    // font drivers or rasterisers.
    FT_Add_Default_Modules(*library);
    // DoneFreeType needs the record again to free it.
    g_LibraryMemory.emplace_back(*library, memory);
    return 0;
}

void DoneFreeType(FT_LibraryRec_* library)
{
    if (library == nullptr)
        return;
    // The library goes first: its teardown still frees blocks through the callbacks in the memory
    // record, so the record must outlive it.
    FT_Done_Library(library);
    for (size_t i = 0; i < g_LibraryMemory.size(); ++i)
        if (g_LibraryMemory[i].first == library)
        {
            FreeWithLabel(g_LibraryMemory[i].second, kMemFont);
            g_LibraryMemory.erase(g_LibraryMemory.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
}

FT_LibraryRec_* GetFontLibrary()
{
    return g_FontLibrary;
}

void InitializeFontClass()
{
    if (g_FallbackFontNames == nullptr)
        g_FallbackFontNames = TARVO_NEW(std::vector<core::string>, kMemFont)();
    // The callbacks need no user pointer, since they go straight to the engine's allocator.
    FT_MemoryRec_ memory = {nullptr, &FontAlloc, &FontFree, &FontRealloc};
    // A failed start leaves g_FontLibrary null, and the code that opens files treats that as
    // having no faces.
    g_FontLibraryStarted = InitFreeType(&g_FontLibrary, memory) == 0;
    if (!g_FontLibraryStarted)
        ErrorString("Could not initialize FreeType");
    // Glyph records that call this field "width" can then be read by CharacterInfo::Transfer,
    // which asks for "advance".
    RegisterFieldRename("CharacterInfo", "width", "advance");
}

void CleanupFontClass()
{
    // The bitmap's buffer came from the library's memory, so it must be released while the library
    // still exists.
    if (g_ConversionBitmapMade)
        FT_Bitmap_Done(g_FontLibrary, &g_ConversionBitmap);
    g_ConversionBitmapMade = false;
    if (g_FontLibraryStarted)
        DoneFreeType(g_FontLibrary);
    // Shutting down the library has closed its faces. The null tells CloseFaces, run later by a
    // font's destructor, not to close them a second time.
    g_FontLibrary = nullptr;
    g_FontLibraryStarted = false;
    TARVO_DELETE(g_SystemFontMap, kMemFont);
    TARVO_DELETE(g_ScannedFontFiles, kMemFont);
    g_SystemFontMap = nullptr;
    g_ScannedFontFiles = nullptr;
    TARVO_DELETE(g_FallbackFontNames, kMemFont);
    g_FallbackFontNames = nullptr;
}

// Built on first use and kept until cleanup. The order is the order of preference, since
// FindFaceForCharacter takes the first name whose face has the character.
const std::vector<core::string>& GetSystemFallbackFontNames()
{
    static const std::vector<core::string> none;
    // Before initialisation and after cleanup there is no list, and callers get an empty one
    // instead of null.
    if (g_FallbackFontNames == nullptr)
        return none;
    if (g_FallbackFontNames->empty())
    {
        static const char* const kEngineNames[] = {
            "Arial",         "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
            "Malgun Gothic", "MS Gothic",        "Nirmala UI"};
        for (const char* name : kEngineNames)
            g_FallbackFontNames->emplace_back(name, kMemFont);
        // The platform's names come after the engine's own, as an array ended by a null pointer.
        if (g_SystemFontHooks.fallbackFontNames != nullptr)
            if (const char* const* platform = g_SystemFontHooks.fallbackFontNames())
                for (; *platform != nullptr; ++platform)
                    g_FallbackFontNames->emplace_back(*platform, kMemFont);
        g_FallbackFontNames->emplace_back("LastResort", kMemFont);
    }
    return *g_FallbackFontNames;
}

// Looks without loading: a key nobody has asked for yet is reported as absent. Either output may
// be null, and both stay untouched on a miss.
bool FindSystemFontMapEntry(const FontFaceKey& key, core::string* path, int32_t* faceIndex)
{
    if (g_SystemFontMap == nullptr)
        return false;
    const auto it = g_SystemFontMap->find(key);
    if (it == g_SystemFontMap->end())
        return false;
    if (path != nullptr)
        *path = it->second.path;
    if (faceIndex != nullptr)
        *faceIndex = it->second.faceIndex;
    return true;
}

// Asks the platform once per key, scans the file it names and records the outcome, then opens the
// face into the given cache. A later request from another font finds the map entry and opens its
// own face.
FT_FaceRec_* LoadSystemFace(FontFaceCache& cache, const FontFaceKey& key)
{
    EnsureSystemFontMap();
    auto it = g_SystemFontMap->find(key);
    if (it == g_SystemFontMap->end())
    {
        SystemFontMatch match;
        // An answer without a file path counts as no match.
        const bool found = g_SystemFontHooks.findSystemFont != nullptr &&
                           g_SystemFontHooks.findSystemFont(key.name.c_str(), (key.style & kFontStyleBold) != 0,
                                                            (key.style & kFontStyleItalic) != 0, &match) &&
                           !match.filePath.empty();
        if (!found)
            RecordMissing(key);
        else
        {
            const bool scanned = g_ScannedFontFiles->count(match.filePath) != 0;
            if (!scanned)
            {
                // Entered before scanning, so a file that yields no usable face is not scanned
                // again either.
                g_ScannedFontFiles->insert(match.filePath);
                ScanFontFile(match.filePath);
            }
            // If bold "Foo" is asked for and the file has only the regular face, the scan enters
            // the regular one and bold is recorded as missing. TryFaceKey then retries with style
            // 0 and gets the regular face.
            if (match.familyName == key.name)
                RecordMissing(key); // keeps the scan's entry when it made one
            else
            {
                // Another family answered: remember its file under the asked key.
                const FontFaceKey other{match.familyName, (match.bold ? 1 : 0) | (match.italic ? 2 : 0)};
                // If "Foo" is answered by family "Bar", the scan has normally entered "Bar", and
                // its file and index are copied under "Foo". If not, both keys are recorded as
                // missing and are not searched again.
                const auto found2 = g_SystemFontMap->find(other);
                if (found2 != g_SystemFontMap->end())
                    g_SystemFontMap->emplace(key, found2->second);
                else
                {
                    RecordMissing(other);
                    RecordMissing(key);
                }
            }
        }
        // Every branch above has entered something under the key, so this search finds either a
        // file or a remembered miss.
        it = g_SystemFontMap->find(key);
    }
    if (it == g_SystemFontMap->end() || it->second.path.empty() || g_FontLibrary == nullptr)
        return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(g_FontLibrary, it->second.path.c_str(), it->second.faceIndex, &face) != 0)
        face = nullptr;
    // A face that failed to open is stored as null, so GetFace returns that null without retrying
    // the file. An open face now belongs to this cache, and CloseFaces releases it.
    cache[key] = face;
    return face;
}

// Looks in the font's own cache, then in those of its fallback fonts, then among the system fonts.
// A face found in a fallback's cache is borrowed: it is not entered here, because two caches
// holding one face would close it twice.
FT_FaceRec_* Font::GetFace(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks)
{
    const auto own = cache.find(key);
    // A null entry is an answer too; it ends the search for this key.
    if (own != cache.end())
        return own->second;
    for (const PPtr<Font>& fallback : fallbacks)
    {
        Font* font = fallback;
        if (font == nullptr)
            continue;
        const FontFaceCache& other = font->GetImpl().m_FaceCache;
        const auto it = other.find(key);
        if (it != other.end())
            return it->second;
    }
    return LoadSystemFace(cache, key);
}

// Names are tried in order, each as written and then with style words removed. The system fallback
// names come last. The face returned has a glyph for the character; null means no candidate does.
FT_FaceRec_* Font::FindFaceForCharacter(FontFaceCache& cache, const std::vector<core::string>& names,
                                        const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t character)
{
    for (const core::string& name : names)
    {
        if (FT_Face face = TryFaceKey(cache, name, style, fallbacks, character))
            return face;
        // Some names carry the style: "Foo Bold Italic" with style 0 is retried as family "Foo"
        // with both style bits set, which is how scanned faces are keyed.
        core::string stripped = name;
        int strippedStyle = style;
        bool changed = false;
        if (StripFirst(stripped, " Bold"))
        {
            strippedStyle |= kFontStyleBold;
            changed = true;
        }
        if (StripFirst(stripped, " Italic"))
        {
            strippedStyle |= kFontStyleItalic;
            changed = true;
        }
        // Without a removed word the second attempt would repeat the first.
        if (changed)
            if (FT_Face face = TryFaceKey(cache, stripped, strippedStyle, fallbacks, character))
                return face;
    }
    for (const core::string& name : GetSystemFallbackFontNames())
        if (FT_Face face = TryFaceKey(cache, name, style, fallbacks, character))
            return face;
    return nullptr;
}

// The result also carries the render mode in bits 16 to 19, which RenderGlyph extracts. The mono
// target puts 2 there, the other flags leave 0, the normal gray mode.
int32_t Font::GetLoadFlags(int renderingMode)
{
    switch (renderingMode)
    {
    case 0:
    case 3:
        return FT_LOAD_NO_HINTING;
    case 1:
        return FT_LOAD_DEFAULT;
    case 2:
        return FT_LOAD_TARGET_MONO;
    default:
        ErrorString("Unknown font rendering mode.");
        return FT_LOAD_NO_HINTING;
    }
}

// The first name with a face decides, taken in plain style. True means a face was found, even when
// its metrics come out as zero.
bool Font::GetFaceMetrics(FontFaceCache& cache, const std::vector<core::string>& names, int pixelSize,
                          const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FT_Face face = GetFace(cache, FontFaceKey{name, 0}, fallbacks);
        if (face == nullptr)
            continue;
        // A width or height of 0 means "same as the other" to FreeType, so one number sets both.
        FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(pixelSize > 0 ? pixelSize : 0), 0);
        face->generic.data = nullptr; // the remembered character height no longer holds
        // A face without design units has no metrics to scale.
        const float unitsPerEM = static_cast<float>(face->units_per_EM);
        const float ppem = face->size != nullptr ? static_cast<float>(face->size->metrics.y_ppem) : 0.0f;
        // Design units are scaled to pixels: an ascender of 1536 in a 2048-unit face at 16 pixels
        // gives 1536 * 16 / 2048 = 12.
        ascent = unitsPerEM > 0.0f ? static_cast<float>(face->ascender) * ppem / unitsPerEM : 0.0f;
        lineSpacing = unitsPerEM > 0.0f ? static_cast<float>(face->height) * ppem / unitsPerEM : 0.0f;
        return true;
    }
    return false;
}

void FontImpl::CloseFaces()
{
    // Once the library is shut down its faces are gone with it.
    if (g_FontLibrary != nullptr)
        for (auto& entry : m_FaceCache)
            if (entry.second != nullptr)
                FT_Done_Face(entry.second);
    // Emptied even without a library, so no stale pointer can be looked up. An empty cache is also
    // what lets SetupDynamicFont open the stored font data again.
    m_FaceCache.clear();
}

// Opens the stored font bytes as faces and fills in missing metrics. Calling it again is harmless
// for the faces: they are opened only while the cache is empty.
void Font::SetupDynamicFont()
{
    FontImpl& d = *m_Impl;
    FT_Library library = g_FontLibrary;
    if (!d.m_FontData.empty() && d.m_FaceCache.empty() && library != nullptr)
    {
        FT_Face face = nullptr;
        const auto* bytes = reinterpret_cast<const FT_Byte*>(d.m_FontData.data());
        const auto size = static_cast<FT_Long>(d.m_FontData.size());
        if (FT_New_Memory_Face(library, bytes, size, 0, &face) != 0 || face == nullptr)
            ErrorStringObject("Failed to load font from memory", GetInstanceID());
        else
        {
            core::string family(face->family_name != nullptr ? face->family_name : "Unreadeable font name.", kMemFont);
            // The stored font's family goes to the front of the names, so its own faces are tried
            // before any system font.
            if (d.m_FontNames.empty() || d.m_FontNames.front() != family)
                d.m_FontNames.insert(d.m_FontNames.begin(), family);
            const int bits = FaceStyleBits(face);
            d.m_FaceCache[FontFaceKey{family, bits}] = face;
            // A file that is, say, bold is also entered as the plain style; otherwise a plain
            // request would go on to the system fonts. It gets a second face object because
            // CloseFaces closes each entry separately.
            if (bits != 0)
            {
                FT_Face plain = nullptr;
                if (FT_New_Memory_Face(library, bytes, size, 0, &plain) == 0 && plain != nullptr)
                {
                    auto inserted = d.m_FaceCache.emplace(FontFaceKey{family, 0}, plain);
                    if (!inserted.second)
                        FT_Done_Face(plain);
                }
            }
        }
    }
    // Zero means no metrics were stored. The font's own names are tried first, then the system
    // fallback names, then the built-in font's finished values are copied.
    if (d.m_Ascent == 0.0f)
    {
        if (!GetFaceMetrics(d.m_FaceCache, d.m_FontNames, m_FontSize, d.m_FallbackFonts, d.m_Ascent, m_LineSpacing) &&
            !GetFaceMetrics(d.m_FaceCache, GetSystemFallbackFontNames(), m_FontSize, d.m_FallbackFonts, d.m_Ascent,
                            m_LineSpacing))
        {
            if (!IsBuiltinFont(*this))
                if (Font* builtin = GetBuiltinFont())
                {
                    d.m_Ascent = builtin->GetImpl().m_Ascent;
                    m_LineSpacing = builtin->m_LineSpacing;
                }
        }
    }
}

namespace
{
// The glyph loaded into `slot`, as its bitmap will be (an outline's control box rounded out to
// whole pixels, a bitmap's own size), fits within the largest font texture.
bool GlyphFitsFontTexture(const FT_GlyphSlotRec_& slot)
{
    // Doubles hold the differences of extreme coordinates without overflow.
    const double limit = static_cast<double>(GetMaxFontTextureSize());
    if (slot.format == FT_GLYPH_FORMAT_OUTLINE)
    {
        FT_BBox box;
        // The control box encloses the whole outline, control points included, so the estimate
        // does not come out too small.
        FT_Outline_Get_CBox(const_cast<FT_Outline*>(&slot.outline), &box);
        // Outline coordinates are in 1/64 pixel, and the extra 2 covers rounding outward at both
        // edges: a box 640 units wide counts as 10 + 2 = 12 pixels.
        const double wide = (static_cast<double>(box.xMax) - static_cast<double>(box.xMin)) / 64.0 + 2.0;
        const double high = (static_cast<double>(box.yMax) - static_cast<double>(box.yMin)) / 64.0 + 2.0;
        return wide <= limit && high <= limit;
    }
    return static_cast<double>(slot.bitmap.width) <= limit && static_cast<double>(slot.bitmap.rows) <= limit;
}
} // namespace

// Picks a face, sets transform and size, loads and measures the glyph, rasterises it and converts
// it to one byte per pixel. The returned bytes belong to the face's glyph slot or to the shared
// conversion bitmap, so copy them before the next glyph is rendered.
const uint8_t* Font::RenderGlyph(uint32_t& width, uint32_t& rows, uint32_t& pitch, Rectf& vert, float& advance,
                                 uint32_t character, int size, float scale, int style)
{
    FontImpl& d = *m_Impl;
    if (size == 0)
        size = m_FontSize;
    // A size the 26.6 format cannot hold (hostile data or a scale gone wrong) renders nothing.
    const double height = static_cast<double>(size) * static_cast<double>(scale) * 64.0;
    // The height is in 1/64 pixel: size 16 at scale 2 gives 2048. A zero, negative or NaN scale
    // also ends here, before the division by scale further down.
    if (!std::isfinite(height) || height < 1.0 || height > 1.0e7)
        return nullptr;
    FT_Face face = FindFaceForCharacter(d.m_FaceCache, d.m_FontNames, d.m_FallbackFonts, style, character);
    // The built-in font is the last resort, searched with its own names and fallbacks. The face
    // found this way still belongs to the built-in font.
    if (face == nullptr && !IsBuiltinFont(*this))
        if (Font* builtin = GetBuiltinFont())
        {
            FontImpl& b = builtin->GetImpl();
            face = FindFaceForCharacter(b.m_FaceCache, b.m_FontNames, b.m_FallbackFonts, style, character);
        }
    if (face == nullptr)
        return nullptr;
    FT_Matrix matrix;
    // 16.16 fixed point: 0x14000 widens by 1.25 for bold, and 0x4000 slants by a quarter of the
    // height for italic. A face that already has the style is left as designed.
    matrix.xx = ((style & kFontStyleBold) != 0 && (face->style_flags & FT_STYLE_FLAG_BOLD) == 0) ? 0x14000 : 0x10000;
    matrix.xy = ((style & kFontStyleItalic) != 0 && (face->style_flags & FT_STYLE_FLAG_ITALIC) == 0) ? 0x4000 : 0;
    matrix.yx = 0;
    matrix.yy = 0x10000;
    // Set for every glyph, identity included, because a face is shared between styles and keeps
    // the last transform it was given.
    FT_Set_Transform(face, &matrix, nullptr);
    // The face remembers the character height it was last set to (its user data; 0 for a new face
    // or after a pixel size was set), so runs of glyphs at one size skip the size computation.
    const FT_F26Dot6 charHeight = static_cast<FT_F26Dot6>(height);
    if (reinterpret_cast<intptr_t>(face->generic.data) != static_cast<intptr_t>(charHeight))
    {
        // Forgotten before the change, so a failed call does not leave a height on record that the
        // face may not have.
        face->generic.data = nullptr;
        // At 72 dpi one point is one pixel, so a height of 1024 means 16 pixels.
        if (FT_Set_Char_Size(face, 0, charHeight, 72, 72) != 0)
            return nullptr;
        // The number itself is stored in the pointer field; it is not an address and must not be
        // dereferenced.
        face->generic.data = reinterpret_cast<void*>(static_cast<intptr_t>(charHeight));
    }
    const FT_UInt glyph = FT_Get_Char_Index(face, character);
    if (glyph == 0)
        return nullptr;
    const FT_Int32 flags = GetLoadFlags(d.m_FontRenderingMode);
    if (FT_Load_Glyph(face, glyph, flags) != 0)
        return nullptr;
    FT_GlyphSlot slot = face->glyph;
    // A hostile file (a bad scale, a huge outline) can ask for a bitmap of hundreds of megabytes and
    // seconds of rasterising: the glyph is measured first and refused when no font texture holds it.
    if (!GlyphFitsFontTexture(*slot))
    {
        const core::string message =
            Format("A glyph of font '%s' (character U+%04X at size %d) is larger than the font texture "
                   "can hold (%u pixels); it is left out.",
                   GetName(), static_cast<unsigned>(character), size, GetMaxFontTextureSize());
        ErrorStringObject(message.c_str(), GetInstanceID());
        return nullptr;
    }
    // A glyph the file stores as a bitmap is already rasterised. For outlines the mode comes from
    // bits 16 to 19 of the load flags.
    if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
        FT_Render_Glyph(slot, static_cast<FT_Render_Mode>((flags >> 16) & 15)) != 0)
        return nullptr;
    FT_Bitmap* bitmap = &slot->bitmap;
    // Mono bitmaps, for example, pack eight pixels in a byte; callers get one byte per pixel, with
    // rows padded to a multiple of 4.
    if (bitmap->pixel_mode != FT_PIXEL_MODE_GRAY)
    {
        if (!g_ConversionBitmapMade)
        {
            // Initialised once; later conversions reuse the bitmap's buffer, and CleanupFontClass
            // releases it.
            FT_Bitmap_Init(&g_ConversionBitmap);
            g_ConversionBitmapMade = true;
        }
        if (FT_Bitmap_Convert(g_FontLibrary, bitmap, &g_ConversionBitmap, 4) != 0)
            return nullptr;
        bitmap = &g_ConversionBitmap;
        if (bitmap->num_grays != 256 && bitmap->num_grays > 1)
        {
            // Stretches the gray levels to 0 to 255. A mono bitmap has 2 levels, so the factor is
            // 255 and its ones become full coverage.
            const float factor = (1.0f / static_cast<float>(bitmap->num_grays - 1)) * 255.0f;
            // The pitch can be negative, which expresses row direction, so its magnitude gives the
            // bytes per row. Padding bytes are scaled along with the pixels.
            const size_t count = static_cast<size_t>(bitmap->rows) * static_cast<size_t>(std::abs(bitmap->pitch));
            for (size_t i = 0; i < count; ++i)
                bitmap->buffer[i] = static_cast<uint8_t>(factor * static_cast<float>(bitmap->buffer[i]));
        }
    }
    width = bitmap->width;
    rows = bitmap->rows;
    pitch = static_cast<uint32_t>(std::abs(bitmap->pitch));
    // The bitmap was made at size times scale, so measures are divided back: at scale 2, a bitmap
    // 20 pixels wide gives a rect 10 wide.
    const float k = 1.0f / scale;
    vert = {k * static_cast<float>(slot->bitmap_left), k * static_cast<float>(slot->bitmap_top),
            k * static_cast<float>(width), -k * static_cast<float>(rows)};
    // The advance is in 1/64 pixel and is rounded to a whole number: 650 at scale 1 is 10.16 and
    // gives 10.
    advance = std::floor(k * static_cast<float>(slot->metrics.horiAdvance) / 64.0f + 0.5f);
    // A blank such as a space has no pixels. The caller gets null, but its advance and rect are
    // already written and can be used.
    if (static_cast<uint64_t>(rows) * width == 0)
        return nullptr;
    return bitmap->buffer;
}
