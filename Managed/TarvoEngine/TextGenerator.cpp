/*
 * Lays out a string through the native generator and hands back its vertices, characters and
 * lines. The cached path runs through PopulateWithError, which returns the stored error for an
 * unchanged request and otherwise calls PopulateAlways. That method stores the request, marks the
 * three lists stale, lets ValidatedSettings drop what the font cannot honour and then calls the
 * native side. The list getters pull from the native generator on their first read afterwards, so
 * a population has to come before them. The measuring methods populate too, and so replace the
 * request and results held before.
 */
#include "Managed/TarvoEngine/TextGenerator.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Platform/Qorvex/Exception.h"

// Each Field call pairs a name with a member pointer, in the order the header declares the
// members. A field added to or renamed in one of these structs needs the same change in its list
// here.
QV_DEFINE_STRUCT(TarvoEngine::UIVertex, "TarvoEngine", "UIVertex", qv::kTypeAttrPublic)
{
    t.Field("position", &TarvoEngine::UIVertex::position).Field("normal", &TarvoEngine::UIVertex::normal);
    t.Field("color", &TarvoEngine::UIVertex::color).Field("uv0", &TarvoEngine::UIVertex::uv0);
    t.Field("uv1", &TarvoEngine::UIVertex::uv1).Field("uv2", &TarvoEngine::UIVertex::uv2);
    t.Field("uv3", &TarvoEngine::UIVertex::uv3).Field("tangent", &TarvoEngine::UIVertex::tangent);
}
QV_DEFINE_STRUCT(TarvoEngine::UICharInfo, "TarvoEngine", "UICharInfo", qv::kTypeAttrPublic)
{
    t.Field("cursorPos", &TarvoEngine::UICharInfo::cursorPos).Field("charWidth", &TarvoEngine::UICharInfo::charWidth);
}
QV_DEFINE_STRUCT(TarvoEngine::UILineInfo, "TarvoEngine", "UILineInfo", qv::kTypeAttrPublic)
{
    t.Field("startCharIdx", &TarvoEngine::UILineInfo::startCharIdx).Field("height", &TarvoEngine::UILineInfo::height);
    t.Field("topY", &TarvoEngine::UILineInfo::topY).Field("leading", &TarvoEngine::UILineInfo::leading);
}
QV_DEFINE_STRUCT(TarvoEngine::TextGenerationSettings, "TarvoEngine", "TextGenerationSettings", qv::kTypeAttrPublic)
{
    using S = TarvoEngine::TextGenerationSettings;
    t.Field("font", &S::font).Field("color", &S::color).Field("fontSize", &S::fontSize);
    t.Field("lineSpacing", &S::lineSpacing).Field("richText", &S::richText).Field("scaleFactor", &S::scaleFactor);
    t.Field("fontStyle", &S::fontStyle).Field("textAnchor", &S::textAnchor);
    t.Field("alignByGeometry", &S::alignByGeometry).Field("resizeTextForBestFit", &S::resizeTextForBestFit);
    t.Field("resizeTextMinSize", &S::resizeTextMinSize).Field("resizeTextMaxSize", &S::resizeTextMaxSize);
    t.Field("updateBounds", &S::updateBounds).Field("verticalOverflow", &S::verticalOverflow);
    t.Field("horizontalOverflow", &S::horizontalOverflow).Field("generationExtents", &S::generationExtents);
    t.Field("pivot", &S::pivot).Field("generateOutOfBounds", &S::generateOutOfBounds);
}
// The body is empty because the class lists its fields through QV_FIELDS in the header.
QV_DEFINE_TYPE(TarvoEngine::TextGenerator, "TarvoEngine", "TextGenerator") {}

