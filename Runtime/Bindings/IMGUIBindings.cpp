// The natives of the immediate-mode GUI classes: rectangle offsets, style states and styles. Managed
// styles, states and standalone offsets own their native records (freed once, the pointer cleared);
// views point into a style's record. Indices from scripts are checked (states 0..7, offsets 0..3),
// and a record passed as a pointer argument must be there ("GetRef").
#include "Runtime/Bindings/IMGUIBindings.h"

#include "Managed/TarvoEngine/GUI.h"
#include "Managed/TarvoEngine/GUILayoutUtility.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GUIStyle.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Platform/Qorvex/Statics.h"
#include "Runtime/Assets/BuiltinResourceManager.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/Utility.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
// GUIStyle_AssignRectOffset copies this many bytes between the two layouts, and managed views read
// a style's native offsets as RectOffsetValue. With different sizes such a copy or view would run
// into neighbouring fields, so a mismatch stops the build here.
static_assert(sizeof(RectOffsetValue) == sizeof(RectOffset), "both offset records are four int32s");

// The record a GUI call works on: the current display's state, made on first use.
GUIState& CurrentGUIStateForScripts()
{
    // The states are made lazily, so a script that touches a GUI property before anything else has
    // used the GUI still gets a record to work on.
    if (!GUIStatesExist())
        CreateGUIStates();
    return GetCurrentGUIState();
}

// The same lazy creation for the state that is not tied to a display; the hot control lives there.
// Both functions make one test and one creation call, so whichever runs first prepares both kinds
// of state.
SharedGUIState& GetSharedGUIStateForScripts()
{
    if (!GUIStatesExist())
        CreateGUIStates();
    return GetSharedGUIState();
}

// A record handed over as a pointer argument.
template <typename T> T& RecordAt(qv::IntPtr pointer)
{
    // The check catches a zero pointer only. Another value is taken as the address of a live T, so
    // the managed caller has to keep the owning object alive and pass a pointer to the matching
    // record type.
    if (pointer == qv::IntPtr{})
        RaiseNullReferenceExceptionFormat("GetRef");
    return *reinterpret_cast<T*>(static_cast<intptr_t>(pointer));
}

// Both ends are tested because the index arrives signed: with a count of 8, the values -1 and 8
// raise while 0 and 7 pass. Callers run it before they form an address inside a style's arrays.
void CheckIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        qv::ThrowIndexOutOfRange();
}

// A managed content converted into one of the two process-wide native buffers (valid for the call).
GUIContent& ContentToNative(const qv::Ref<TarvoEngine::GUIContent>& content, GUIContent& out)
{
    // A null content still goes through the conversion, since the buffer is shared and may hold
    // what the previous control left in it.
    if (content.IsNull())
    {
        ConvertGUIContent(nullptr, out);
        return out;
    }
    // Zero-initialised, so a null text, tooltip or image leaves its field at null or 0 and needs
    // no branch of its own.
    ManagedGUIContentFields fields{};
    const qv::Ref<System::String> text = content->get_text();
    const qv::Ref<System::String> tooltip = content->get_tooltip();
    if (!text.IsNull())
    {
        // The field points straight at the managed string's characters, with the length given
        // separately. The local reference keeps the string reachable until the conversion has run.
        fields.text = reinterpret_cast<const uint16_t*>(text->Chars());
        fields.textLength = text->Length();
    }
    if (!tooltip.IsNull())
    {
        fields.tooltip = reinterpret_cast<const uint16_t*>(tooltip->Chars());
        fields.tooltipLength = tooltip->Length();
    }
    const qv::Ref<TarvoEngine::Texture> image = content->get_image();
    // The image travels as an instance ID. A null reference, or a wrapper without a native object
    // behind it, leaves the ID at 0.
    if (Object* native = image.IsNull() ? nullptr : GetCachedNativePointer(image.get()))
        fields.image = native->GetInstanceID();
    ConvertGUIContent(&fields, out);
    return out;
}

GUIContent& ContentToNative(const qv::Ref<TarvoEngine::GUIContent>& content)
{
    // Uses the common buffer, so a second conversion overwrites the first. Code that needs two
    // contents at once has to give one of them its own buffer, as the prefix label does.
    return ContentToNative(content, GetGUIContentBuffer());
}

// Turns a stored instance ID into the managed wrapper that a getter returns. The native type
// follows from the managed one: Font for Font, and Texture2D for whatever else is asked, so a
// third managed type would need its own mapping.
template <typename Managed> qv::Ref<Managed> WrapperOfInstanceID(int32_t instanceID)
{
    using Native = std::conditional_t<std::is_same_v<Managed, TarvoEngine::Font>, Font, Texture2D>;
    // 0 stands for no object and gives null without a lookup. GUIStyle_SetFontInternal stores it
    // for a null font.
    if (instanceID == 0)
        return nullptr;
    return WrapperOf<Managed>(PPtr<Native>(instanceID).Dereference());
}

// Only what is already loaded: safe on the loading thread.
template <typename Managed> qv::Ref<Managed> LoadedWrapperOfInstanceID(int32_t instanceID)
{
    using Native = std::conditional_t<std::is_same_v<Managed, TarvoEngine::Font>, Font, Texture2D>;
    if (instanceID == 0)
        return nullptr;
    // The lookup answers with a plain Object, so the type is tested before wrapping. An ID that
    // belongs to an object of another type gives null instead of a wrongly typed wrapper.
    Object* object = InstanceIDToObjectThreadSafe(instanceID, kInstanceIDResolveThreadSafe);
    if (object == nullptr || !object->IsDerivedFrom<Native>())
        return nullptr;
    return WrapperOf<Managed>(object);
}
} // namespace

// ---- the class table ---------------------------------------------------------------------------------

namespace
{
constexpr const char* kIMGUIEngineAssembly = "TarvoEngine.dll";
// Owned by the functions below. Null until the first use of the table, and null again after
// ClearIMGUIScriptingClasses.
IMGUIScriptingClasses* g_IMGUIClasses = nullptr;
} // namespace

// Looks up the managed methods and classes the GUI code calls and keeps them in a new record that
// replaces the previous one. A reference taken from GetIMGUIScriptingClasses earlier dangles after
// a rebuild, so callers fetch it anew for each use and do not store it.
void BuildIMGUIScriptingClasses()
{
    auto* record = TARVO_NEW(IMGUIScriptingClasses, kMemScriptManager)();
    IMGUIScriptingClasses* previous = g_IMGUIClasses;
    // The new record is published before the old one is deleted, so the global does not point at
    // freed memory during the swap. The entries are filled in afterwards.
    g_IMGUIClasses = record;
    if (previous != nullptr)
        TARVO_DELETE(previous, kMemScriptManager);
    // A lookup that fails leaves an entry the callers test with IsNull before they use it, so one
    // missing method turns off one step and not the whole GUI.
    auto method = [](const char* klass, const char* name)
    { return ScriptingMethodNotFoundError(kIMGUIEngineAssembly, "TarvoEngine", klass, name); };
    auto klass = [](const char* name)
    { return ScriptingClassNotFoundError(kIMGUIEngineAssembly, "TarvoEngine", name); };
    record->makeMasterEventCurrent = method("Event", "Internal_MakeMasterEventCurrent");
    record->callWindowDelegate = method("GUI", "CallWindowDelegate");
    record->guiSkin = klass("GUISkin");
    record->guiStyle = klass("GUIStyle");
    record->getGUITargetAttrValue = method("GUITargetAttribute", "GetGUITargetAttrValue");
    record->endContainerGUIFromException = method("GUIUtility", "EndContainerGUIFromException");
    record->endGUIFromException = method("GUIUtility", "EndGUIFromException");
    record->processEvent = method("GUIUtility", "ProcessEvent");
    record->beginGUI = method("GUIUtility", "BeginGUI");
    record->endGUI = method("GUIUtility", "EndGUI");
    record->sliderState = klass("SliderState");
}

