// The six command tables of managed-field serialization: one callback per field type and kind,
// written once as templates over the transfer kind. Values whose managed layout is the engine's
// own (numbers, vectors, colours, matrices) are transferred in place through the engine's value
// transfers; strings and references go through a native temporary.
//
// In this file: stored layouts of engine values in script fields; values held in place; strings; engine-object
// references; values held by reference; nested objects; collections and hooks; tables.
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/String.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Modules/IMGUIInterfaces.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ManagedCommandList.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/AnimationCurveTransfers.h"
#include "Runtime/Serialization/BasicTypeTransfers.h"
#include "Runtime/Serialization/GradientTransfer.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstring>
#include <type_traits>

void InstallManagedCommandListRelease();

// ---- stored layouts of the engine values as script fields hold them ------------------------------

using ManagedColorLayout = StoredColorRGBA;
// Keeping the four bytes as one 32-bit value lets a single transfer move them, but a reader that
// reverses byte order then reverses them as a unit, which the transfer for this layout has to
// undo.
struct ManagedColor32Layout
{
    uint32_t rgba; // the four bytes as they lie in memory, taken as one value
};
struct ManagedLayerMaskLayout
{
    uint32_t bits;
};
struct ManagedPropertyNameLayout
{
    int32_t id;
};
// Row r of column c lies at m[c * 4 + r]. The second float in memory is therefore row 1 of column
// 0, while the second stored value is row 0 of column 1.
struct ManagedMatrixLayout
{
    float m[16]; // column-major
};
// A reference as an instance ID.
struct ManagedReferenceLayout
{
    using IsPPtrTag = void;
    // Zero stands for no object. ManagedObjectForInstanceID turns it into a null reference, so a
    // reference whose stored data is missing ends up null.
    int32_t id = 0;
    int32_t GetInstanceID() const { return id; }
    void SetInstanceID(int32_t v) { id = v; }
    static const char* GetTypeString() { return "PPtr<$>"; }
};

template <> struct ExternalTransfer<ManagedColor32Layout>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <typename TF> static void Transfer(ManagedColor32Layout& c, TF& t)
    {
        t.SetVersion(2);
        t.Transfer(c.rgba, "rgba", kNotEditableMetaFlag);
        // The four bytes keep their order in files of either byte order (as the engine's packed
        // colours do), so the swapped readers' reversal is undone.
        if constexpr (TF::IsReading())
            if (t.GetFlags() & kSwapEndianess)
                SwapEndianBytes(c.rgba);
    }
};
template <> struct ExternalTransfer<ManagedLayerMaskLayout>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "BitField"; }
    template <typename TF> static void Transfer(ManagedLayerMaskLayout& b, TF& t)
    {
        t.SetVersion(2);
        t.Transfer(b.bits, "m_Bits", 0x400001);
    }
};
template <> struct ExternalTransfer<ManagedPropertyNameLayout>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "string"; }
    template <typename TF> static void Transfer(ManagedPropertyNameLayout& p, TF& t)
    {
        t.Transfer(p.id, "id");
        t.Align();
    }
};
template <> struct ExternalTransfer<ManagedMatrixLayout>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <typename TF> static void Transfer(ManagedMatrixLayout& v, TF& t)
    {
        // "eRC" names row R, column C: stored row by row, held column by column.
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // i counts the stored values, with i / 4 as the row and i % 4 as the column. For i = 6,
        // named e12, the index is 2 * 4 + 1 = 9, which is row 1 of column 2 in the column-major
        // array.
        for (int i = 0; i < 16; ++i)
            t.Transfer(v.m[(i % 4) * 4 + i / 4], kNames[i]);
    }
};

template <> struct ExternalTransfer<RectOffsetValue>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "RectOffset"; }
    template <typename TF> static void Transfer(RectOffsetValue& r, TF& t)
    {
        t.Transfer(r.left, "m_Left");
        t.Transfer(r.right, "m_Right");
        t.Transfer(r.top, "m_Top");
        t.Transfer(r.bottom, "m_Bottom");
    }
};

// A GUI style's references as the "GUIStyle" layout stores them.
template <const char* const& kTypeName> struct GUIStyleReferenceLayout
{
    using IsPPtrTag = void;
    int32_t id = 0;
    int32_t GetInstanceID() const { return id; }
    void SetInstanceID(int32_t v) { id = v; }
    static const char* GetTypeString() { return kTypeName; }
};
// A string literal cannot be a template argument, but a reference to a named object with static
// storage can. That is why the type names are constants and the layout template takes its
// parameter by reference.
inline constexpr const char* kGUIStyleTextureType = "PPtr<Texture2D>";
inline constexpr const char* kGUIStyleFontType = "PPtr<Font>";
using GUIStyleTextureLayout = GUIStyleReferenceLayout<kGUIStyleTextureType>;
using GUIStyleFontLayout = GUIStyleReferenceLayout<kGUIStyleFontType>;

struct GUIStyleStateLayout
{
    GUIStyleTextureLayout background;
    StoredColorRGBA textColor;
};
template <> struct ExternalTransfer<GUIStyleStateLayout>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "GUIStyleState"; }
    template <typename TF> static void Transfer(GUIStyleStateLayout& s, TF& t)
    {
        t.Transfer(s.background, "m_Background");
        t.Transfer(s.textColor, "m_TextColor");
    }
};

template <> struct ExternalTransfer<GUIStyleData>
{
    static constexpr bool kEnabled = true;
    static const char* GetTypeString() { return "GUIStyle"; }
    // The order of these calls is the stored order for the stream kinds, which find members by
    // position and not by name. Moving, adding or realigning a member changes the data layout and
    // also the smallest stored size that ManagedHeldArray uses to bound style counts.
    template <typename TF> static void Transfer(GUIStyleData& d, TF& t)
    {
        static const char* const kStates[8] = {"m_Normal",   "m_Hover",   "m_Active",   "m_Focused",
                                               "m_OnNormal", "m_OnHover", "m_OnActive", "m_OnFocused"};
        static const char* const kOffsets[4] = {"m_Border", "m_Margin", "m_Padding", "m_Overflow"};
        t.Transfer(d.name, "m_Name");
        t.Align();
        for (int i = 0; i < 8; ++i)
        {
            // Each state goes through a stored-layout copy and is copied back for every kind. For
            // a reader the copy back is what fills d; for a writer it puts the same values back.
            GUIStyleStateLayout state{
                {d.states[i].background},
                {d.states[i].textColor.r, d.states[i].textColor.g, d.states[i].textColor.b, d.states[i].textColor.a}};
            t.Transfer(state, kStates[i]);
            d.states[i].background = state.background.id;
            d.states[i].textColor =
                ColorRGBAf(state.textColor.r, state.textColor.g, state.textColor.b, state.textColor.a);
        }
        for (int i = 0; i < 4; ++i)
            t.Transfer(d.offsets[i], kOffsets[i]);
        GUIStyleFontLayout font{d.font};
        t.Transfer(font, "m_Font");
        d.font = font.id;
        t.Transfer(d.fontSize, "m_FontSize");
        t.Transfer(d.fontStyle, "m_FontStyle");
        t.Transfer(d.alignment, "m_Alignment");
        t.Transfer(d.wordWrap, "m_WordWrap");
        t.Transfer(d.richText, "m_RichText");
        // The two flags before this line are padded together, once, and the two stretch flags at
        // the end likewise. Padding each flag by itself would shift every member that follows.
        t.Align();
        t.Transfer(d.clipping, "m_TextClipping");
        t.Transfer(d.imagePosition, "m_ImagePosition");
        t.Transfer(d.contentOffset, "m_ContentOffset", 0x200000);
        t.Transfer(d.fixedWidth, "m_FixedWidth");
        t.Transfer(d.fixedHeight, "m_FixedHeight");
        t.Transfer(d.stretchWidth, "m_StretchWidth");
        t.Transfer(d.stretchHeight, "m_StretchHeight");
        t.Align();
    }
};