namespace TarvoEngine
{
// Tolerant per channel, alpha included, so float rounding in a colour does not force a new
// generation.
bool TextGenerationSettings::CompareColors(Color left, Color right)
{
    return Mathf::Approximately(left.r, right.r) && Mathf::Approximately(left.g, right.g) &&
           Mathf::Approximately(left.b, right.b) && Mathf::Approximately(left.a, right.a);
}

bool TextGenerationSettings::CompareVector2(Vector2 left, Vector2 right)
{
    return Mathf::Approximately(left.x, right.x) && Mathf::Approximately(left.y, right.y);
}

// Decides whether PopulateWithError may reuse the last generation: a single difference in a
// compared field forces a new one. Whole numbers, flags and enums must match exactly. Fonts are
// compared as engine objects, so a change inside the same font goes unnoticed here and calls for
// Invalidate.
bool TextGenerationSettings::Equals(const TextGenerationSettings& other) const
{
    return CompareColors(color, other.color) && fontSize == other.fontSize &&
           Mathf::Approximately(scaleFactor, other.scaleFactor) && resizeTextMinSize == other.resizeTextMinSize &&
           resizeTextMaxSize == other.resizeTextMaxSize && Mathf::Approximately(lineSpacing, other.lineSpacing) &&
           fontStyle == other.fontStyle && richText == other.richText && textAnchor == other.textAnchor &&
           alignByGeometry == other.alignByGeometry && resizeTextForBestFit == other.resizeTextForBestFit &&
           resizeTextMinSize == other.resizeTextMinSize && resizeTextMaxSize == other.resizeTextMaxSize &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && CompareVector2(generationExtents, other.generationExtents) &&
           CompareVector2(pivot, other.pivot) && TarvoEngine::Object::CompareBaseObjects(font, other.font);
}

qv::Ref<TextGenerator> TextGenerator::Create(int32_t initialCapacity)
{
    qv::Ref<TextGenerator> generator = qv::New<TextGenerator>();
    // MakeLists assigns fresh lists, so the requested capacity holds whatever lists the object had
    // before.
    generator->MakeLists(initialCapacity);
    return generator;
}

void TextGenerator::MakeLists(int32_t initialCapacity)
{
    // Room for one character more than asked, at four vertices each: a capacity of 50 reserves 204
    // vertices, 51 characters and 20 lines. These are starting capacities, and a List grows past
    // them.
    m_Verts = qv::New<System::Collections::Generic::List<UIVertex>>((initialCapacity + 1) * 4);
    m_Characters = qv::New<System::Collections::Generic::List<UICharInfo>>(initialCapacity + 1);
    m_Lines = qv::New<System::Collections::Generic::List<UILineInfo>>(20);
}

// The base finalizer has to run on both paths: after a normal Dispose, and before a
// System::Exception from Dispose is raised again.
void TextGenerator::Finalize()
{
    try
    {
        Dispose();
    }
    catch (System::Exception* e)
    {
        System::Object::Finalize();
        qv::Raise(e);
    }
    System::Object::Finalize();
}

// Works on its own copy, so the caller's settings stay as passed. A dynamic font returns them
// untouched. With a static font, fontSize 14 and Bold become 0 and Normal with a single warning,
// and best fit is turned off with a second one.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    if (!TarvoEngine::Object::CompareBaseObjects(settings.font, nullptr) && settings.font->get_dynamic())
        return settings;
    const bool hasFont = !TarvoEngine::Object::CompareBaseObjects(settings.font, nullptr);
    const auto warn = [&](const char* format)
    {
        // The message needs the font's name, so without a font the settings are still reset but
        // nothing is logged.
        if (!hasFont)
            return;
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
        args->Data()[0] = settings.font->get_name();
        Debug::LogWarningFormat(settings.font, System::String::FromUtf8(format), args);
    };
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        warn("Font size and style overrides are only supported for dynamic fonts. Font '{0}' is not dynamic.");
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    if (settings.resizeTextForBestFit)
    {
        warn("BestFit is only supported for dynamic fonts. Font '{0}' is not dynamic.");
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Measures by populating with both overflow modes set to 1 and reading the width of the resulting
// extents. The changed settings become the last request, so a later populate with the caller's own
// settings regenerates unless they compare equal to these.
float TextGenerator::GetPreferredWidth(qv::Ref<System::String> str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(str, settings);
    return get_rectExtents().m_Width;
}

// Leaves horizontalOverflow as the caller set it, unlike the width measurement, so the height
// belongs to the caller's own horizontal mode and extents.
float TextGenerator::GetPreferredHeight(qv::Ref<System::String> str, TextGenerationSettings settings)
{
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithError(str, settings);
    return get_rectExtents().m_Height;
}

// Turns the error code into log entries tied to the context object. A cached error is reported
// again on each call, since only the generation is skipped.
bool TextGenerator::PopulateWithErrors(qv::Ref<System::String> str, TextGenerationSettings settings,
                                       qv::Ref<GameObject> context)
{
    const int32_t error = PopulateWithError(str, settings);
    if (error == 0)
        return true;
    const auto report = [&](const char* format)
    {
        qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(1);
        args->Data()[0] = settings.font;
        Debug::LogErrorFormat(context, System::String::FromUtf8(format), args);
    };
    // The code is a set of bits, so both messages can appear: 3 logs the size and the style error.
    // A code with neither bit, such as the 4 for a missing font, returns false without a message.
    if ((error & 1) != 0)
        report("Font '{0}' is not dynamic, which is required to override its size");
    if ((error & 2) != 0)
        report("Font '{0}' is not dynamic, which is required to override its style");
    return false;
}

int32_t TextGenerator::PopulateWithError(qv::Ref<System::String> str, TextGenerationSettings settings)
{
    // All three conditions are needed: the flag covers the time before the first generation and
    // after Invalidate, while the string is compared by value. Failures are cached as well, so
    // repeating a request that gave 4 returns 4 without another attempt.
    if (m_HasGenerated && System::String::Equals(str, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastError;
    return PopulateAlways(str, settings);
}

// Skips the comparison and generates even for an equal request, yet still records it, so a
// following PopulateWithError with the same input is answered from the cache.
int32_t TextGenerator::PopulateAlways(qv::Ref<System::String> str, TextGenerationSettings settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // The lists keep their old content for now; clearing the flags makes each getter fetch again
    // on its next read.
    m_CachedVerts = false;
    m_CachedCharacters = false;
    m_CachedLines = false;
    // Stores the settings as passed, before validation. If the validated copy were kept, a static
    // font with size 14 would be stored as 0, never match the next request, and regenerate and
    // warn every time.
    m_LastSettings = settings;
    const TextGenerationSettings s = ValidatedSettings(settings);
    // Starts at 0, so a native call that leaves it alone counts as success. The code is the result
    // that gets stored; the returned bool is not used.
    uint32_t error = 0;
    Populate_Internal(str, s.font, s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
                      s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow,
                      s.horizontalOverflow, s.updateBounds, s.textAnchor, s.generationExtents, s.pivot,
                      s.generateOutOfBounds, s.alignByGeometry, error);
    m_LastError = static_cast<int32_t>(error);
    return m_LastError;
}

bool TextGenerator::Populate_Internal(qv::Ref<System::String> str, qv::Ref<Font> font, Color color, int32_t fontSize,
                                      float scaleFactor, float lineSpacing, FontStyle style, bool richText,
                                      bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
                                      int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds,
                                      TextAnchor anchor, Vector2 extents, Vector2 pivot, bool generateOutOfBounds,
                                      bool alignByGeometry, uint32_t& error)
{
    // A missing font stops here with code 4 and the native generator is not called.
    if (TarvoEngine::Object::CompareBaseObjects(font, nullptr))
    {
        error = 4;
        return false;
    }
    // The two vectors are passed on as separate floats, x before y.
    return Populate_Internal_cpp(str, font, color, fontSize, scaleFactor, lineSpacing, style, richText,
                                 resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize, verticalOverFlow,
                                 horizontalOverflow, updateBounds, anchor, extents.x, extents.y, pivot.x, pivot.y,
                                 generateOutOfBounds, alignByGeometry, error);
}

// Returns the generator's own list, filled in place, so a caller that holds on to it sees it
// change on the first read after a new population.
qv::Ref<System::Collections::Generic::List<UIVertex>> TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVerticesInternal(m_Verts);
        // Set after the fetch, so a fetch that raises is tried again on the next read.
        m_CachedVerts = true;
    }
    return m_Verts;
}

// Has its own flag, so reading the characters does not fetch vertices or lines.
qv::Ref<System::Collections::Generic::List<UICharInfo>> TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharactersInternal(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

// Follows the same fetch-once rule with the line flag, which PopulateAlways clears.
qv::Ref<System::Collections::Generic::List<UILineInfo>> TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLinesInternal(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}
} // namespace TarvoEngine

// The forwarding methods generated from TextGenerator.api.
#include "Managed/TarvoEngine/TextGenerator.api.inc"