// Frees the record and nulls the global, so a second call does nothing and the next
// GetIMGUIScriptingClasses builds a fresh table.
void ClearIMGUIScriptingClasses()
{
    if (g_IMGUIClasses != nullptr)
        TARVO_DELETE(g_IMGUIClasses, kMemScriptManager);
    g_IMGUIClasses = nullptr;
}

const IMGUIScriptingClasses& GetIMGUIScriptingClasses()
{
    // The first use builds the table and then hands the build and clear functions to the scripting
    // layer as callbacks. Both therefore have to work whether or not a record exists at that
    // moment.
    if (g_IMGUIClasses == nullptr)
    {
        BuildIMGUIScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildIMGUIScriptingClasses, &ClearIMGUIScriptingClasses);
    }
    return *g_IMGUIClasses;
}

// ---- rectangle offsets ------------------------------------------------------------------------------------

void RectOffset_Init(qv::Ref<TarvoEngine::RectOffset> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // An owned record from an earlier Init is freed before it is replaced. With a source style the
    // pointer leads into that style's record, which is not this object's to delete.
    if (self->GetSourceStyle().IsNull())
        if (auto* earlier = self->GetNative())
            TARVO_DELETE(earlier, kMemScriptingNativeRuntime);
    // Allocated under the memory label that RectOffset_Cleanup passes to its delete; the two must
    // stay the same.
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(RectOffsetValue, kMemScriptingNativeRuntime)()));
}

void RectOffset_Cleanup(qv::Ref<TarvoEngine::RectOffset> self)
{
    if (self.IsNull())
        return;
    RectOffsetValue* record = self->GetNative();
    // Cleared first: a second cleanup never reaches the freed record. A view frees nothing.
    self->SetNativeOperation(0);
    if (record != nullptr && self->GetSourceStyle().IsNull())
        TARVO_DELETE(record, kMemScriptingNativeRuntime);
}

// Generates a getter and a setter for one side. On a view, the setter writes straight into the
// source style's own offsets, so the style changes at once and needs no call to take the new value
// over.
#define TARVO_RECT_OFFSET_SIDE(side)                                                                                   \
    int32_t RectOffset_get_##side(qv::Ref<TarvoEngine::RectOffset> self)                                               \
    {                                                                                                                  \
        return NativeRecordOf<RectOffsetValue>(self).side;                                                             \
    }                                                                                                                  \
    void RectOffset_set_##side(qv::Ref<TarvoEngine::RectOffset> self, int32_t value)                                   \
    {                                                                                                                  \
        NativeRecordOf<RectOffsetValue>(self).side = value;                                                            \
    }
TARVO_RECT_OFFSET_SIDE(left)
TARVO_RECT_OFFSET_SIDE(right)
TARVO_RECT_OFFSET_SIDE(top)
TARVO_RECT_OFFSET_SIDE(bottom)
#undef TARVO_RECT_OFFSET_SIDE

int32_t RectOffset_get_horizontal(qv::Ref<TarvoEngine::RectOffset> self)
{
    const RectOffsetValue& r = NativeRecordOf<RectOffsetValue>(self);
    // Summed as integers: left 3 and right 5 give 8.
    return r.left + r.right;
}

int32_t RectOffset_get_vertical(qv::Ref<TarvoEngine::RectOffset> self)
{
    const RectOffsetValue& r = NativeRecordOf<RectOffsetValue>(self);
    return r.top + r.bottom;
}

// Each integer is converted and combined left to right (width + left, then + right).
void RectOffset_INTERNAL_CALL_Add(qv::Ref<TarvoEngine::RectOffset> self, TarvoEngine::Rect& rect,
                                  TarvoEngine::Rect& result)
{
    const RectOffsetValue& r = NativeRecordOf<RectOffsetValue>(self);
    // A copy, so result may refer to the same rectangle as rect.
    const TarvoEngine::Rect in = rect;
    // Grows the rectangle outwards. Offsets of left 1, right 2, top 3 and bottom 4 turn x 10, y
    // 20, width 100, height 50 into 9, 17, 103, 57.
    result.m_XMin = in.m_XMin - static_cast<float>(r.left);
    result.m_YMin = in.m_YMin - static_cast<float>(r.top);
    // The order of the additions matters in single precision. 16777216 + 1 + 1 stays 16777216,
    // because each step rounds back, while adding the integer sum 2 at once would give 16777218.
    result.m_Width = in.m_Width + static_cast<float>(r.left) + static_cast<float>(r.right);
    result.m_Height = in.m_Height + static_cast<float>(r.top) + static_cast<float>(r.bottom);
}

void RectOffset_INTERNAL_CALL_Remove(qv::Ref<TarvoEngine::RectOffset> self, TarvoEngine::Rect& rect,
                                     TarvoEngine::Rect& result)
{
    const RectOffsetValue& r = NativeRecordOf<RectOffsetValue>(self);
    const TarvoEngine::Rect in = rect;
    // The inverse of Add: with left 1, right 2, top 3 and bottom 4, the rectangle 9, 17, 103, 57
    // goes back to 10, 20, 100, 50.
    result.m_XMin = in.m_XMin + static_cast<float>(r.left);
    result.m_YMin = in.m_YMin + static_cast<float>(r.top);
    // The size is not clamped: a width of 10 with left 8 and right 8 becomes -6, so callers have
    // to expect a negative size.
    result.m_Width = in.m_Width - static_cast<float>(r.left) - static_cast<float>(r.right);
    result.m_Height = in.m_Height - static_cast<float>(r.top) - static_cast<float>(r.bottom);
}

// ---- style states -------------------------------------------------------------------------------------

void GUIStyleState_Init(qv::Ref<TarvoEngine::GUIStyleState> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // As with rectangle offsets, a state with a source style is a view into that style, and its
    // old pointer is dropped without a delete. The earlier record of a standalone state is freed.
    if (self->GetSourceStyle().IsNull())
        if (auto* earlier = reinterpret_cast<GUIStyleState*>(self->GetNativeOperation()))
            TARVO_DELETE(earlier, kMemEditorGui);
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(GUIStyleState, kMemEditorGui)()));
}

void GUIStyleState_Cleanup(qv::Ref<TarvoEngine::GUIStyleState> self)
{
    if (self.IsNull())
        return;
    // The pointer is read, then cleared, then freed if the state stands alone. A second cleanup
    // therefore reads 0 and does nothing, and a view leaves the style's record as it is.
    auto* record = reinterpret_cast<GUIStyleState*>(self->GetNativeOperation());
    self->SetNativeOperation(0);
    if (record != nullptr && self->GetSourceStyle().IsNull())
        TARVO_DELETE(record, kMemEditorGui);
}

qv::Ref<TarvoEngine::Texture2D> GUIStyleState_GetBackgroundInternal(qv::Ref<TarvoEngine::GUIStyleState> self)
{
    // The record keeps the texture's instance ID, which is resolved at each call, so no native
    // texture pointer is stored that could go stale.
    return WrapperOfInstanceID<TarvoEngine::Texture2D>(NativeRecordOf<GUIStyleState>(self).background);
}