namespace
{
// Passed as a template argument, so each field type has its padding fixed at compile time. Single
// fields only test for a value other than kManagedNoAlign; the difference between the other two
// shows only when an array's type tree is built.
enum ManagedAlign
{
    kManagedNoAlign = 0,
    kManagedAlignAfter = 1,  // single: after the field; arrays: after the field node
    kManagedAlignInside = 2, // arrays of bytes: after "Array" and after the field node
};

uint64_t StreamRemaining(CachedBlockReader& cursor)
{
    // Measured from the cursor's present position, so the element count must already have been
    // consumed for the result to be the room left for the elements.
    return cursor.RemainingFrom(cursor.GetPosition());
}

// Reads a stored element count; a negative count or one the remaining bytes cannot hold is
// refused (the data is marked corrupted and the collection left empty).
template <class TF> int32_t ReadManagedCount(TF& t, uint64_t minElementSize)
{
    // Used by the stream readers before anything is allocated, so a damaged count cannot ask for a
    // huge array. With 100 bytes left and at least 12 bytes per element, a count of 8 passes (96
    // bytes) and a count of 9 is refused (108 bytes).
    int32_t count = 0;
    t.TransferBasicData(count);
    CachedBlockReader& cursor = t.GetCursor();
    // The sign is tested first because the cast would turn a negative count into a huge unsigned
    // number. The product is formed in 64 bits, so a large 32-bit count cannot wrap round to a
    // small size.
    if (count < 0 || static_cast<uint64_t>(count) * minElementSize > StreamRemaining(cursor))
    {
        cursor.MarkCorrupted();
        // Zero lets the callers go on without a failure path of their own: they ask for an empty
        // array and their element loops do not run.
        return 0;
    }
    return count;
}

// The version-tolerant reader's counts are bounded by the bytes of the object.
bool ManagedCountFits(VersionTolerantReader& t, int32_t count, uint64_t minElementSize)
{
    // The limit is the object's whole byte range and not what lies after the cursor, so this is a
    // coarser bound than the stream readers have. In an object of 240 bytes, 20 elements of at
    // least 12 bytes pass and 21 do not.
    CachedBlockReader& cursor = t.GetCursor();
    if (count < 0 || static_cast<uint64_t>(count) * minElementSize > cursor.GetRangeEnd() - cursor.GetRangeStart())
    {
        cursor.MarkCorrupted();
        return false;
    }
    return true;
}

// A holder whose array has exactly `count` valid elements: the same array when the count matches,
// else a new one.
void EnsureManagedArray(ManagedArrayHolder& holder, ScriptingClassPtr elementClass, int32_t count)
{
    // Reusing an array of the right length keeps its element objects, which the callbacks for held
    // values then fill in place. A null array is created even for a count of 0, so an empty
    // collection is stored as an empty array and not as null.
    if (holder.array == nullptr || holder.count != count)
        holder.array = CreateScriptingArray(elementClass, ScriptingClassGetArrayElementSize(elementClass), count);
    // A count of -1 marks a failed creation. Loops up to holder.count then do nothing, and
    // ManagedCollectionField leaves the script's field as it was.
    holder.count = holder.array != nullptr ? count : -1;
}

template <class T> T LoadManagedSlot(const char* at)
{
    // The slot is a plain address inside a managed object, so its bytes are copied instead of
    // being read through a cast pointer, which would rest on the type and alignment of what lies
    // there.
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
template <class T> void StoreManagedSlot(char* at, const T& v)
{
    std::memcpy(at, &v, sizeof v);
}

ScriptingObjectPtr ManagedObjectForInstanceID(int32_t id, ScriptingClassPtr klass, uint32_t flags)
{
    // ID 0 is answered here without a lookup, so null references cost nothing and are not subject
    // to the class test below.
    if (id == 0)
        return nullptr;
    ScriptingObjectPtr object = InstanceIDToScriptingObject(id, klass, flags);
    // An object of a class that does not fit the field is not stored.
    if (object != nullptr && klass != nullptr && !ScriptingClassIsSubclassOf(GetScriptingObjectClass(object), klass))
        return nullptr;
    return object;
}

// ---- values held in place ---------------------------------------------------------------------

template <class TF, class N, int kAlign, int kRequest, bool kBool>
void ManagedValueField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    // Plain values hold no references, so the remapper has nothing to do. The other kinds' code
    // must stay in the else branch: a discarded constexpr branch is not instantiated, while code
    // after a bare return would still have to compile for the remapper.
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    else
    {
        TF& t = *static_cast<TF*>(state.transfer);
        // Stands in for the field when there is no instance, as may happen while a type tree is
        // built. The transfer still needs an object of type N to visit, and its zero value is
        // discarded afterwards.
        N temporary{};
        N* value = state.base != nullptr ? reinterpret_cast<N*>(ManagedFieldAddress(state, command.info)) : &temporary;
        t.Transfer(*value, command.info.name, command.info.metaFlags, kRequest);
        // Any stored byte other than 0 becomes 1, so a stored 2 reaches the script as an ordinary
        // true. The byte is handled as uint8_t because a bool holding 2 would not be a valid
        // value. Writers skip this and leave the instance untouched.
        if constexpr (kBool && TF::IsReading())
            *reinterpret_cast<uint8_t*>(value) = *reinterpret_cast<uint8_t*>(value) != 0;
        if constexpr (kAlign != kManagedNoAlign)
            t.Align();
    }
}

// Runs as the element callback of ManagedCollectionField, which has put the collection's array
// into state.collection. Readers leave their result in that holder and the caller stores it into
// the field. The kinds differ in how elements move, but the stream forms agree on a count, the
// elements and then the padding.
template <class TF, class N, int kAlign, bool kBool>
void ManagedValueArray(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    ManagedArrayHolder& holder = *state.collection;
    const ScriptingClassPtr elementClass = command.info.elementClass;
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    else if constexpr (TF::IsBuildingTypeTree())
    {
        TF& t = *static_cast<TF*>(state.transfer);
        int32_t size = 0;
        N element{};
        t.BeginTransfer(command.info.name, "vector", &holder, command.info.metaFlags);
        t.BeginArrayTransfer("Array", "Array", size, 0);
        t.Transfer(element, "data");
        t.EndArrayTransfer();
        // Marks the "Array" node as aligned in addition to the field node below. The streams align
        // only once for both marks, since a second alignment straight after the first adds no
        // bytes.
        if constexpr (kAlign == kManagedAlignInside)
            t.Align();
        t.EndTransfer();
        if constexpr (kAlign != kManagedNoAlign)
            t.Align();
    }
    else if constexpr (TF::IsWriting())
    {
        TF& t = *static_cast<TF*>(state.transfer);
        // A missing array and an empty one are both written as a count of 0, so data read back
        // cannot tell them apart.
        int32_t count = holder.count > 0 && holder.array != nullptr ? holder.count : 0;
        t.TransferBasicData(count);
        N* elements =
            count > 0 ? static_cast<N*>(GetScriptingArrayElementAddress(holder.array, 0, sizeof(N))) : nullptr;
        // Basic element types are written as one block straight from the array. Composite types go
        // through their own transfer one by one, because their stored form may differ from memory,
        // as with the matrix that is stored row by row.
        if constexpr (SerializableBasic<N>)
            t.WriteBytes(elements, sizeof(N) * size_t(count));
        else
            for (int32_t i = 0; i < count; ++i)
                t.Transfer(elements[i], "data");
        if constexpr (kAlign != kManagedNoAlign)
            t.Align();
    }
    else if constexpr (TF::IsVersionTolerant())
    {
        TF& t = *static_cast<TF*>(state.transfer);
        // A result of 0 means the stored data has no such field. Returning before the holder is
        // touched keeps the collection that the script object already has.
        if (t.BeginTransfer(command.info.name, "vector", nullptr, 1) == 0)
            return;
        // Elements are read into native memory first, since the stored elements may have another
        // type and the final length is known only afterwards. The managed array is then sized once
        // and filled with a single copy.
        dynamic_array<N> temporary(kMemTempAlloc);
        t.TransferSTLStyleArray(temporary, 0);
        t.EndTransfer();
        EnsureManagedArray(holder, elementClass, int32_t(temporary.size()));
        if (holder.count > 0)
            std::memcpy(GetScriptingArrayElementAddress(holder.array, 0, sizeof(N)), temporary.data(),
                        sizeof(N) * temporary.size());
        if constexpr (kBool)
            for (int32_t i = 0; i < holder.count; ++i)
            {
                auto* b = static_cast<uint8_t*>(GetScriptingArrayElementAddress(holder.array, i, 1));
                *b = *b != 0;
            }
    }
    else
    {
        TF& t = *static_cast<TF*>(state.transfer);
        // The count is checked against sizeof(N) per element, so the array made on the next line
        // is no longer than the remaining bytes could fill.
        const int32_t count = ReadManagedCount(t, sizeof(N));
        EnsureManagedArray(holder, elementClass, count);
        if (holder.count > 0)
        {
            N* elements = static_cast<N*>(GetScriptingArrayElementAddress(holder.array, 0, sizeof(N)));
            // Block reading works only when the file's byte order is the machine's own. The
            // swapped reader has to take each element by itself, because reversing depends on the
            // element's size.
            if constexpr (SerializableBasic<N> && !std::is_same_v<TF, SwappedBinaryStreamReader>)
                t.GetCursor().ReadLarge(elements, sizeof(N) * size_t(count));
            else
                for (int32_t i = 0; i < count; ++i)
                    t.Transfer(elements[i], "data");
            if constexpr (kBool)
                for (int32_t i = 0; i < count; ++i)
                    reinterpret_cast<uint8_t*>(elements)[i] = reinterpret_cast<uint8_t*>(elements)[i] != 0;
        }
        if constexpr (kAlign != kManagedNoAlign)
            t.Align();
    }
}

// ---- strings ----------------------------------------------------------------------------------

template <class TF> void ManagedStringField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    // Strings cannot be transferred in place, so the text passes through a temporary native
    // string. Writers fill it from the managed string, and readers create a new managed string
    // from it and put that into the slot.
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    else
    {
        TF& t = *static_cast<TF*>(state.transfer);
        char* slot = state.base != nullptr ? ManagedFieldAddress(state, command.info) : nullptr;
        core::string text(kMemTempAlloc);
        if constexpr (TF::IsBuildingTypeTree())
            t.Transfer(text, command.info.name, command.info.metaFlags);
        else if constexpr (TF::IsWriting())
        {
            if (slot != nullptr)
                text = ScriptingStringObjectToCoreString(LoadManagedSlot<ScriptingStringPtr>(slot));
            t.Transfer(text, command.info.name);
        }
        else if constexpr (TF::IsVersionTolerant())
        {
            // The result has three cases: 0 when the field is absent, positive when the stored
            // node can be read as a string, and negative when it has another type. Only 0 returns
            // early, as the other two have opened the node and must close it with EndTransfer.
            const int r = t.BeginTransfer(command.info.name, "string", nullptr, 0);
            if (r == 0)
                return;
            if (r > 0)
                TransferValueContents(text, t);
            t.EndTransfer();
            // A node of another type has no conversion to a string: the field keeps its value.
            if (r > 0 && slot != nullptr)
                StoreManagedSlot(slot, CreateScriptingStringWithLength(text.data(), text.size()));
        }
        else
        {
            t.Transfer(text, command.info.name);
            // The length is passed along with the data, so a text with a zero character inside is
            // not cut short there.
            if (slot != nullptr)
                StoreManagedSlot(slot, CreateScriptingStringWithLength(text.data(), text.size()));
        }
    }
}

