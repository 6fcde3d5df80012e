#pragma once
// The font asset (class 128). A static font has a fixed glyph table into a prepared texture; a
// dynamic font (m_ConvertCase -2) keeps the bytes of a font file and rasterises glyphs on demand
// into its own single-channel texture. Glyph lookups go through a cache sorted by (index, size,
// style, scale). Main thread only: fonts, faces and the font texture take no locks.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class Material;
class Texture;
struct FontImpl;
struct FT_FaceRec_;

// Style bits of fonts, markup and layout.
constexpr int kFontStyleBold = 1;
constexpr int kFontStyleItalic = 2;
// Override flags a static-font lookup reports.
constexpr int kFontOverrideSize = 1;
constexpr int kFontOverrideStyle = 2;
constexpr int kFontConvertCaseDynamic = -2;
constexpr int kMaxFontSize = 500;
// The largest side a dynamic font's texture grows to (the device may allow less).
constexpr uint32_t kMaxFontTextureSize = 4096;
// min(device maximum, kMaxFontTextureSize): no glyph larger than this on a side can be stored.
uint32_t GetMaxFontTextureSize();

struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv;
    Rectf vert;
    float advance = 0.0f;
    int32_t size = 0;
    int32_t style = 0;
    float scale = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
};

// The cache key order: index (unsigned), size, style, scale.
bool CharacterKeyLess(const CharacterInfo& a, const CharacterInfo& b);

// A face key: family name and style bits, ordered by name, then style.
struct FontFaceKey
{
    core::string name;
    int32_t style = 0;
    bool operator<(const FontFaceKey& other) const
    {
        const int c = name.compare(other.name);
        return c != 0 ? c < 0 : style < other.style;
    }
};
using FontFaceCache = std::map<FontFaceKey, FT_FaceRec_*>;

class Font : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Font, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Font(MemLabel label);
    ~Font() override;

    void OnAfterLoad(uint32_t mode) override;
    void ResetDefaults() override;

    static const char* GetTypeString() { return "Font"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    // --- the asset ---
    // Instance ID of the font texture: m_Texture when live, else the default material's "_MainTex".
    int32_t GetTexture() const;
    int32_t GetGlyphIndex(uint32_t character) const;
    bool GetCharacterInfo(uint32_t character, int size, int style, Rectf& vert, Rectf& uv, bool& flipped,
                          int* overrideFlags, float scale) const;
    bool IsCharacterInTexture(uint32_t character, int size, int style, int* overrideFlags, float scale);
    bool HasCharacter(uint32_t character, int size, int style);
    float GetCharacterAdvance(uint32_t character, int size, int style, int* overrideFlags, float scale) const;
    // The cached glyph both lookups above read, null when none (its advance is before tracking):
    // the layout finds each character once.
    const CharacterInfo* FindCharacter(uint32_t character, int size, int style, int* overrideFlags, float scale) const;
    void AddCharacterInfo(const Rectf& uv, const Rectf& vert, uint32_t character, bool flipped, int size, int style,
                          float advance, float scale);
    void RebuildCharacterCache();
    bool IsDynamic() const;

    // --- faces and rasterisation ---
    void SetupDynamicFont();
    // The coverage bytes of one glyph (width x rows, row length pitch), null when none; the
    // outputs are written whenever a face has the glyph.
    const uint8_t* RenderGlyph(uint32_t& width, uint32_t& rows, uint32_t& pitch, Rectf& vert, float& advance,
                               uint32_t character, int size, float scale, int style);
    static FT_FaceRec_* FindFaceForCharacter(FontFaceCache& cache, const std::vector<core::string>& names,
                                             const std::vector<PPtr<Font>>& fallbacks, int style, uint32_t character);
    static FT_FaceRec_* GetFace(FontFaceCache& cache, const FontFaceKey& key, const std::vector<PPtr<Font>>& fallbacks);
    static int32_t GetLoadFlags(int renderingMode);
    static bool GetFaceMetrics(FontFaceCache& cache, const std::vector<core::string>& names, int pixelSize,
                               const std::vector<PPtr<Font>>& fallbacks, float& ascent, float& lineSpacing);

    // --- the font texture ---
    // Puts every character of the text (at that size, style and scale) into the font texture,
    // growing and rebuilding it when full; false when the texture is missing or cannot hold them.
    bool RequestCharacters(const uint16_t* characters, int count, int size, int style, float scale);
    bool AddCharacterToTexture(uint32_t character, int size, int style, float scale);
    bool ResetTexture();
    void GrowTexture(uint32_t glyphPixelSize);
    static void RebuildAllTextMeshes();
    static void NotifyTextureRebuilt(Font* font);
    static void RebuildAllFontTextures();

    float m_LineSpacing = 0.0f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;

  private:
    template <typename TransferFunction> void TransferLegacyGrid(TransferFunction& transfer);

    FontImpl* m_Impl = nullptr;
    // Stored data that cannot make a font (a hostile glyph grid): the font stays empty.
    bool m_LoadFailed = false;
};

struct FontPackedRect
{
    int32_t x, y, w, h;
};
struct FontCandidate
{
    int32_t x, y;
    bool operator<(const FontCandidate& o) const { return x + y != o.x + o.y ? x + y < o.x + o.y : x < o.x; }
};

struct FontImpl
{
    explicit FontImpl(Font* owner, MemLabel label);

    std::map<std::pair<uint16_t, uint16_t>, float> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    dynamic_array<CharacterInfo> m_CharacterCache;
    Font* m_Owner;
    dynamic_array<char> m_FontData;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    // Packer state.
    std::vector<FontPackedRect> m_PlacedRects;
    // Kept sorted (an ordered set; a sorted array walks faster); the current one by index.
    std::vector<FontCandidate> m_Candidates;
    size_t m_CurrentCandidate = 0;
    uint32_t m_TexWidth = 256;
    uint32_t m_TexHeight = 256;
    uint32_t m_BlockIndex = 0;
    uint32_t m_BlockSize = 1;
    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    // Memory faces read m_FontData in place: a read of new font data closes every face first.
    FontFaceCache m_FaceCache;

    void ResetPacker();
    void CloseFaces();
};

// --- FreeType library and system fonts (process-wide, main thread) ---
struct FT_LibraryRec_;
struct FT_MemoryRec_;
// Allocates the memory record (label 34) and starts the library; 0 or a FreeType error.
int InitFreeType(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate);
void DoneFreeType(FT_LibraryRec_* library);
FT_LibraryRec_* GetFontLibrary();
FT_FaceRec_* LoadSystemFace(FontFaceCache& cache, const FontFaceKey& key);
const std::vector<core::string>& GetSystemFallbackFontNames();
// The system font map's entry for a key (tests): false when absent; an empty path marks a key
// known not to exist.
bool FindSystemFontMapEntry(const FontFaceKey& key, core::string* path, int32_t* faceIndex);

// Class callbacks of Font: the fallback list, the library, the field rename; and their release.
void InitializeFontClass();
void CleanupFontClass();