// Reads the same field as GetBackgroundInternal, but through the lookup that stops at loaded
// objects. A background that has not been loaded yet comes back as null here.
qv::Ref<TarvoEngine::Texture2D>
GUIStyleState_GetBackgroundInternalFromDeserialization(qv::Ref<TarvoEngine::GUIStyleState> self)
{
    return LoadedWrapperOfInstanceID<TarvoEngine::Texture2D>(NativeRecordOf<GUIStyleState>(self).background);
}

void GUIStyleState_INTERNAL_set_textColor(qv::Ref<TarvoEngine::GUIStyleState> self, TarvoEngine::Color& value)
{
    NativeRecordOf<GUIStyleState>(self).textColor = ToNative(value);
}

// ---- styles -------------------------------------------------------------------------------------------

void GUIStyle_Init(qv::Ref<TarvoEngine::GUIStyle> self)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // Unlike states and offsets, a managed style has no view form: the pointer it holds is its own
    // record, so the old one is deleted without asking for a source style.
    if (auto* earlier = reinterpret_cast<GUIStyle*>(self->GetNativeOperation()))
        TARVO_DELETE(earlier, kMemEditorGui);
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(GUIStyle, kMemEditorGui)()));
}

void GUIStyle_InitCopy(qv::Ref<TarvoEngine::GUIStyle> self, qv::Ref<TarvoEngine::GUIStyle> other)
{
    if (self.IsNull())
        qv::ThrowNullReference();
    // The other style is checked before anything is made, so a failed copy leaves nothing behind.
    const GUIStyle& source = NativeRecordOf<GUIStyle>(other);
    if (auto* earlier = reinterpret_cast<GUIStyle*>(self->GetNativeOperation()))
        TARVO_DELETE(earlier, kMemEditorGui);
    self->SetNativeOperation(reinterpret_cast<intptr_t>(TARVO_NEW(GUIStyle, kMemEditorGui)(source)));
}

void GUIStyle_Cleanup(qv::Ref<TarvoEngine::GUIStyle> self)
{
    if (self.IsNull())
        return;
    auto* record = reinterpret_cast<GUIStyle*>(self->GetNativeOperation());
    // Cleared first: a second cleanup frees nothing and later calls raise "GetRef".
    self->SetNativeOperation(0);
    if (record != nullptr)
        TARVO_DELETE(record, kMemEditorGui);
}

qv::Ref<System::String> GUIStyle_get_name(qv::Ref<TarvoEngine::GUIStyle> self)
{
    const core::string& name = NativeRecordOf<GUIStyle>(self).name;
    return System::String::FromUtf8(name.c_str(), name.size());
}

void GUIStyle_set_name(qv::Ref<TarvoEngine::GUIStyle> self, qv::Ref<System::String> value)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    // A null name is stored as an empty string. Either way the text is made under the GUI memory
    // label, the same one the style itself is allocated with.
    style.name = value.IsNull() ? core::string(kMemEditorGui) : core::string(value->ToUtf8().c_str(), kMemEditorGui);
}

// Gives a managed view the address of a state inside the style's own array. The address is good
// for as long as the style's record lives, so the view has to keep its source style reachable, and
// writes through it change the style directly.
void GUIStyle_INTERNAL_CALL_GetStyleStatePtr(qv::Ref<TarvoEngine::GUIStyle> self, int32_t idx, qv::IntPtr& ptr)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    CheckIndex(idx, kGUIStyleStateCount);
    ptr = static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(&style.states[idx]));
}

// Copies a state into the style's slot. The source record stays its owner's, and later changes to
// it do not reach the style. The index is checked before the source pointer, so a bad index raises
// first.
void GUIStyle_AssignStyleState(qv::Ref<TarvoEngine::GUIStyle> self, int32_t idx, qv::IntPtr srcStyleState)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    CheckIndex(idx, kGUIStyleStateCount);
    style.states[idx] = RecordAt<GUIStyleState>(srcStyleState);
}

void GUIStyle_INTERNAL_CALL_GetRectOffsetPtr(qv::Ref<TarvoEngine::GUIStyle> self, int32_t idx, qv::IntPtr& ptr)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    CheckIndex(idx, kGUIStyleOffsetCount);
    // Points into the style's array of native offsets, which the managed side then reads as
    // RectOffsetValue. The size check at the top of the file covers this use too.
    ptr = static_cast<qv::IntPtr>(reinterpret_cast<intptr_t>(&style.offsets[idx]));
}

void GUIStyle_AssignRectOffset(qv::Ref<TarvoEngine::GUIStyle> self, int32_t idx, qv::IntPtr srcRectOffset)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    CheckIndex(idx, kGUIStyleOffsetCount);
    // Copied as bytes because the source may have been made by RectOffset_Init, which allocates a
    // RectOffsetValue and not a RectOffset.
    std::memcpy(&style.offsets[idx], &RecordAt<RectOffset>(srcRectOffset), sizeof(RectOffset));
}

// The plain fields of the record.
#define TARVO_STYLE_FIELD(ManagedType, name, field, toNative, toManaged)                                               \
    ManagedType GUIStyle_get_##name(qv::Ref<TarvoEngine::GUIStyle> self)                                               \
    {                                                                                                                  \
        const auto& value = NativeRecordOf<GUIStyle>(self).field;                                                      \
        return toManaged;                                                                                              \
    }                                                                                                                  \
    void GUIStyle_set_##name(qv::Ref<TarvoEngine::GUIStyle> self, ManagedType value)                                   \
    {                                                                                                                  \
        NativeRecordOf<GUIStyle>(self).field = toNative;                                                               \
    }
// In these macros, value means the script's argument in the setter and the stored field in the
// getter, which is why each use supplies one expression per direction. Here an enum or integer is
// stored as int32 and cast back, with no range check.
#define TARVO_STYLE_INT(ManagedType, name)                                                                             \
    TARVO_STYLE_FIELD(ManagedType, name, name, static_cast<int32_t>(value), static_cast<ManagedType>(value))
// Flags are small integers in the record: true is stored as 1, false as 0, and a nonzero field
// reads back as true.
#define TARVO_STYLE_FLAG(name) TARVO_STYLE_FIELD(bool, name, name, static_cast<uint8_t>(value ? 1 : 0), value != 0)
#define TARVO_STYLE_FLOAT(name) TARVO_STYLE_FIELD(float, name, name, value, value)
// Property and field share one name in this list, so an entry has to match a field of the native
// record exactly, or the generated accessors do not compile.
TARVO_STYLE_INT(TarvoEngine::ImagePosition, imagePosition)
TARVO_STYLE_INT(TarvoEngine::TextClipping, clipping)
TARVO_STYLE_INT(int32_t, fontSize)
TARVO_STYLE_INT(TarvoEngine::FontStyle, fontStyle)
TARVO_STYLE_FLAG(wordWrap)
TARVO_STYLE_FLAG(richText)
TARVO_STYLE_FLAG(stretchWidth)
TARVO_STYLE_FLAG(stretchHeight)
TARVO_STYLE_FLOAT(fixedWidth)
TARVO_STYLE_FLOAT(fixedHeight)
#undef TARVO_STYLE_INT
#undef TARVO_STYLE_FLAG
#undef TARVO_STYLE_FLOAT
#undef TARVO_STYLE_FIELD

TarvoEngine::TextAnchor GUIStyle_get_alignment(qv::Ref<TarvoEngine::GUIStyle> self)
{
    return static_cast<TarvoEngine::TextAnchor>(NativeRecordOf<GUIStyle>(self).alignment);
}