// Works in two steps around a native array of strings: writers copy the managed strings out and
// transfer them as a whole, while readers fill the native array completely before the managed
// array is sized and its strings are created.
template <class TF> void ManagedStringArray(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    ManagedArrayHolder& holder = *state.collection;
    const ScriptingClassPtr elementClass = command.info.elementClass;
    if constexpr (TF::IsRemapPPtrTransfer())
        return;
    else
    {
        TF& t = *static_cast<TF*>(state.transfer);
        dynamic_array<core::string> texts(kMemTempAlloc);
        if constexpr (TF::IsBuildingTypeTree())
            t.Transfer(texts, command.info.name, command.info.metaFlags);
        else if constexpr (TF::IsWriting())
        {
            const int32_t count = holder.array != nullptr && holder.count > 0 ? holder.count : 0;
            texts.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i)
                texts[i] = ScriptingStringObjectToCoreString(
                    static_cast<ScriptingStringPtr>(GetScriptingArrayElementRef(holder.array, i)));
            t.Transfer(texts, command.info.name);
        }
        else
        {
            if constexpr (TF::IsVersionTolerant())
            {
                if (t.BeginTransfer(command.info.name, "vector", nullptr, 1) == 0)
                    return;
                t.TransferSTLStyleArray(texts, 0);
                t.EndTransfer();
            }
            else
            {
                // At least 4 bytes are demanded for each string, so 40 remaining bytes allow no
                // more than 10 strings, empty ones included.
                const int32_t count = ReadManagedCount(t, 4);
                texts.resize(size_t(count));
                for (core::string& text : texts)
                {
                    t.Transfer(text, "data");
                    // A string that runs past the end stops the loop. The strings not yet read
                    // stay empty, but texts keeps its size, so the managed array still gets the
                    // stored count.
                    if (t.GetCursor().IsOutOfBounds())
                        break;
                }
            }
            EnsureManagedArray(holder, elementClass, int32_t(texts.size()));
            for (int32_t i = 0; i < holder.count; ++i)
                SetScriptingArrayElementRef(holder.array, i,
                                            CreateScriptingStringWithLength(texts[i].data(), texts[i].size()));
        }
    }
}

