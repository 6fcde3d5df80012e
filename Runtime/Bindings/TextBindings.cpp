// The natives of Font (glyph queries over the font asset, its names, material and texture requests)
// and of TextGenerator (the native generator block, its population and its result lists).
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/TextGenerator.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Scripting/ScriptingBackend.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextGenerator.h"

#include <algorithm>

// Answers glyph queries from font assets and exposes the native text generator, which turns a
// string and its settings into vertices, characters and lines. A managed generator owns one native
// block: Init creates it, Populate fills it, the count and list getters read the results, and
// Dispose frees it. The results stay in the native block, and each list getter writes them into a
// list the script supplies. The counts depend on m_Valid, whereas the list getters hand over what
// the vectors hold.
static_assert(sizeof(TarvoEngine::CharacterInfo) == 52, "index, two rectangles, advance, size, style, flipped");

bool Font_HasCharacter(qv::Ref<TarvoEngine::Font> self, char16_t c)
{
    return NativeReceiverOf<Font>(self).HasCharacter(c, 0, 0);
}

qv::Ref<TarvoEngine::Material> Font_get_material(qv::Ref<TarvoEngine::Font> self)
{
    // The font's own default material is wrapped, not a copy, so changes a script makes to it
    // reach everything else that uses it.
    return WrapperOf<TarvoEngine::Material>(NativeReceiverOf<Font>(self).m_DefaultMaterial);
}

qv::Ref<qv::Array<qv::Ref<System::String>>> Font_get_fontNames(qv::Ref<TarvoEngine::Font> self)
{
    const std::vector<core::string>& names = NativeReceiverOf<Font>(self).GetImpl().m_FontNames;
    qv::Ref<qv::Array<qv::Ref<System::String>>> result =
        qv::Array<qv::Ref<System::String>>::New(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        result->Data()[i] = System::String::FromUtf8(std::string_view(names[i].c_str(), names[i].size()));
    return result;
}

void Font_RequestCharactersInTexture(qv::Ref<TarvoEngine::Font> self, qv::Ref<System::String> characters, int32_t size,
                                     TarvoEngine::FontStyle style)
{
    // The receiver is resolved before the null test, so a missing font is not hidden by a null
    // string.
    Font& font = NativeReceiverOf<Font>(self);
    if (characters.IsNull())
        return;
    // The length counts UTF-16 units, matching the pointer's 16-bit elements, so a character
    // outside the basic plane counts as two.
    font.RequestCharacters(reinterpret_cast<const uint16_t*>(characters->Chars()), characters->Length(), size,
                           static_cast<int>(style), 1.0f);
}

bool Font_GetCharacterInfo(qv::Ref<TarvoEngine::Font> self, char16_t ch, TarvoEngine::CharacterInfo& info, int32_t size,
                           TarvoEngine::FontStyle style)
{
    Font& font = NativeReceiverOf<Font>(self);
    // Size 0 asks for the font's own size; the texture holds nothing above the largest size.
    const int32_t effective = std::min(size == 0 ? font.m_FontSize : size, kMaxFontSize);
    // With m_FontSize 16, a request for size 0 searches for the glyph at 16. The style has to
    // match as well, and the scale is fixed at 1.
    const CharacterInfo* glyph = font.FindCharacter(ch, effective, static_cast<int>(style), nullptr, 1.0f);
    // On failure info is left exactly as the caller passed it, so it may be read only after a true
    // result.
    if (glyph == nullptr)
        return false;
    info.index = ch;
    // Reports the size really used: a request for 0 on a font of size 16 comes back as 16.
    info.size = effective;
    info.style = style;
    info.vert = ManagedValueOf(glyph->vert);
    info.uv = ManagedValueOf(glyph->uv);
    info.flipped = glyph->flipped;
    // The advance is asked of the font rather than taken from the glyph, so it needs the same
    // size, style and scale as the lookup above to describe the same glyph.
    info.width = font.GetCharacterAdvance(ch, effective, static_cast<int>(style), nullptr, 1.0f);
    return true;
}

int32_t Font_get_fontSize(qv::Ref<TarvoEngine::Font> self)
{
    return NativeReceiverOf<Font>(self).m_FontSize;
}

// ---- text generator: the managed generator's m_Ptr holds the native one ----------------------------------

static_assert(sizeof(TarvoEngine::UIVertex) == sizeof(UIVertex), "UIVertex is 76 bytes on both sides");
// The list getters pass native records on as managed ones without converting fields. These checks
// catch a difference in size only; the order and types of the fields have to be kept equal by
// hand.
static_assert(sizeof(TarvoEngine::UICharInfo) == sizeof(UICharInfo), "UICharInfo is 12 bytes on both sides");
static_assert(sizeof(TarvoEngine::UILineInfo) == sizeof(UILineInfo), "UILineInfo is 16 bytes on both sides");

void TextGenerator_Init(qv::Ref<TarvoEngine::TextGenerator> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // A generator held before is freed, not lost.
    if (auto* earlier = reinterpret_cast<TextGenerator*>(self->GetNativeOperation()))
        TARVO_DELETE(earlier, kMemScriptingNativeRuntime);
    // Stored as an integer in the managed object, which owns the block from here on. Dispose casts
    // it back to the same type and frees it under the same label.
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(TextGenerator, kMemScriptingNativeRuntime)()));
}