// An alignment outside 0..8 becomes 0 (it indexes the layout's tables).
void GUIStyle_set_alignment(qv::Ref<TarvoEngine::GUIStyle> self, TarvoEngine::TextAnchor value)
{
    // Goes through SetAlignment and does not write the field as the macros above do, because that
    // is where the range rule is applied: 8 is stored as 8, while 9 is stored as 0.
    NativeRecordOf<GUIStyle>(self).SetAlignment(static_cast<int32_t>(value));
}

void GUIStyle_INTERNAL_get_contentOffset(qv::Ref<TarvoEngine::GUIStyle> self, TarvoEngine::Vector2& value)
{
    const Vector2f& v = NativeRecordOf<GUIStyle>(self).contentOffset;
    value = TarvoEngine::Vector2{v.x, v.y};
}

void GUIStyle_INTERNAL_set_contentOffset(qv::Ref<TarvoEngine::GUIStyle> self, TarvoEngine::Vector2& value)
{
    NativeRecordOf<GUIStyle>(self).contentOffset = Vector2f(value.x, value.y);
}

void GUIStyle_INTERNAL_get_Internal_clipOffset(qv::Ref<TarvoEngine::GUIStyle> self, TarvoEngine::Vector2& value)
{
    const Vector2f& v = NativeRecordOf<GUIStyle>(self).clipOffset;
    value = TarvoEngine::Vector2{v.x, v.y};
}

void GUIStyle_INTERNAL_set_Internal_clipOffset(qv::Ref<TarvoEngine::GUIStyle> self, TarvoEngine::Vector2& value)
{
    NativeRecordOf<GUIStyle>(self).clipOffset = Vector2f(value.x, value.y);
}

qv::Ref<TarvoEngine::Font> GUIStyle_GetFontInternal(qv::Ref<TarvoEngine::GUIStyle> self)
{
    return WrapperOfInstanceID<TarvoEngine::Font>(NativeRecordOf<GUIStyle>(self).font);
}

void GUIStyle_SetFontInternal(qv::Ref<TarvoEngine::GUIStyle> self, qv::Ref<TarvoEngine::Font> value)
{
    GUIStyle& style = NativeRecordOf<GUIStyle>(self);
    const Font* font = NativeArgumentOrNull<Font>(value);
    // The style keeps the font's instance ID, not a pointer to it. A null or destroyed font stores
    // 0, which the getters turn back into null.
    style.font = font != nullptr ? font->GetInstanceID() : 0;
}

// Returns the font only when it is already loaded, where GUIStyle_GetFontInternal resolves the ID
// through a PPtr. Null can therefore mean not loaded yet as well as no font set.
qv::Ref<TarvoEngine::Font> GUIStyle_GetFontInternalDuringLoadingThread(qv::Ref<TarvoEngine::GUIStyle> self)
{
    return LoadedWrapperOfInstanceID<TarvoEngine::Font>(NativeRecordOf<GUIStyle>(self).font);
}

// Takes the address of the record in place of the managed style, as the drawing and measuring
// calls below do. The managed caller must keep the style alive for the length of the call.
float GUIStyle_Internal_GetLineHeight(qv::IntPtr target)
{
    return RecordAt<GUIStyle>(target).GetLineHeight();
}

void GUIStyle_SetDefaultFont(qv::Ref<TarvoEngine::Font> font)
{
    const Font* native = NativeArgumentOrNull<Font>(font);
    // A null font is passed on as ID 0, so it replaces the earlier choice and is not ignored.
    SetGUIDefaultFont(native != nullptr ? native->GetInstanceID() : 0);
}

void GUIStyle_Internal_Draw(qv::Ref<TarvoEngine::GUIContent> content, TarvoEngine::Internal_DrawArguments& arguments)
{
    // The arguments arrive packed in one struct whose flags are numbers, so each is compared with
    // 0 below. The target pointer is checked first, before the GUI state is fetched or the content
    // converted.
    const GUIStyle& style = RecordAt<GUIStyle>(static_cast<qv::IntPtr>(arguments.target));
    style.Draw(CurrentGUIStateForScripts(), ToNative(arguments.position), ContentToNative(content),
               arguments.isHover != 0, arguments.isActive != 0, arguments.on != 0, arguments.hasKeyboardFocus != 0);
}

void GUIStyle_INTERNAL_CALL_Internal_Draw2(qv::IntPtr style, TarvoEngine::Rect& position,
                                           qv::Ref<TarvoEngine::GUIContent> content, int32_t controlID, bool on)
{
    // Unlike Internal_Draw, this passes a control ID and the on flag, not ready-made hover, active
    // and focus flags, so those are left to DrawControl.
    DrawControl(CurrentGUIStateForScripts(), RecordAt<GUIStyle>(style), ToNative(position), ContentToNative(content),
                controlID, on);
}

void GUIStyle_INTERNAL_CALL_SetMouseTooltip(qv::Ref<TarvoEngine::GUIStyle> self, qv::Ref<System::String> tooltip,
                                            TarvoEngine::Rect& screenRect)
{
    (void)screenRect;
    // Called for its check alone: the record is not used, but a style that has been cleaned up
    // raises here instead of setting a tooltip.
    NativeRecordOf<GUIStyle>(self);
    // Borrows the managed string's characters for this call. With a null tooltip nothing is
    // borrowed, and the string goes out as it was constructed.
    UTF16String text(kMemEditorGui);
    if (!tooltip.IsNull())
        text.BorrowCharacters(reinterpret_cast<const uint16_t*>(tooltip->Chars()), tooltip->Length());
    SetMouseTooltip(CurrentGUIStateForScripts(), &text);
}

// The prefix label converts into its own buffer, so it never overwrites the control's content.
void GUIStyle_INTERNAL_CALL_Internal_DrawPrefixLabel(qv::IntPtr style, TarvoEngine::Rect& position,
                                                     qv::Ref<TarvoEngine::GUIContent> content, int32_t controlID,
                                                     bool on)
{
    DrawControl(CurrentGUIStateForScripts(), RecordAt<GUIStyle>(style), ToNative(position),
                ContentToNative(content, GetPrefixLabelContentBuffer()), controlID, on);
}

float GUIStyle_Internal_GetCursorFlashOffset()
{
    return CurrentGUIStateForScripts().cursorFlashOffset;
}

void GUIStyle_INTERNAL_CALL_Internal_DrawCursor(qv::IntPtr target, TarvoEngine::Rect& position,
                                                qv::Ref<TarvoEngine::GUIContent> content, int32_t pos,
                                                TarvoEngine::Color& cursorColor)
{
    RecordAt<GUIStyle>(target).DrawCursor(CurrentGUIStateForScripts(), ToNative(position), ContentToNative(content),
                                          pos, ToNative(cursorColor));
}

void GUIStyle_Internal_DrawWithTextSelection(qv::Ref<TarvoEngine::GUIContent> content,
                                             TarvoEngine::Internal_DrawWithTextSelectionArguments& arguments)
{
    // Works like Internal_Draw, with the selection's two positions and the two colours added. The
    // struct is read during the call, and its numeric flags are again compared with 0.
    const GUIStyle& style = RecordAt<GUIStyle>(static_cast<qv::IntPtr>(arguments.target));
    style.DrawWithTextSelection(CurrentGUIStateForScripts(), ToNative(arguments.position), ContentToNative(content),
                                arguments.isHover != 0, arguments.isActive != 0, arguments.on != 0,
                                arguments.hasKeyboardFocus != 0, arguments.firstPos, arguments.lastPos,
                                arguments.drawSelectionAsComposition != 0, ToNative(arguments.cursorColor),
                                ToNative(arguments.selectionColor));
}