// ---- engine-object references ---------------------------------------------------------------------

core::string ManagedReferenceTypeName(ScriptingClassPtr klass)
{
    // Puts the field's class into the type name, so a class called Foo gives "PPtr<$Foo>". Only
    // the type tree carries this name; the reading and writing kinds use the plain "PPtr<$>".
    core::string name("PPtr<$", kMemTempAlloc);
    name += ScriptingClassGetName(klass);
    name += ">";
    return name;
}

// The script field holds a managed object, while the data holds a reference made from an instance
// ID. Writing and remapping go from object to ID, and reading and remapping go from ID to object,
// so the remapper passes through both conversions.
template <class TF> void ManagedReferenceField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    char* slot = state.base != nullptr ? ManagedFieldAddress(state, command.info) : nullptr;
    const ScriptingClassPtr klass = command.info.elementClass;
    ManagedReferenceLayout reference;
    if constexpr (TF::IsBuildingTypeTree())
    {
        t.BeginTransfer(command.info.name, ManagedReferenceTypeName(klass).c_str(), &reference, command.info.metaFlags);
        t.TransferPPtrContents(reference);
        t.EndTransfer();
    }
    else
    {
        // From here on the field's present object is either read or replaced, so without an
        // instance there is nothing to work on. The type tree above needs only the class.
        if (slot == nullptr)
            return;
        if constexpr (TF::IsWriting() || TF::IsRemapPPtrTransfer())
            reference.id = GetInstanceIDFromScriptingObject(LoadManagedSlot<ScriptingObjectPtr>(slot));
        if constexpr (TF::IsRemapPPtrTransfer())
        {
            // The new ID is resolved against the field's class again, so an ID that remaps to 0 or
            // to an object of an unfitting class leaves null in the field.
            reference.id = t.RemapInstanceID(reference.id, command.info.metaFlags);
            StoreManagedSlot(slot, ManagedObjectForInstanceID(reference.id, klass, t.GetFlags()));
        }
        else if constexpr (TF::IsWriting())
            t.Transfer(reference, command.info.name);
        else if constexpr (TF::IsVersionTolerant())
        {
            // The request value 1 matches the node by name whatever its stored type, so "PPtr<$>"
            // also finds a node stored as "PPtr<$Foo>".
            const int r = t.BeginTransfer(command.info.name, "PPtr<$>", nullptr, 1);
            if (r == 0)
                return;
            t.TransferPPtrContents(reference);
            t.EndTransfer();
            StoreManagedSlot(slot, ManagedObjectForInstanceID(reference.id, klass, t.GetFlags()));
        }
        else
        {
            t.Transfer(reference, command.info.name);
            StoreManagedSlot(slot, ManagedObjectForInstanceID(reference.id, klass, t.GetFlags()));
        }
    }
}

// Array form of ManagedReferenceField. All IDs are gathered in a native array before any object is
// looked up, so the stream is consumed in one pass and the managed array changes only when every
// reference is known.
template <class TF> void ManagedReferenceArray(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    ManagedArrayHolder& holder = *state.collection;
    const ScriptingClassPtr klass = command.info.elementClass;
    dynamic_array<ManagedReferenceLayout> references(kMemTempAlloc);
    if constexpr (TF::IsBuildingTypeTree())
    {
        int32_t size = 0;
        ManagedReferenceLayout element;
        t.BeginTransfer(command.info.name, "vector", &holder, command.info.metaFlags);
        t.BeginArrayTransfer("Array", "Array", size, 0);
        t.BeginTransfer("data", ManagedReferenceTypeName(klass).c_str(), &element, 0);
        t.TransferPPtrContents(element);
        t.EndTransfer();
        t.EndArrayTransfer();
        t.EndTransfer();
    }
    else
    {
        if constexpr (TF::IsWriting() || TF::IsRemapPPtrTransfer())
        {
            const int32_t count = holder.array != nullptr && holder.count > 0 ? holder.count : 0;
            references.resize(size_t(count));
            for (int32_t i = 0; i < count; ++i)
                references[i].id = GetInstanceIDFromScriptingObject(GetScriptingArrayElementRef(holder.array, i));
        }
        if constexpr (TF::IsWriting())
        {
            t.Transfer(references, command.info.name);
            return;
        }
        else
        {
            if constexpr (TF::IsRemapPPtrTransfer())
            {
                // The field's flags are pushed once around the whole array and each element passes
                // 0. The single field hands its flags straight to RemapInstanceID instead. The
                // push and the pop test the same condition and must stay paired.
                if (command.info.metaFlags)
                    t.PushMetaFlags(command.info.metaFlags);
                for (ManagedReferenceLayout& reference : references)
                    reference.id = t.RemapInstanceID(reference.id, 0);
                if (command.info.metaFlags)
                    t.PopMetaFlags();
            }
            else if constexpr (TF::IsVersionTolerant())
            {
                if (t.BeginTransfer(command.info.name, "vector", nullptr, 1) == 0)
                    return;
                int32_t size = 0;
                if (t.BeginArrayTransfer("Array", "Array", size))
                {
                    // A refused count skips only the elements: the two nodes opened above are
                    // still closed, references stays empty and the field receives an empty array.
                    if (ManagedCountFits(t, size, 12))
                    {
                        references.resize(size_t(size));
                        for (ManagedReferenceLayout& reference : references)
                        {
                            // An element that cannot be found keeps the ID 0 it was created with
                            // and becomes null, so the elements after it keep their index.
                            if (t.BeginTransfer("data", "PPtr<$>", nullptr, 1) == 0)
                                continue;
                            t.TransferPPtrContents(reference);
                            t.EndTransfer();
                        }
                    }
                    t.EndArrayTransfer();
                }
                t.EndTransfer();
            }
            else
            {
                // A stored reference takes at least 12 bytes, so 120 remaining bytes allow 10
                // references.
                const int32_t count = ReadManagedCount(t, 12);
                references.resize(size_t(count));
                for (ManagedReferenceLayout& reference : references)
                    t.TransferPPtrContents(reference);
            }
            // Shared by the remapper and all readers. A remap keeps the number of elements, so the
            // existing array is reused and its elements are replaced in place.
            EnsureManagedArray(holder, klass, int32_t(references.size()));
            for (int32_t i = 0; i < holder.count; ++i)
                SetScriptingArrayElementRef(holder.array, i,
                                            ManagedObjectForInstanceID(references[i].id, klass, t.GetFlags()));
        }
    }
}

// ---- values held by reference (AnimationCurve, Gradient, RectOffset) ----------------------------------

// The native value of a held-value object (its first field points to it); null for an object
// made without its constructor.
template <class Native> Native* HeldNative(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // The managed object keeps the native pointer in its first field, 16 bytes from its start. The
    // result is borrowed: the object still owns the value, and callers copy through the pointer
    // without freeing it.
    Native* native;
    std::memcpy(&native, reinterpret_cast<const char*>(object) + 16, sizeof native);
    return native;
}

// The object in a slot, created, constructed and stored when the slot holds none.
ScriptingObjectPtr HeldObjectForWrite(char* slot, ScriptingClassPtr klass)
{
    // Reusing the object already in the slot matters to scripts that hold another reference to it,
    // as they see the new value as well. The result is null when creation fails, which
    // CopyNativeIn accepts.
    ScriptingObjectPtr object = LoadManagedSlot<ScriptingObjectPtr>(slot);
    if (object == nullptr)
    {
        object = CreateManagedObjectConstructed(klass);
        if (object != nullptr)
            StoreManagedSlot(slot, object);
    }
    return object;
}