void TextGenerator_Dispose_cpp(qv::Ref<TarvoEngine::TextGenerator> self)
{
    // Unlike Init, a null receiver is ignored: there is nothing to free.
    if (self.IsNull())
        return;
    auto* generator = reinterpret_cast<TextGenerator*>(self->GetNativeOperation());
    // Zeroed first: a second Dispose (the finalizer after an explicit one) never reaches the freed block.
    self->SetNativeOperation(0);
    if (generator != nullptr)
        TARVO_DELETE(generator, kMemScriptingNativeRuntime);
}

bool TextGenerator_INTERNAL_CALL_Populate_Internal_cpp(
    qv::Ref<TarvoEngine::TextGenerator> self, qv::Ref<System::String> str, qv::Ref<TarvoEngine::Font> font,
    TarvoEngine::Color& color, int32_t fontSize, float scaleFactor, float lineSpacing, TarvoEngine::FontStyle style,
    bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize, int32_t resizeTextMaxSize,
    int32_t verticalOverFlow, int32_t horizontalOverflow, bool updateBounds, TarvoEngine::TextAnchor anchor,
    float extentsX, float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry,
    uint32_t& error)
{
    TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // The font is optional here: a null reference, or an object whose native side is not a Font,
    // reaches Populate as a null pointer instead of raising.
    Font* nativeFont = font.IsNull() ? nullptr : dynamic_cast<Font*>(GetCachedNativePointer(font.get()));
    TextGeneratorSettings settings;
    // The float colour is packed to 8 bits per channel, so finer differences are lost before the
    // text is generated.
    settings.color = ToNative(color).ToColorRGBA32();
    // Font sizes are whole numbers in the managed call but floats in the settings; the best-fit
    // limits below are converted the same way.
    settings.fontSize = static_cast<float>(fontSize);
    settings.style = static_cast<int32_t>(style);
    settings.richText = richText;
    settings.resizeForBestFit = resizeTextForBestFit;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.minSize = static_cast<float>(resizeTextMinSize);
    settings.maxSize = static_cast<float>(resizeTextMaxSize);
    settings.verticalOverflow = verticalOverFlow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.anchor = static_cast<int32_t>(anchor);
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    settings.alignByGeometry = alignByGeometry;
    // Cleared first, so a value left in the caller's variable cannot pass for an error of this
    // run.
    error = 0;
    // One conversion straight into the engine's string (a null string is empty).
    generator.Populate(ScriptingStringObjectToCoreString(str.get()), nativeFont, settings, &error);
    // The return value tells whether the results are usable; the reason for a failure travels
    // separately in error.
    return generator.m_Valid;
}

void TextGenerator_INTERNAL_get_rectExtents(qv::Ref<TarvoEngine::TextGenerator> self, TarvoEngine::Rect& value)
{
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // The origin is fixed at zero and only the size comes from the generator: a size of 200 by 50
    // reads as (0, 0, 200, 50), with no pivot offset.
    value = ManagedValueOf(Rectf(0.0f, 0.0f, generator.m_RectSize.x, generator.m_RectSize.y));
}

int32_t TextGenerator_get_characterCount(qv::Ref<TarvoEngine::TextGenerator> self)
{
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // An invalid generator counts as empty even if its vector still holds entries.
    return generator.m_Valid ? static_cast<int32_t>(generator.m_Characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(qv::Ref<TarvoEngine::TextGenerator> self)
{
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // Follows the same m_Valid rule as the character count, so the two drop to 0 together.
    return generator.m_Valid ? static_cast<int32_t>(generator.m_Lines.size()) : 0;
}

// The list is checked before the receiver: a null list raises even without a native generator.
void TextGenerator_GetVerticesInternal(qv::Ref<TarvoEngine::TextGenerator> self, qv::Ref<System::Object> vertices)
{
    if (vertices.IsNull())
        RaiseArgumentException("The results list cannot be null");
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // Pointer and count come from the same vector, so an empty one gives a count of 0 and its data
    // pointer need not be valid.
    WriteRecordList<TarvoEngine::UIVertex>(vertices, generator.m_Vertices.data(),
                                           static_cast<int32_t>(generator.m_Vertices.size()));
}

void TextGenerator_GetCharactersInternal(qv::Ref<TarvoEngine::TextGenerator> self, qv::Ref<System::Object> characters)
{
    if (characters.IsNull())
        RaiseArgumentException("The results list cannot be null");
    // Resolved after the null test, in the same order as for the vertices, so the three list
    // getters raise alike.
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    WriteRecordList<TarvoEngine::UICharInfo>(characters, generator.m_Characters.data(),
                                             static_cast<int32_t>(generator.m_Characters.size()));
}

void TextGenerator_GetLinesInternal(qv::Ref<TarvoEngine::TextGenerator> self, qv::Ref<System::Object> lines)
{
    if (lines.IsNull())
        RaiseArgumentException("The results list cannot be null");
    const TextGenerator& generator = NativeRecordOf<TextGenerator>(self);
    // The count is the vector's own size and equals TextGenerator_get_lineCount only while the
    // generator is valid.
    WriteRecordList<TarvoEngine::UILineInfo>(lines, generator.m_Lines.data(),
                                             static_cast<int32_t>(generator.m_Lines.size()));
}

// The native adaptors and tables generated from Font.api and TextGenerator.api.
#include "Managed/TarvoEngine/Font.natives.inc"
#include "Managed/TarvoEngine/TextGenerator.natives.inc"