void GUIStyle_INTERNAL_CALL_Internal_GetCursorPixelPosition(qv::IntPtr target, TarvoEngine::Rect& position,
                                                            qv::Ref<TarvoEngine::GUIContent> content,
                                                            int32_t cursorStringIndex, TarvoEngine::Vector2& ret)
{
    // The content is converted anew for this call; nothing is reused from a preceding draw. The
    // position matches the text on screen only if the script passes the same rectangle and content
    // that it drew.
    const Vector2f p = RecordAt<GUIStyle>(target).GetCursorPixelPosition(
        CurrentGUIStateForScripts(), ToNative(position), ContentToNative(content), cursorStringIndex);
    ret = TarvoEngine::Vector2{p.x, p.y};
}

int32_t GUIStyle_INTERNAL_CALL_Internal_GetCursorStringIndex(qv::IntPtr target, TarvoEngine::Rect& position,
                                                             qv::Ref<TarvoEngine::GUIContent> content,
                                                             TarvoEngine::Vector2& cursorPixelPosition)
{
    // The reverse of the call above: a pixel position goes in and a string index comes out. The
    // two agree when they are given the same rectangle and content.
    return RecordAt<GUIStyle>(target).GetCursorStringIndex(CurrentGUIStateForScripts(), ToNative(position),
                                                           ContentToNative(content),
                                                           Vector2f(cursorPixelPosition.x, cursorPixelPosition.y));
}

int32_t GUIStyle_Internal_GetNumCharactersThatFitWithinWidth(qv::IntPtr target, qv::Ref<System::String> text,
                                                             float width)
{
    // Works on bare characters and a width, so neither the GUI state nor the shared content buffer
    // is touched. A null text borrows no characters.
    const GUIStyle& style = RecordAt<GUIStyle>(target);
    UTF16String characters(kMemEditorGui);
    if (!text.IsNull())
        characters.BorrowCharacters(reinterpret_cast<const uint16_t*>(text->Chars()), text->Length());
    return style.GetNumCharactersThatFitWithinWidth(characters, width);
}

void GUIStyle_Internal_CalcSize(qv::IntPtr target, qv::Ref<TarvoEngine::GUIContent> content, TarvoEngine::Vector2& ret)
{
    // The style pointer is checked in a statement of its own, before the content is converted, so
    // a zero target raises with the shared buffer untouched.
    const GUIStyle& style = RecordAt<GUIStyle>(target);
    const Vector2f size = style.CalcSize(CurrentGUIStateForScripts(), ContentToNative(content));
    ret = TarvoEngine::Vector2{size.x, size.y};
}

void GUIStyle_INTERNAL_CALL_Internal_CalcSizeWithConstraints(qv::IntPtr target,
                                                             qv::Ref<TarvoEngine::GUIContent> content,
                                                             TarvoEngine::Vector2& maxSize, TarvoEngine::Vector2& ret)
{
    // maxSize is read as the limit and not written back; the result goes to ret alone.
    const GUIStyle& style = RecordAt<GUIStyle>(target);
    const Vector2f size = style.CalcSizeWithConstraints(CurrentGUIStateForScripts(), ContentToNative(content),
                                                        Vector2f(maxSize.x, maxSize.y));
    ret = TarvoEngine::Vector2{size.x, size.y};
}

float GUIStyle_Internal_CalcHeight(qv::IntPtr target, qv::Ref<TarvoEngine::GUIContent> content, float width)
{
    const GUIStyle& style = RecordAt<GUIStyle>(target);
    return style.CalcHeight(CurrentGUIStateForScripts(), ContentToNative(content), width);
}

void GUIStyle_Internal_CalcMinMaxWidth(qv::IntPtr target, qv::Ref<TarvoEngine::GUIContent> content, float& minWidth,
                                       float& maxWidth)
{
    const GUIStyle& style = RecordAt<GUIStyle>(target);
    // Both results are written straight into the script's references, with no local pair in
    // between.
    style.CalcMinMaxWidth(CurrentGUIStateForScripts(), ContentToNative(content), minWidth, maxWidth);
}

// ---- settings --------------------------------------------------------------------------------------------

float GUISettings_Internal_GetCursorFlashSpeed()
{
    // A constant: no settings object is read for it.
    return 2.0f;
}

// ---- the GUI's state -------------------------------------------------------------------------------------

#define TARVO_GUI_TINT(name)                                                                                           \
    void GUI_INTERNAL_get_##name(TarvoEngine::Color& value)                                                            \
    {                                                                                                                  \
        value = ManagedValueOf(CurrentGUIStateForScripts().name);                                                      \
    }                                                                                                                  \
    void GUI_INTERNAL_set_##name(TarvoEngine::Color& value)                                                            \
    {                                                                                                                  \
        CurrentGUIStateForScripts().name = ToNative(value);                                                            \
    }
// Property and state field share one name, so GUI.color reads and writes the color field of the
// current state. The tint thus belongs to a display's state and not to the process.
TARVO_GUI_TINT(color)
TARVO_GUI_TINT(backgroundColor)
TARVO_GUI_TINT(contentColor)
#undef TARVO_GUI_TINT

bool GUI_get_changed()
{
    return CurrentGUIStateForScripts().changed != 0;
}

void GUI_set_changed(bool value)
{
    // Assigns the flag outright, so a script can clear it with false before a group of controls
    // and read it after them.
    CurrentGUIStateForScripts().changed = value ? 1 : 0;
}

bool GUI_get_enabled()
{
    return CurrentGUIStateForScripts().enabled != 0;
}

void GUI_set_enabled(bool value)
{
    CurrentGUIStateForScripts().enabled = value ? 1 : 0;
}

int32_t GUI_get_depth()
{
    return CurrentGUIStateForScripts().depth;
}

void GUI_set_depth(int32_t value)
{
    CurrentGUIStateForScripts().depth = value;
}

qv::Ref<System::String> GUI_Internal_GetTooltip()
{
    // The managed string is made from the characters here, so it does not follow later changes of
    // the state's tooltip. Without a tooltip the result is null, not an empty string.
    const UTF16String* tooltip = GetTooltip(CurrentGUIStateForScripts());
    if (tooltip == nullptr)
        return nullptr;
    return System::String::FromUtf16(reinterpret_cast<const char16_t*>(tooltip->data), tooltip->length);
}

// The engine keeps no tooltip a script assigns.
void GUI_Internal_SetTooltip(qv::Ref<System::String> value)
{
    (void)value;
}

qv::Ref<TarvoEngine::Material> GUI_get_blendMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetGUIClipMaterial());
}

qv::Ref<TarvoEngine::Material> GUI_get_blitMaterial()
{
    return WrapperOf<TarvoEngine::Material>(GetGUIBlitMaterial());
}

bool GUI_get_usePageScrollbars()
{
    return true;
}

void GUI_InternalRepaintEditorWindow() {}

void GUI_SetNextControlName(qv::Ref<System::String> name)
{
    // Null and empty stay distinct: a null name passes nullptr, an empty one passes a pointer to
    // an empty text. The UTF-8 text is a temporary that ends with its statement, so its pointer
    // must not be kept.
    GUIState& state = CurrentGUIStateForScripts();
    if (name.IsNull())
        SetNextControlName(state, nullptr);
    else
        SetNextControlName(state, name->ToUtf8().c_str());
}