template <class Native> void CopyNativeOut(ScriptingObjectPtr object, ScriptingClassPtr klass, Native& out)
{
    // A null field is read through a new instance that is not kept.
    if (object == nullptr)
        object = CreateManagedObjectConstructed(klass);
    // Without a native value, out keeps what it had on entry, which is the default the caller
    // constructed.
    if (auto* native = HeldNative<Native>(object))
        out = *native;
}

template <class Native> void CopyNativeIn(ScriptingObjectPtr object, const Native& value)
{
    if (auto* native = HeldNative<Native>(object))
        *native = value;
}

// Moves one held value through a native copy: out of the managed object, through the transfer, and
// back in for readers. The managed object itself is kept and only the native value behind its
// first field is overwritten.
template <class TF, class Native>
void ManagedHeldField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    const ScriptingClassPtr klass = command.info.elementClass;
    char* slot = state.base != nullptr ? ManagedFieldAddress(state, command.info) : nullptr;
    Native value;
    if constexpr (TF::IsBuildingTypeTree())
        t.Transfer(value, command.info.name, command.info.metaFlags);
    else if constexpr (TF::IsWriting())
    {
        // A null field is written as the value of a freshly constructed object, so the stream
        // always has a full record where the reader expects one. The script's field stays null.
        CopyNativeOut<Native>(slot != nullptr ? LoadManagedSlot<ScriptingObjectPtr>(slot) : nullptr, klass, value);
        t.Transfer(value, command.info.name);
    }
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        // No references inside: the copy out and back only gives a null field its default object.
        if (slot == nullptr)
            return;
        CopyNativeOut<Native>(LoadManagedSlot<ScriptingObjectPtr>(slot), klass, value);
        if (command.info.metaFlags)
        {
            t.PushMetaFlags(command.info.metaFlags);
            t.PopMetaFlags();
        }
        CopyNativeIn<Native>(HeldObjectForWrite(slot, klass), value);
    }
    else
    {
        if constexpr (TF::IsVersionTolerant())
        {
            // Leaving before HeldObjectForWrite means that a field absent from the data neither
            // gets a new object nor loses its present value.
            if (t.BeginTransfer(command.info.name, ExternalTransfer<Native>::GetTypeString(), nullptr, 1) == 0)
                return;
            TransferValueContents(value, t);
            t.EndTransfer();
        }
        else
            t.Transfer(value, command.info.name);
        if (slot != nullptr)
            CopyNativeIn<Native>(HeldObjectForWrite(slot, klass), value);
    }
}

// What an array of held natives does with its elements. Plain records (curves, gradients,
// offsets) are copied and hold no references; styles (below) convert through the GUI module,
// remap their references and finish each read.
template <class Native> struct HeldRecords
{
    using Value = Native;
    static void Out(ScriptingObjectPtr element, Native& value)
    {
        // Unlike CopyNativeOut, this makes no object for a null element. The value then stays as
        // the array's resize left it.
        if (auto* native = HeldNative<Native>(element))
            value = *native;
    }
    static void In(ScriptingObjectPtr element, const Native& value) { CopyNativeIn<Native>(element, value); }
    // Empty, but needed: ManagedHeldArray calls the same four functions on whichever Elements type
    // it is given, so both record types must provide them all.
    template <class TF> static void Remap(TF&, dynamic_array<Native>&, uint32_t) {}
    static void AfterRead(ScriptingObjectPtr) {}
};

// One body serves curves, gradients, offsets and styles; Elements supplies what differs. Writers
// and the remapper first copy every element out, and readers and the remapper finally copy every
// value in. kMinStoredSize only bounds the count in stream reads.
template <class TF, class Elements, uint64_t kMinStoredSize>
void ManagedHeldArray(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    using Value = typename Elements::Value;
    TF& t = *static_cast<TF*>(state.transfer);
    ManagedArrayHolder& holder = *state.collection;
    const ScriptingClassPtr klass = command.info.elementClass;
    dynamic_array<Value> values(kMemTempAlloc);
    if constexpr (TF::IsBuildingTypeTree())
        t.Transfer(values, command.info.name, command.info.metaFlags);
    else
    {
        const int32_t have = holder.array != nullptr && holder.count > 0 ? holder.count : 0;
        if constexpr (TF::IsWriting() || TF::IsRemapPPtrTransfer())
        {
            values.resize(size_t(have));
            for (int32_t i = 0; i < have; ++i)
                Elements::Out(GetScriptingArrayElementRef(holder.array, i), values[size_t(i)]);
        }
        if constexpr (TF::IsWriting())
        {
            t.Transfer(values, command.info.name);
            return;
        }
        else
        {
            if constexpr (TF::IsRemapPPtrTransfer())
                Elements::Remap(t, values, command.info.metaFlags);
            else if constexpr (TF::IsVersionTolerant())
            {
                if (t.BeginTransfer(command.info.name, "vector", nullptr, 1) == 0)
                    return;
                t.TransferSTLStyleArray(values, 0);
                t.EndTransfer();
            }
            else
            {
                // For an element type with a minimum of 168 bytes, 1000 remaining bytes allow 5
                // elements, and a stored count of 6 (1008 bytes) is refused.
                const int32_t count = ReadManagedCount(t, kMinStoredSize);
                values.resize(size_t(count));
                for (Value& value : values)
                {
                    t.Transfer(value, "data");
                    // Once the data has run out, the remaining values keep their defaults. They
                    // are still copied into the elements below, so the array is complete.
                    if (t.GetCursor().IsOutOfBounds())
                        break;
                }
            }
            // A remap gives a null element its default object.
            EnsureManagedArray(holder, klass, int32_t(values.size()));
            for (int32_t i = 0; i < holder.count; ++i)
            {
                // Existing element objects are filled in place, and only null ones are replaced by
                // new objects. A newly made array holds nothing but nulls, so there every element
                // is constructed.
                ScriptingObjectPtr element = GetScriptingArrayElementRef(holder.array, i);
                if (element == nullptr)
                {
                    element = CreateManagedObjectConstructed(klass);
                    // A failed construction leaves this element null and goes on with the next.
                    // The later AfterRead pass therefore has to accept null elements, as
                    // AfterStyleRead does.
                    if (element == nullptr)
                        continue;
                    SetScriptingArrayElementRef(holder.array, i, element);
                }
                Elements::In(element, values[size_t(i)]);
            }
            // After the whole array: every element in index order.
            if constexpr (!TF::IsRemapPPtrTransfer())
                for (int32_t i = 0; i < holder.count; ++i)
                    Elements::AfterRead(GetScriptingArrayElementRef(holder.array, i));
        }
    }
}

// ---- GUI styles (row 28, present with the GUI module) --------------------------------------------------

// A style's stored form, from its native record (a default one for an object without a record).
void StyleOut(ScriptingObjectPtr object, GUIStyleData& out)
{
    // The style's native record is opaque here and only the GUI module can convert it. Without the
    // module, the object or its record, out keeps its defaults.
    IIMGUI* gui = GetIMGUIModule();
    if (const void* native = HeldNative<void>(object); gui != nullptr && native != nullptr)
        gui->StyleToData(native, out);
}

