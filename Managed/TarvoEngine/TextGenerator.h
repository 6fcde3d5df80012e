/*
 * Declares the layout request, the records that come back and the generator that connects them. A
 * request enters through one of the populate or measuring methods, and its outcome is an error
 * code, where 0 means success. Results are then read either from the generator's own lists,
 * fetched once per generation, or into a list the caller supplies. The last string, settings and
 * error together form the cache, which counts only while m_HasGenerated is set.
 */
#pragma once
// The managed text generator: owns one native generator, caches the last generation while the
// string and the settings stay equal, and fills its result lists only when they are read.
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/TextGenerator.enums.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"

namespace TarvoEngine
{
class GameObject;

} // namespace TarvoEngine

namespace TarvoEngine
{
// The records a population writes (the native layouts).
struct UIVertex
{
    // The native generator fills lists of this record, so the order and types of its fields must
    // stay in step with the native side.
    QV_STRUCT(UIVertex)
    Vector3 position;
    Vector3 normal;
    Color32 color;
    Vector2 uv0, uv1, uv2, uv3;
    Vector4 tangent;
};
struct UICharInfo
{
    QV_STRUCT(UICharInfo)
    Vector2 cursorPos;
    float charWidth;
};
struct UILineInfo
{
    QV_STRUCT(UILineInfo)
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};

// One layout request, passed by value so that measuring and validation can change their own copy.
// A new field usually has to be added in several places: the type definition, the
// Populate_Internal arguments and Equals. Left out of Equals, a change in it alone would return
// the previous generation.
struct TextGenerationSettings
{
    QV_STRUCT(TextGenerationSettings)
    qv::Ref<Font> font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    FontStyle fontStyle;
    TextAnchor textAnchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 generationExtents;
    Vector2 pivot;
    bool generateOutOfBounds;

    static bool CompareColors(Color left, Color right);
    static bool CompareVector2(Vector2 left, Vector2 right);
    // Approximate colours, scale, spacing and vectors; generateOutOfBounds takes no part.
    bool Equals(const TextGenerationSettings& other) const;
};

class TextGenerator;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/TextGenerator.api.h"

namespace TarvoEngine
{
// Each entry gives access, type, name and an initial value, which is left empty throughout this
// list. The three m_Cached flags say whether the matching list holds the current generation;
// m_HasGenerated says whether the stored request may be reused. They are separate, and Invalidate
// touches only the latter.
#define TARVO_TEXT_GENERATOR_FIELDS(F)                                                                                 \
    F(private, intptr_t, m_Ptr, )                                                                                      \
    F(private, qv::Ref<System::String>, m_LastString, )                                                                \
    F(private, TextGenerationSettings, m_LastSettings, )                                                               \
    F(private, bool, m_HasGenerated, )                                                                                 \
    F(private, int32_t, m_LastError, )                                                                                 \
    F(private, qv::Ref<System::Collections::Generic::List<UIVertex>>, m_Verts, )                                       \
    F(private, qv::Ref<System::Collections::Generic::List<UICharInfo>>, m_Characters, )                                \
    F(private, qv::Ref<System::Collections::Generic::List<UILineInfo>>, m_Lines, )                                     \
    F(private, bool, m_CachedVerts, )                                                                                  \
    F(private, bool, m_CachedCharacters, )                                                                             \
    F(private, bool, m_CachedLines, )
// The getters hand out lists that the generator keeps and refills. A caller that needs results to
// outlive the next population should pass its own list to GetVertices, GetCharacters or GetLines.
class TextGenerator final : public System::Object
{
    QV_CLASS(TextGenerator, System::Object)
    QV_FIELDS(TextGenerator, TARVO_TEXT_GENERATOR_FIELDS)
  public:
    // Goes with the Finalize override, which calls Dispose for an object that is being collected.
    static constexpr bool kHasFinalizer = true;
    // new TextGenerator(): capacity 50.
    void Constructor()
    {
        MakeLists(50);
        Init();
    }
    // new TextGenerator(capacity): result lists sized for that many characters, then the native.
    static qv::Ref<TextGenerator> Create(int32_t initialCapacity);
    void Finalize() override;
    void Dispose() { Dispose_cpp(); }
    intptr_t GetNativeOperation() const { return m_Ptr; }
    // Only stores the value; whatever m_Ptr held before is overwritten, not released.
    void SetNativeOperation(intptr_t record) { m_Ptr = record; }
    // Gives the settings as the caller passed them, before validation, so a static font can still
    // show a size here that was not used. The reference follows the object and changes with the
    // next population.
    const TextGenerationSettings& GetLastSettings() const { return m_LastSettings; }

    // Font null or not dynamic: size and style become 0 and best fit off, with a warning each.
    TextGenerationSettings ValidatedSettings(TextGenerationSettings settings);
    // Makes the next PopulateWithError generate even for an equal request. The list flags stay as
    // they are, so until then the getters keep returning the lists already fetched.
    void Invalidate() { m_HasGenerated = false; }
    float GetPreferredWidth(qv::Ref<System::String> str, TextGenerationSettings settings);
    float GetPreferredHeight(qv::Ref<System::String> str, TextGenerationSettings settings);
    bool PopulateWithErrors(qv::Ref<System::String> str, TextGenerationSettings settings, qv::Ref<GameObject> context);
    // True only for code 0. The code itself is not logged here; PopulateWithErrors does that for
    // the size and style bits.
    bool Populate(qv::Ref<System::String> str, TextGenerationSettings settings)
    {
        return PopulateWithError(str, settings) == 0;
    }
    // The cached populate: the last error when string and settings equal the last ones.
    int32_t PopulateWithError(qv::Ref<System::String> str, TextGenerationSettings settings);
    int32_t PopulateAlways(qv::Ref<System::String> str, TextGenerationSettings settings);
    // Fetches straight into the caller's list on each call and leaves m_Characters and its flag
    // alone.
    void GetCharacters(qv::Ref<System::Collections::Generic::List<UICharInfo>> characters)
    {
        GetCharactersInternal(characters);
    }
    void GetLines(qv::Ref<System::Collections::Generic::List<UILineInfo>> lines) { GetLinesInternal(lines); }
    void GetVertices(qv::Ref<System::Collections::Generic::List<UIVertex>> vertices) { GetVerticesInternal(vertices); }
    qv::Ref<System::Collections::Generic::List<UIVertex>> get_verts();
    qv::Ref<System::Collections::Generic::List<UICharInfo>> get_characters();
    qv::Ref<System::Collections::Generic::List<UILineInfo>> get_lines();
    // One less than the native count: 6 characters give 5, and a count of 0 would give -1.
    int32_t get_characterCountVisible() { return get_characterCount() - 1; }

    QV_API_TarvoEngine_TextGenerator

        private : void
                  MakeLists(int32_t initialCapacity);
    bool Populate_Internal(qv::Ref<System::String> str, qv::Ref<Font> font, Color color, int32_t fontSize,
                           float scaleFactor, float lineSpacing, FontStyle style, bool richText,
                           bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                           int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, TextAnchor anchor,
                           Vector2 extents, Vector2 pivot, bool generateOutOfBounds, bool alignByGeometry,
                           uint32_t& error);
};
#undef TARVO_TEXT_GENERATOR_FIELDS
} // namespace TarvoEngine