qv::Ref<System::String> GUI_GetNameOfFocusedControl()
{
    const core::string name = GetNameOfFocusedControl(CurrentGUIStateForScripts());
    return System::String::FromUtf8(name.c_str(), name.size());
}

void GUI_FocusControl(qv::Ref<System::String> name)
{
    // Here a null name and an empty one are the same request, unlike in GUI_SetNextControlName.
    // The UTF-8 text again lasts just until the call has returned.
    FocusControl(CurrentGUIStateForScripts(), name.IsNull() ? "" : name->ToUtf8().c_str());
}

void GUI_INTERNAL_CALL_DoLabel(TarvoEngine::Rect& position, qv::Ref<TarvoEngine::GUIContent> content, qv::IntPtr style)
{
    // RecordAt is evaluated as an argument, so a zero style raises before the label's own code
    // runs. The button and toggle calls below rely on the same rule.
    DoLabel(CurrentGUIStateForScripts(), ToNative(position), ContentToNative(content), RecordAt<GUIStyle>(style));
}

bool GUI_INTERNAL_CALL_DoButton(TarvoEngine::Rect& position, qv::Ref<TarvoEngine::GUIContent> content, qv::IntPtr style)
{
    return DoButton(CurrentGUIStateForScripts(), ToNative(position), ContentToNative(content),
                    RecordAt<GUIStyle>(style));
}

// The control ID and the current value come from the script; DoLabel and DoButton are given
// neither.
bool GUI_INTERNAL_CALL_DoToggle(TarvoEngine::Rect& position, int32_t id, bool value,
                                qv::Ref<TarvoEngine::GUIContent> content, qv::IntPtr style)
{
    return DoToggle(CurrentGUIStateForScripts(), ToNative(position), id, value, ContentToNative(content),
                    RecordAt<GUIStyle>(style));
}

// ---- the GUI utility ------------------------------------------------------------------------------------

float GUIUtility_Internal_GetPixelsPerPoint()
{
    return CurrentGUIStateForScripts().pixelsPerPoint;
}

int32_t GUIUtility_GetControlID(int32_t hint, TarvoEngine::FocusType focus)
{
    return GetControlID(CurrentGUIStateForScripts(), hint, static_cast<int32_t>(focus));
}

int32_t GUIUtility_INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, TarvoEngine::FocusType focusType,
                                                            TarvoEngine::Rect& rect)
{
    // The rectangle is converted into a local and passed by address, so the pointer is good for
    // this call only. GUIUtility_GetControlID leaves the rectangle out.
    const Rectf native = ToNative(rect);
    return GetControlID(CurrentGUIStateForScripts(), hint, static_cast<int32_t>(focusType), &native);
}

int32_t GUIUtility_Internal_GetHotControl()
{
    // The hot control sits in the shared state, so there is one value whichever display is
    // current. The keyboard control below is different: it is kept for each display's state.
    return GetSharedGUIStateForScripts().hotControl;
}

void GUIUtility_Internal_SetHotControl(int32_t value)
{
    GetSharedGUIStateForScripts().hotControl = value;
}

int32_t GUIUtility_Internal_GetKeyboardControl()
{
    // Read from the current state, so the same call can give another answer while another display
    // is current.
    return CurrentGUIStateForScripts().keyboardControl;
}

void GUIUtility_Internal_SetKeyboardControl(int32_t value)
{
    CurrentGUIStateForScripts().keyboardControl = value;
}

qv::Ref<System::String> GUIUtility_get_systemCopyBuffer()
{
    const core::string text = GetSystemCopyBuffer();
    return System::String::FromUtf8(text.c_str(), text.size());
}

void GUIUtility_set_systemCopyBuffer(qv::Ref<System::String> value)
{
    // A null string is passed on as empty text, so assigning null empties the copy buffer and does
    // not raise.
    SetSystemCopyBuffer(value.IsNull() ? core::string() : core::string(value->ToUtf8().c_str()));
}

// Finds the built-in skin, loading it when needed and remembering its instance ID for later calls.
// The result is null while the built-in resources are not initialised or when a needed part is
// missing, and callers have to accept that.
Object* GetBuiltinGUISkin()
{
    static RememberedPPtr<GameBehaviour> s_Skin;
    // A remembered ID that no longer resolves falls through to a new load.
    if (GameBehaviour* skin = s_Skin.Dereference())
        return skin;
    // Leaves without storing anything, so a call that comes too early does not stop a later one
    // from finding the skin.
    if (!AreBuiltinResourcesInitialized())
        return nullptr;
    // The skin's script asset and font first: a behaviour binds only a script that is loaded
    // already, and a script field's reference only reaches a loaded object.
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (resources.GetResource<GameScript>("GUISkin") == nullptr)
        return nullptr;
    // Called for its effect: the font has to be loaded before the skin that refers to it. The
    // result is not tested, so a missing font does not keep the skin from loading.
    resources.GetResource<Font>("Arial.ttf");
    GameBehaviour* skin = resources.GetResource<GameBehaviour>("GameSkin/GameSkin.guiskin");
    // A skin that could not be loaded is remembered as 0, which leads the next call to try again.
    s_Skin.SetInstanceID(skin != nullptr ? skin->GetInstanceID() : 0);
    return skin;
}

// The wrapper already bound to the built-in skin (none is made here; the skin mode takes no part).
qv::Ref<TarvoEngine::GUISkin> GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    (void)skinMode;
    Object* skin = GetBuiltinGUISkin();
    if (skin == nullptr)
        return nullptr;
    // Two sources are tried in order: the strong wrapper first, then the target of the wrapper's
    // handle record when the first gives null.
    ScriptingObjectPtr wrapper = StrongWrapperOnMainThread(skin->GetManagedWrapper());
    if (wrapper == nullptr)
        wrapper = ScriptingGCHandleRecordTarget(skin->GetManagedWrapper());
    return qv::AsObject<TarvoEngine::GUISkin>(wrapper);
}

void GUIUtility_Internal_ExitGUI() {}

int32_t GUIUtility_Internal_GetGUIDepth()
{
    return CurrentGUIStateForScripts().onGUIDepth;
}

bool GUIUtility_get_mouseUsed()
{
    return CurrentGUIStateForScripts().mouseUsed != 0;
}

void GUIUtility_set_mouseUsed(bool value)
{
    CurrentGUIStateForScripts().mouseUsed = value ? 1 : 0;
}

void GUIUtility_set_textFieldInput(bool value)
{
    // The value is dropped when there is no input manager. It is kept there and not in the GUI
    // state, so it does not depend on which display is current.
    if (InputManager* input = GetInputManagerPtr())
        input->textFieldHasFocus = value;
}

// ---- windows ----------------------------------------------------------------------------------------------