void StyleIn(ScriptingObjectPtr object, const GUIStyleData& data)
{
    IIMGUI* gui = GetIMGUIModule();
    if (void* native = HeldNative<void>(object); gui != nullptr && native != nullptr)
        gui->DataToStyle(data, native);
}

// "InternalOnAfterDeserialize" of the style class (or a base); an exception is logged.
void AfterStyleRead(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    // The method is looked up on the object itself and may be absent, in which case there is
    // nothing to call. Taking the exception through the out parameter keeps a throwing style from
    // stopping the transfer of the styles and fields after it.
    ScriptingInvocation call(object, "InternalOnAfterDeserialize");
    if (call.method.IsNull())
        return;
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
}

// The nine references in their order: the eight backgrounds, then the font.
template <class TF> void RemapStyleReferences(TF& t, GUIStyleData& d, uint32_t metaFlags)
{
    // The flags are pushed once for all nine references. StyleRecords passes 0 because it has
    // already pushed them round the whole array, and pushing them here again would nest them.
    if (metaFlags)
        t.PushMetaFlags(metaFlags);
    for (GUIStyleData::State& state : d.states)
        state.background = t.RemapInstanceID(state.background, 0);
    d.font = t.RemapInstanceID(d.font, 0);
    if (metaFlags)
        t.PopMetaFlags();
}

// Same course as ManagedHeldField with two additions: the references inside the style are
// remapped, and a read ends with the style's own callback.
template <class TF> void ManagedStyleField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    const ScriptingClassPtr klass = command.info.elementClass;
    char* slot = state.base != nullptr ? ManagedFieldAddress(state, command.info) : nullptr;
    GUIStyleData value;
    if constexpr (TF::IsBuildingTypeTree())
        t.Transfer(value, command.info.name, command.info.metaFlags);
    else if constexpr (TF::IsWriting())
    {
        ScriptingObjectPtr object = slot != nullptr ? LoadManagedSlot<ScriptingObjectPtr>(slot) : nullptr;
        // For a null field a style is constructed only to supply default values and is then
        // dropped, so writing does not change the script object.
        StyleOut(object != nullptr ? object : CreateManagedObjectConstructed(klass), value);
        t.Transfer(value, command.info.name);
    }
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        if (slot == nullptr)
            return;
        ScriptingObjectPtr object = LoadManagedSlot<ScriptingObjectPtr>(slot);
        StyleOut(object != nullptr ? object : CreateManagedObjectConstructed(klass), value);
        RemapStyleReferences(t, value, command.info.metaFlags);
        StyleIn(HeldObjectForWrite(slot, klass), value);
    }
    else
    {
        if constexpr (TF::IsVersionTolerant())
        {
            if (t.BeginTransfer(command.info.name, "GUIStyle", nullptr, 1) == 0)
                return;
            TransferValueContents(value, t);
            t.EndTransfer();
        }
        else
            t.Transfer(value, command.info.name);
        if (slot == nullptr)
            return;
        // The order matters: the object must exist before it can be filled, and the callback has
        // to run last, so that it sees the values just read. A null object passes through both
        // calls without effect.
        ScriptingObjectPtr object = HeldObjectForWrite(slot, klass);
        StyleIn(object, value);
        AfterStyleRead(object);
    }
}

// The smallest stored style: an empty name and every other member.
constexpr uint64_t kMinStoredGUIStyleSize = 348;

struct StyleRecords
{
    using Value = GUIStyleData;
    static void Out(ScriptingObjectPtr element, GUIStyleData& value) { StyleOut(element, value); }
    static void In(ScriptingObjectPtr element, const GUIStyleData& value) { StyleIn(element, value); }
    template <class TF> static void Remap(TF& t, dynamic_array<GUIStyleData>& values, uint32_t metaFlags)
    {
        if (metaFlags)
            t.PushMetaFlags(metaFlags);
        for (GUIStyleData& value : values)
            RemapStyleReferences(t, value, 0);
        if (metaFlags)
            t.PopMetaFlags();
    }
    static void AfterRead(ScriptingObjectPtr element) { AfterStyleRead(element); }
};

// ---- nested objects -------------------------------------------------------------------------------

const char* ManagedElementTypeName(const ManagedTransferCommand& command)
{
    return command.elementClassName != nullptr ? command.elementClassName : "Generic Data";
}

// The commands of the nested class follow this one in the flat list, and subCommandCount tells how
// many there are. They run against a state of their own whose base is the nested object, which is
// how one list describes any depth of nesting.
template <class TF> void ManagedNestedField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    const ManagedTransferCommand* begin = state.current;
    const ManagedTransferCommand* end = begin + command.subCommandCount;
    // The caller's position moves past the nested commands before anything can return. If it did
    // not, an absent field would leave them to be run next against the outer object.
    state.current = end;
    // Declared outside the nested state because PrepareManagedNestedObject may place data in it.
    // It has to live until the nested commands have finished.
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    ManagedTransferState nested = PrepareManagedNestedObject(command.info, state, scratch);
    nested.transfer = state.transfer;
    if constexpr (TF::IsBuildingTypeTree())
    {
        t.BeginTransfer(command.info.name, command.info.className, &command, command.info.metaFlags);
        RunManagedCommands(begin, end, nested);
        t.EndTransfer();
    }
    else if constexpr (TF::IsVersionTolerant())
    {
        if (t.BeginTransfer(command.info.name, command.info.className, nullptr, 1) == 0)
            return;
        RunManagedCommands(begin, end, nested);
        t.EndTransfer();
    }
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        // Unlike a single reference, a nested object has many fields under it, so its flags are
        // pushed for the whole run and removed afterwards.
        if (command.info.metaFlags)
            t.PushMetaFlags(command.info.metaFlags);
        RunManagedCommands(begin, end, nested);
        if (command.info.metaFlags)
            t.PopMetaFlags();
    }
    else
        RunManagedCommands(begin, end, nested);
}

// Runs the same range of sub-commands once per element, each time with a state for that element.
// If the nested class has 3 commands and the array 4 elements, those 3 commands run 4 times and
// the outer list then continues after them.
template <class TF> void ManagedNestedArray(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    TF& t = *static_cast<TF*>(state.transfer);
    ManagedArrayHolder& holder = *state.collection;
    const ScriptingClassPtr klass = command.info.elementClass;
    const ManagedTransferCommand* begin = state.current;
    const ManagedTransferCommand* end = begin + command.subCommandCount;
    // Set once, ahead of every early return. An empty array runs no sub-command at all, yet the
    // outer list must still skip them.
    state.current = end;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // Each call prepares the element anew but shares one scratch buffer, so the state of one
    // element must not be used after the next has been prepared.
    auto runElement = [&](int32_t index)
    {
        ManagedTransferState element = PrepareManagedArrayElement(holder.array, index, klass, state, scratch);
        RunManagedCommands(begin, end, element);
    };
    if constexpr (TF::IsBuildingTypeTree())
    {
        int32_t size = 0;
        t.BeginTransfer(command.info.name, ManagedElementTypeName(command), &holder, command.info.metaFlags);
        t.BeginArrayTransfer("Array", "Array", size, 0);
        t.BeginTransfer("data", ManagedElementTypeName(command), &size, 0);
        ManagedTransferState element;
        element.transfer = state.transfer;
        // The tree describes the element type just once, without looking at the real array. A
        // value type gets an instance to work on, while a class leaves base null, which the field
        // callbacks take as having no instance.
        if (ScriptingClassIsValueType(klass))
            element.base = CreateScriptingObject(klass);
        element.klass = klass;
        RunManagedCommands(begin, end, element);
        t.EndTransfer();
        t.EndArrayTransfer();
        t.EndTransfer();
    }
    else if constexpr (TF::IsWriting())
    {
        int32_t count = holder.array != nullptr && holder.count > 0 ? holder.count : 0;
        t.TransferBasicData(count);
        for (int32_t i = 0; i < count; ++i)
            runElement(i);
    }
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        if (command.info.metaFlags)
            t.PushMetaFlags(command.info.metaFlags);
        for (int32_t i = 0; holder.array != nullptr && i < holder.count; ++i)
            runElement(i);
        if (command.info.metaFlags)
            t.PopMetaFlags();
    }
    else if constexpr (TF::IsVersionTolerant())
    {
        if (t.BeginTransfer(command.info.name, ManagedElementTypeName(command), nullptr, 1) == 0)
            return;
        int32_t size = 0;
        if (t.BeginArrayTransfer("Array", "Array", size))
        {
            // The smallest element is taken as 1 byte, since the nested fields' sizes are not
            // known here. The test therefore only rules out negative counts and counts larger than
            // the number of bytes in the object.
            if (!ManagedCountFits(t, size, 1))
                size = 0;
            // The array is sized before its elements are read because, unlike in the other array
            // callbacks, the nested commands write straight into the elements.
            EnsureManagedArray(holder, klass, size);
            for (int32_t i = 0; i < holder.count; ++i)
            {
                ManagedTransferState element = PrepareManagedArrayElement(holder.array, i, klass, state, scratch);
                // An element that is not found is passed over without closing a node, as none was
                // opened.
                if (t.BeginTransfer("data", ManagedElementTypeName(command), nullptr, 1) == 0)
                    continue;
                RunManagedCommands(begin, end, element);
                t.EndTransfer();
                // Checked after the element's node has been closed, so that leaving the loop keeps
                // the begin and end calls paired for the two outer nodes.
                if (t.GetCursor().IsOutOfBounds())
                    break;
            }
            t.EndArrayTransfer();
        }
        t.EndTransfer();
    }
    else
    {
        const int32_t count = ReadManagedCount(t, 1);
        EnsureManagedArray(holder, klass, count);
        for (int32_t i = 0; i < holder.count; ++i)
        {
            runElement(i);
            // A count that passed the 1-byte test can still be far too large for the real
            // elements. Stopping at the end of the data avoids running the commands for thousands
            // of elements that have nothing to read.
            if (t.GetCursor().IsOutOfBounds())
                break;
        }
    }
}

// ---- collections and hooks ---------------------------------------------------------------------------

template <class TF> void ManagedCollectionField(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    // Lets the array callbacks work on one form whatever collection the field declares: the
    // adapter hands out an array holder, the element callback reads or replaces it, and the
    // adapter stores the result back where the kind calls for it.
    ManagedCollectionAdapter adapter(command.info, state);
    ManagedArrayHolder holder;
    if (state.base != nullptr)
        holder = adapter.Get();
    // A null collection is treated as an empty one for these two kinds, so a remap that writes
    // back replaces the null with an empty collection. The readers need no such step, since they
    // create their array themselves.
    if constexpr (TF::IsWriting() || TF::IsRemapPPtrTransfer())
        if (holder.array == nullptr && adapter.ElementClass() != nullptr)
        {
            holder.array = CreateScriptingArray(adapter.ElementClass(),
                                                ScriptingClassGetArrayElementSize(adapter.ElementClass()), 0);
            holder.count = 0;
        }
    // A copy carries the holder, so the outer state's own collection pointer is not disturbed when
    // collections lie inside nested objects that are themselves elements.
    ManagedTransferState inner = state;
    inner.collection = &holder;
    command.elementCallback(command, inner);
    // The element callback may have moved past its sub-commands in the copy. Without carrying that
    // position back, the caller would run the element's commands as if they were fields of the
    // outer object.
    state.current = inner.current;
    // Without an instance there is no field to store into, and a count of -1 means that no array
    // could be made; in that case the field keeps its old collection.
    if (state.base == nullptr || holder.count == -1)
        return;
    if constexpr (TF::IsReading())
        adapter.StoreBack(holder);
    else if constexpr (TF::IsRemapPPtrTransfer())
    {
        // The remapper may also run only to visit references. The collection is then left alone,
        // and the field is replaced only when the remapper says that changes are to be kept.
        if (static_cast<TF*>(state.transfer)->IsWriteBack())
            adapter.StoreBack(holder);
    }
}

// Runs a script's serialization callback at its place in the command list. Building a type tree
// only describes the fields, so no script code is run for it.
template <class TF> void ManagedHook(const ManagedTransferCommand& command, ManagedTransferState& state)
{
    if constexpr (TF::IsBuildingTypeTree())
        return;
    else
    {
        TF& t = *static_cast<TF*>(state.transfer);
        // Stops the callbacks of readers and writers alike. For the remapper it holds back only
        // the one before serialization, while the one after deserialization depends on whether the
        // remapper writes back.
        const bool skip = (t.GetFlags() & kSkipSerializationCallbacks) != 0;
        bool run = false;
        if constexpr (TF::IsReading())
            run = command.afterDeserialize && !skip;
        else if constexpr (TF::IsWriting())
            run = command.beforeSerialize && !skip;
        else
            run = (command.afterDeserialize && t.IsWriteBack()) || (command.beforeSerialize && !skip);
        if (run)
            InvokeManagedHook(command, state);
    }
}

// ---- tables ---------------------------------------------------------------------------------------------