namespace
{
// The strong handle keeps the object from being collected between the DoWindow call that passed it
// and the moment the window uses it. The hook passes an untyped pointer, which has to be a managed
// object.
void HoldWindowObject(ScriptingGCHandle& handle, void* object)
{
    ScriptingGCHandleAcquireStrong(handle, static_cast<ScriptingObjectPtr>(object));
}

// The counterpart of HoldWindowObject. A handle that is not released keeps its managed object
// alive.
void ReleaseWindowObject(ScriptingGCHandle& handle)
{
    ScriptingGCHandleRelease(handle);
}

const GUIStyle* WindowStyleOf(const ScriptingGCHandle& handle)
{
    // Checks by hand and returns null where NativeRecordOf would raise. The window may still hold
    // a style whose record has been cleaned up, which shows as a pointer of 0.
    auto style = qv::AsObject<TarvoEngine::GUIStyle>(ScriptingGCHandleRecordTarget(handle));
    if (style.IsNull() || style->GetNativeOperation() == 0)
        return nullptr;
    return reinterpret_cast<const GUIStyle*>(style->GetNativeOperation());
}

// GUI.CallWindowDelegate(function, id, instanceID, skin, flag, width, height, style); an exception
// goes to GUIUtility.EndGUIFromException and is logged unless that tells an orderly exit. Without
// the managed window call (its lookup reported it) the window keeps only its frame.
void CallWindowFunction(GUIState&, GUIWindow& window)
{
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    if (classes.callWindowDelegate.IsNull())
        return;
    // Arguments are added by position, so their order and kinds have to match the managed
    // signature: three objects, three integers and two floats, with the size taken from the
    // window's rectangle at this moment.
    ScriptingInvocation call(classes.callWindowDelegate);
    // Logging is off here so that CloseGUIFromException can decide. Otherwise an orderly exit,
    // which also arrives as an exception, would be logged like an error.
    call.logExceptions = false;
    call.arguments.AddObject(ScriptingGCHandleRecordTarget(window.function));
    call.arguments.AddInt(window.id);
    call.arguments.AddInt(window.instanceID);
    call.arguments.AddObject(ScriptingGCHandleRecordTarget(window.skin));
    call.arguments.AddInt(window.windowFlag);
    call.arguments.AddFloat(window.rect.width);
    call.arguments.AddFloat(window.rect.height);
    call.arguments.AddObject(ScriptingGCHandleRecordTarget(window.style));
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    if (exception != nullptr)
        CloseGUIFromException(exception, window.instanceID);
}
} // namespace

// The managed call that ends an OnGUI method or window function which threw: an orderly exit is
// not logged; an error, or an exception from the handler itself, logs the original exception.
bool CloseGUIFromException(ScriptingExceptionPtr exception, int32_t instanceID)
{
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    // Taken as an error until the managed handler says otherwise, so without a handler the
    // exception is logged.
    bool orderly = false;
    if (!classes.endGUIFromException.IsNull())
    {
        ScriptingInvocation end(classes.endGUIFromException);
        end.logExceptions = false;
        end.arguments.AddObject(reinterpret_cast<ScriptingObjectPtr>(exception));
        ScriptingExceptionPtr thrown = nullptr;
        // Both parts are needed: the handler has to return true and must not throw. A result of
        // false, or an exception from the handler, leads to the log below.
        orderly = InvokeReturningBool(end, &thrown) && thrown == nullptr;
    }
    // The exception passed in is the one logged; one thrown by the handler itself is dropped.
    if (!orderly)
        LogScriptingException(exception, instanceID, nullptr);
    return orderly;
}