template <class TF> void FillManagedTable(ManagedTransferCommandTable& table, const CoreScriptingClasses& core)
{
    // Counts the rows as they are added, so a row's index is simply its place in the calls below.
    int n = 0;
    auto add =
        [&](ScriptingClassPtr klass, ManagedCommandCallback single, ManagedCommandCallback array, uint32_t metaFlags)
    {
        ManagedTransferEntry& e = table.entries[n++];
        e.klass = klass;
        // A class that is not present still takes up its row, but without callbacks, so the rows
        // after it keep their index.
        e.transfer = klass != nullptr ? single : nullptr;
        e.transferArray = klass != nullptr ? array : nullptr;
        e.metaFlags = metaFlags;
        e.holdsReferences = 0;
    };
    // Used for the composite types' single fields. A number passes 0 instead, and its stored type
    // then has to fit as well as its name.
    constexpr int kTol = 1;
    // Numbers: strict lookups; composites: matched by name whatever their stored type.
#define MANAGED_VALUE(klass, N, align, request, isBool, flags)                                                         \
    add(klass, &ManagedValueField<TF, N, align, request, isBool>, &ManagedValueArray<TF, N, align, isBool>, flags)
    MANAGED_VALUE(&qv::g_Int32Type, int32_t, kManagedNoAlign, 0, false, 0);
    MANAGED_VALUE(&qv::g_BooleanType, uint8_t, kManagedAlignInside, 0, true, 0x100);
    MANAGED_VALUE(&qv::g_SingleType, float, kManagedNoAlign, 0, false, 0);
    add(&System::String::s_Type, &ManagedStringField<TF>, &ManagedStringArray<TF>, 0);
    // These composite types are transferred directly in the instance's memory, so each native type
    // named here must match the managed struct member for member and in size.
    MANAGED_VALUE(core.vector3, Vector3f, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.vector2, Vector2f, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.quaternion, Quaternionf, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.color, ManagedColorLayout, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.bounds, AABB, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(&qv::g_ByteType, uint8_t, kManagedAlignInside, 0, false, 0);
    MANAGED_VALUE(&qv::g_Int16Type, int16_t, kManagedAlignAfter, 0, false, 0);
    MANAGED_VALUE(&qv::g_Int64Type, int64_t, kManagedNoAlign, 0, false, 0);
    MANAGED_VALUE(&qv::g_CharType, uint16_t, kManagedAlignAfter, 0, false, 0x2000000);
    MANAGED_VALUE(core.vector4, Vector4f, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.rect, Rectf, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.matrix4x4, ManagedMatrixLayout, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.color32, ManagedColor32Layout, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.layerMask, ManagedLayerMaskLayout, kManagedNoAlign, kTol, false, 0);
    MANAGED_VALUE(core.propertyName, ManagedPropertyNameLayout, kManagedNoAlign, kTol, false, 0);
    // Held by reference: the managed object's first field points to the native value.
    add(core.animationCurve, &ManagedHeldField<TF, AnimationCurveTpl<float>>,
        &ManagedHeldArray<TF, HeldRecords<AnimationCurveTpl<float>>, 16>, 0);
    add(core.gradient, &ManagedHeldField<TF, Gradient>, &ManagedHeldArray<TF, HeldRecords<Gradient>, 168>, 0);
    add(core.rectOffset, &ManagedHeldField<TF, RectOffsetValue>,
        &ManagedHeldArray<TF, HeldRecords<RectOffsetValue>, 16>, 0);
    MANAGED_VALUE(&qv::g_SByteType, int8_t, kManagedAlignAfter, 0, false, 0);
    MANAGED_VALUE(&qv::g_UInt16Type, uint16_t, kManagedAlignAfter, 0, false, 0);
    MANAGED_VALUE(&qv::g_UInt32Type, uint32_t, kManagedNoAlign, 0, false, 0);
    MANAGED_VALUE(&qv::g_UInt64Type, uint64_t, kManagedNoAlign, 0, false, 0);
    MANAGED_VALUE(&qv::g_DoubleType, double, kManagedNoAlign, 0, false, 0);
#undef MANAGED_VALUE
    // Row 28: the GUI module's style class, only with the module.
    IIMGUI* gui = GetIMGUIModule();
    // The size bound of 348 is 4 for the empty name's length, 8 * 28 for the states, 4 * 16 for
    // the offsets, 12 for the font, 12 for size, style and alignment, 4 for two padded flags, 8
    // for clipping and image position, 16 for content offset, width and height, and 4 for the last
    // two padded flags.
    add(gui != nullptr ? static_cast<ScriptingClassPtr>(gui->GetGUIStyleClass()) : nullptr, &ManagedStyleField<TF>,
        &ManagedHeldArray<TF, StyleRecords, kMinStoredGUIStyleSize>, 0);
    // n - 1 is the style row only because it was added last. A row added between the two
    // statements would take the mark in its place.
    table.entries[n - 1].holdsReferences = 1;
    table.entryCount = n;
    table.callbackHook = &ManagedHook<TF>;
    table.collectionCallback = &ManagedCollectionField<TF>;
    table.nestedClass = &ManagedNestedField<TF>;
    table.nestedClassArray = &ManagedNestedArray<TF>;
    // Engine-object references have an entry of their own outside the rows, so entryCount does not
    // include it and a search through the rows does not find it.
    table.objectReference.klass = core.engineObject;
    table.objectReference.transfer = &ManagedReferenceField<TF>;
    table.objectReference.transferArray = &ManagedReferenceArray<TF>;
    table.objectReference.metaFlags = 0;
    table.objectReference.holdsReferences = 1;
}

// TF fixes the type to which the callbacks cast state.transfer, so a table may only go into the
// slot whose TransferManagedObject overload passes that same type. A mismatch would compile and
// then treat one transfer object as another.
template <class TF> void InstallManagedTable(int slot, const CoreScriptingClasses& core)
{
    auto* table = TARVO_NEW(ManagedTransferCommandTable, kMemSerialization)();
    FillManagedTable<TF>(*table, core);
    // On a repeated build the earlier table is freed here, with the memory label it was allocated
    // with, so building again replaces the tables and does not add to them. The cast is needed
    // because the lookup returns a pointer to const.
    if (const ManagedTransferCommandTable* old = GetManagedTransferCommandTable(slot))
        TARVO_DELETE(const_cast<ManagedTransferCommandTable*>(old), kMemSerialization);
    SetManagedTransferCommandTable(slot, table);
}
} // namespace

void BuildManagedTransferCommandTables()
{
    // The rows copy the class pointers out of this structure, so it must be filled before the
    // build. A class still null at this point stays without callbacks until the tables are built
    // again.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    InstallManagedTable<BinaryStreamReader>(kManagedSlotStreamReader, core);
    InstallManagedTable<SwappedBinaryStreamReader>(kManagedSlotSwappedReader, core);
    InstallManagedTable<BinaryStreamWriter>(kManagedSlotWriter, core);
    InstallManagedTable<VersionTolerantReader>(kManagedSlotVersionTolerant, core);
    InstallManagedTable<TypeTreeBuilder>(kManagedSlotTypeTree, core);
    InstallManagedTable<PPtrRemapper>(kManagedSlotRemapper, core);
    InstallManagedCommandListRelease();
}

void ReleaseManagedTransferCommandTables()
{
    for (int slot = 0; slot < kManagedSlotCount; ++slot)
        if (const ManagedTransferCommandTable* table = GetManagedTransferCommandTable(slot))
        {
            // The slot is cleared before the table is deleted, so a lookup does not return a freed
            // table. Empty slots are passed over, which makes a second release harmless.
            SetManagedTransferCommandTable(slot, nullptr);
            TARVO_DELETE(const_cast<ManagedTransferCommandTable*>(table), kMemSerialization);
        }
}

// The six overloads differ only in the slot they name. The transfer goes on as an untyped pointer,
// so this pairing of parameter type and slot is what makes the cast inside the callbacks valid.
void TransferManagedObject(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotStreamReader, 0}, instance, klass, cache);
}
void TransferManagedObject(SwappedBinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotSwappedReader, 0}, instance, klass, cache);
}
void TransferManagedObject(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotWriter, 0}, instance, klass, cache);
}
void TransferManagedObject(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotTypeTree, 0}, instance, klass, cache);
}
void TransferManagedObject(PPtrRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotRemapper, 1}, instance, klass, cache);
}
void TransferManagedObject(VersionTolerantReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                           GameScriptCache* cache)
{
    RunManagedTransfer(&transfer, {kManagedSlotVersionTolerant, 0}, instance, klass, cache);
}