namespace
{
// Without the managed method this step is skipped. An exception from the call ends in the local
// below and does not reach the caller, and logExceptions keeps its default here, unlike in the
// bracket calls.
void MakeMasterEventCurrent(int32_t display)
{
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    if (classes.makeMasterEventCurrent.IsNull())
        return;
    ScriptingInvocation call(classes.makeMasterEventCurrent);
    call.arguments.AddInt(display);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// One managed call of the bracket; its exception, when any, comes back (not logged).
ScriptingExceptionPtr InvokeBracket(ScriptingMethodPtr method, int32_t a, int32_t b, int32_t c, int count)
{
    ScriptingInvocation call(method);
    call.logExceptions = false;
    // count tells how many of the three are sent, from the front: BeginGUI sends 3, while EndGUI
    // sends 1 and its two zeros stay behind. It must not exceed 3, the size of the array.
    const int32_t values[3] = {a, b, c};
    for (int i = 0; i < count; ++i)
        call.arguments.AddInt(values[i]);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception;
}

// BeginGUI, the OnGUI method, EndGUI; an exception from any of them ends the call through
// EndGUIFromException.
OnGUIOutcome RunOnGUI(const void* method, int32_t instanceID, int32_t layoutFlag, int32_t skinIndex)
{
    // Looked up by ID and without loading, since the object may be gone by now. Having nothing to
    // run counts as kOnGUIReturned, not as a failure.
    Object* object = InstanceIDToObjectNoLoad(instanceID);
    if (object == nullptr || !object->IsDerivedFrom<GameBehaviour>() || method == nullptr)
        return kOnGUIReturned;
    ScriptingObjectPtr instance = static_cast<GameBehaviour*>(object)->GetInstance();
    if (instance == nullptr)
        return kOnGUIReturned;
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    ScriptingExceptionPtr exception = nullptr;
    // An exception here skips both the OnGUI method and EndGUI, and one from OnGUI skips EndGUI;
    // the closing is then left to CloseGUIFromException. When no BeginGUI method was found, OnGUI
    // still runs.
    if (!classes.beginGUI.IsNull())
        exception = InvokeBracket(classes.beginGUI, skinIndex, instanceID, layoutFlag, 3);
    if (exception == nullptr)
    {
        // method is an untyped pointer to a ScriptingMethodPtr, not the method itself, so what it
        // points at has to stay in place until it is read here.
        ScriptingInvocation call(instance, *static_cast<const ScriptingMethodPtr*>(method));
        call.logExceptions = false;
        call.Invoke(&exception);
    }
    // EndGUI gets the same layoutFlag that BeginGUI got, so both ends of the bracket are told of
    // the same kind of pass.
    if (exception == nullptr && !classes.endGUI.IsNull())
        exception = InvokeBracket(classes.endGUI, layoutFlag, 0, 0, 1);
    if (exception == nullptr)
        return kOnGUIReturned;
    // An orderly exit gives kOnGUIExited, and an exception that was logged gives kOnGUIFailed.
    return CloseGUIFromException(exception, instanceID) ? kOnGUIExited : kOnGUIFailed;
}

// Asks managed code for the display mask of a class's OnGUI method. The fallback is 1 both when
// the managed method is missing and when it throws, so a failed query gives the same answer as no
// query.
int32_t TargetDisplaysOf(const void* klass)
{
    const IMGUIScriptingClasses& classes = GetIMGUIScriptingClasses();
    if (classes.getGUITargetAttrValue.IsNull())
        return 1;
    ScriptingInvocation call(classes.getGUITargetAttrValue);
    call.logExceptions = false;
    // The managed method takes a type object, so the class pointer is turned into one before the
    // call.
    call.arguments.AddObject(ScriptingClassGetTypeObject(static_cast<ScriptingClassPtr>(klass)));
    call.arguments.AddString("OnGUI");
    ScriptingExceptionPtr exception = nullptr;
    const int32_t mask = InvokeReturningInt(call, &exception);
    return exception != nullptr ? 1 : mask;
}

// Asked whenever the script manager builds its transfer tables: a quiet lookup, so that a player
// without GUI code never reports the class table's missing entries.
const void* GUIStyleClass()
{
    return FindScriptingClass(kIMGUIEngineAssembly, "TarvoEngine", "GUIStyle");
}

// Finalize is called directly, so the style's clean-up does not wait for the collector. The static
// is then nulled, so that the finished style is no longer reached through it.
void FreeStaticStyle(qv::Ref<TarvoEngine::GUIStyle>& style)
{
    if (!style.IsNull())
        style->Finalize();
    style = nullptr;
}

// The styles of a skin the statics hold (the built-in skin is current for the process).
void FreeSkinStyles(qv::Ref<TarvoEngine::GUISkin>& skin)
{
    // A skin static that was not set is left alone. Otherwise the named styles are finalized first
    // and the custom ones after them, before the reference to the skin is dropped.
    if (skin.IsNull())
        return;
// Expands once for each entry of the skin's style list. The property name picks the getter, the
// other two parameters go unused, and a null style is skipped.
#define TARVO_FREE_SKIN_STYLE(property, field, registered)                                                             \
    if (qv::Ref<TarvoEngine::GUIStyle> style = skin->get_##property(); !style.IsNull())                                \
        style->Finalize();
    TARVO_GUI_SKIN_STYLES(TARVO_FREE_SKIN_STYLE)
#undef TARVO_FREE_SKIN_STYLE
    if (qv::Ref<qv::Array<qv::Ref<TarvoEngine::GUIStyle>>> custom = skin->get_customStyles(); !custom.IsNull())
        for (int32_t i = 0; i < custom->Length(); ++i)
            if (!custom->Data()[i].IsNull())
                custom->Data()[i]->Finalize();
    // Nulls just the static passed in. If another static holds the same skin, its styles are
    // visited again, so a style's clean-up has to tolerate a repeat. GUIStyle_Cleanup does, since
    // it clears the pointer first.
    skin = nullptr;
}

// Only statics already made: making them now would run their static constructors at clean-up.
void ReleaseGUIStatics()
{
    // Without a started managed runtime there are no statics to release.
    if (!qv::IsStarted())
        return;
    qv::ForEachStaticsBlock(
        [](const qv::TypeInfo* type, void* block, size_t, void*)
        {
            // A type is recognised by the address of its TypeInfo, and that match is what makes
            // the cast of the untyped block valid. A further class that keeps styles in its
            // statics needs its own branch here to have them finalized.
            if (type == &TarvoEngine::GUI::s_Type)
                FreeSkinStyles(static_cast<TarvoEngine::GUI::Statics*>(block)->s_Skin);
            else if (type == &TarvoEngine::GUIStyle::s_Type)
                FreeStaticStyle(static_cast<TarvoEngine::GUIStyle::Statics*>(block)->s_None);
            else if (type == &TarvoEngine::GUILayoutUtility::s_Type)
                FreeStaticStyle(static_cast<TarvoEngine::GUILayoutUtility::Statics*>(block)->s_SpaceStyle);
            else if (type == &TarvoEngine::GUISkin::s_Type)
            {
                // This class holds two kinds of static: a single error style and a whole skin,
                // which takes the longer way through FreeSkinStyles.
                auto* skin = static_cast<TarvoEngine::GUISkin::Statics*>(block);
                FreeStaticStyle(skin->s_Error);
                FreeSkinStyles(skin->s_Current);
            }
        },
        nullptr);
}

void SetMouseMoved()
{
    // The method comes from the core class table, not the GUI one, so this call does not cause the
    // GUI table to be built.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (core.setMouseMoved.IsNull())
        return;
    ScriptingInvocation call(core.setMouseMoved);
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}
} // namespace

void InstallIMGUIScriptingHooks()
{
    // The hooks are matched by position in both lists. SetMouseMoved and ReleaseGUIStatics have
    // the same signature, so swapping those two would compile without complaint.
    SetGUIWindowScriptHooks({&HoldWindowObject, &ReleaseWindowObject, &WindowStyleOf, &CallWindowFunction});
    SetOnGUIScriptHooks(
        {&MakeMasterEventCurrent, &RunOnGUI, &TargetDisplaysOf, &GUIStyleClass, &SetMouseMoved, &ReleaseGUIStatics});
}

void GUI_INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t instanceID, TarvoEngine::Rect& clientRect,
                                         qv::Ref<TarvoEngine::GUIWindowFunction> func,
                                         qv::Ref<TarvoEngine::GUIContent> title, qv::Ref<TarvoEngine::GUIStyle> style,
                                         qv::Ref<TarvoEngine::GUISkin> skin, bool forceRectOnLayout,
                                         TarvoEngine::Rect& value)
{
    // The function, style and skin go in as managed objects, not as native records:
    // HoldWindowObject takes handles on such objects, and WindowStyleOf finds the native style
    // when it is needed. The title is converted into the shared buffer, which the next converted
    // content overwrites.
    const Rectf rect = DoWindow(CurrentGUIStateForScripts(), id, instanceID, ToNative(clientRect), func.get(),
                                ContentToNative(title), style.get(), skin.get(), forceRectOnLayout, false);
    // The window's rectangle goes back through value; clientRect stays as the script passed it.
    value = ManagedValueOf(rect);
}

void GUILayoutUtility_INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, TarvoEngine::Rect& value)
{
    value = ManagedValueOf(GetWindowRect(CurrentGUIStateForScripts(), windowID));
}

// Only a different rectangle marks the window moved.
void GUILayoutUtility_INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, TarvoEngine::Rect& r)
{
    MoveWindow(CurrentGUIStateForScripts(), windowID, ToNative(r));
}

// ---- the clip stack -------------------------------------------------------------------------------------

void GUIClip_INTERNAL_CALL_Internal_Push(TarvoEngine::Rect& screenRect, TarvoEngine::Vector2& scrollOffset,
                                         TarvoEngine::Vector2& renderOffset, bool resetOffset)
{
    GUIState& state = CurrentGUIStateForScripts();
    // A local copy, so the script's scrollOffset is not changed by the push.
    Vector2f scroll(scrollOffset.x, scrollOffset.y);
    // The state's event has to be set at this point: the push is given the event along with the
    // clip stack, as are the pop and the matrix change below.
    GUIClip::Push(state.clip, *state.event, ToNative(screenRect), scroll, Vector2f(renderOffset.x, renderOffset.y),
                  resetOffset);
}

void GUIClip_Internal_Pop()
{
    // Undoes the latest push, so a script pairs its Push and Pop calls in nested order.
    GUIState& state = CurrentGUIStateForScripts();
    GUIClip::Pop(state.clip, *state.event);
}

void GUIClip_INTERNAL_CALL_Unclip_Vector2(TarvoEngine::Vector2& pos)
{
    // pos is input and result in one: the point is read, converted with the current clip and
    // written back in place.
    const Vector2f point = GUIClip::Unclip(CurrentGUIStateForScripts().clip, Vector2f(pos.x, pos.y));
    pos = TarvoEngine::Vector2{point.x, point.y};
}

void GUIClip_INTERNAL_CALL_GetMatrix(TarvoEngine::Matrix4x4& m)
{
    // Reads the field directly, whereas SetMatrix below goes through GUIClip with the current
    // event and does not just store the new matrix.
    m = ManagedValueOf(CurrentGUIStateForScripts().clip.userMatrix);
}

void GUIClip_INTERNAL_CALL_SetMatrix(TarvoEngine::Matrix4x4& m)
{
    GUIState& state = CurrentGUIStateForScripts();
    GUIClip::SetMatrix(state.clip, *state.event, ToNative(m));
}

// The tables generated from the member lists.
#include "Managed/TarvoEngine/GUI.natives.inc"
#include "Managed/TarvoEngine/GUILayoutUtility.natives.inc"
#include "Managed/TarvoEngine/GUISkin.natives.inc"
#include "Managed/TarvoEngine/GUIStyle.natives.inc"
#include "Managed/TarvoEngine/GUIUtility.natives.inc"
#include "Managed/TarvoEngine/RectOffset.natives.inc"
