#include "Runtime/Serialization/CommonStrings.h"

#include <cstring>
#include <string_view>

namespace
{
#define COMMON_NAMES(X)                                                                               \
    X("AABB") X("AnimationClip") X("AnimationCurve") X("AnimationState") X("Array") X("Base")         \
    X("BitField") X("bitset") X("bool") X("char") X("ColorRGBA") X("Component") X("data") X("deque") \
    X("double") X("dynamic_array") X("FastPropertyName") X("first") X("float") X("Font")            \
    X("GameObject") X("Generic Data") X("GradientNEW") X("GUID") X("GUIStyle") X("int") X("list")   \
    X("long long") X("map") X("Matrix4x4f") X("MdFour") X("GameBehaviour") X("GameScript")          \
    X("m_ByteSize") X("m_Curve") X("m_EditorClassIdentifier") X("m_EditorHideFlags") X("m_Enabled") \
    X("m_ExtensionPtr") X("m_GameObject") X("m_Index") X("m_IsArray") X("m_IsStatic")               \
    X("m_MetaFlag") X("m_Name") X("m_ObjectHideFlags") X("m_PrefabInternal")                        \
    X("m_PrefabParentObject") X("m_Script") X("m_StaticEditorFlags") X("m_Type") X("m_Version")     \
    X("Object") X("pair") X("PPtr<Component>") X("PPtr<GameObject>") X("PPtr<Material>")            \
    X("PPtr<GameBehaviour>") X("PPtr<GameScript>") X("PPtr<Object>") X("PPtr<Prefab>")              \
    X("PPtr<Sprite>") X("PPtr<TextAsset>") X("PPtr<Texture>") X("PPtr<Texture2D>")                  \
    X("PPtr<Transform>") X("Prefab") X("Quaternionf") X("Rectf") X("RectInt") X("RectOffset")       \
    X("second") X("set") X("short") X("size") X("SInt16") X("SInt32") X("SInt64") X("SInt8")        \
    X("staticvector") X("string") X("TextAsset") X("TextMesh") X("Texture") X("Texture2D")          \
    X("Transform") X("TypelessData") X("UInt16") X("UInt32") X("UInt64") X("UInt8")                 \
    X("unsigned int") X("unsigned long long") X("unsigned short") X("vector") X("Vector2f")         \
    X("Vector3f") X("Vector4f") X("m_ScriptingClassIdentifier") X("Gradient") X("Type*")

#define AS_BUFFER(s) s "\0"
// The literal's own terminator supplies the final zero byte (the empty string).
constexpr char kBuffer[] = COMMON_NAMES(AS_BUFFER);
static_assert(sizeof(kBuffer) == kCommonStringBufferSize, "common string block layout changed");

#define AS_VIEW(s) std::string_view(s),
constexpr std::string_view kNames[] = {COMMON_NAMES(AS_VIEW) std::string_view("")};
constexpr int kNameCount = sizeof(kNames) / sizeof(kNames[0]);

struct OffsetTable
{
    uint32_t offsets[kNameCount];
    constexpr OffsetTable() : offsets()
    {
        uint32_t o = 0;
        for (int i = 0; i < kNameCount; ++i)
        {
            offsets[i] = o;
            o += static_cast<uint32_t>(kNames[i].size()) + 1;
        }
    }
};
constexpr OffsetTable kOffsets;
static_assert(kOffsets.offsets[kNameCount - 1] == kCommonStringEmptyOffset, "empty string offset");
}

const char* GetCommonStringBuffer()
{
    return kBuffer;
}

int32_t FindCommonStringOffset(const char* name)
{
    if (name == nullptr)
        return -1;
    if (IsCommonStringPointer(name) && IsCommonStringStart(static_cast<uint32_t>(name - kBuffer)))
        return static_cast<int32_t>(name - kBuffer);
    const std::string_view v(name);
    for (int i = 0; i < kNameCount; ++i)
        if (kNames[i] == v)
            return static_cast<int32_t>(kOffsets.offsets[i]);
    return -1;
}

bool IsCommonStringStart(uint32_t offset)
{
    // Offsets are ascending: binary search.
    int lo = 0, hi = kNameCount - 1;
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (kOffsets.offsets[mid] == offset)
            return true;
        if (kOffsets.offsets[mid] < offset)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return false;
}

bool IsCommonStringPointer(const char* p)
{
    const auto a = reinterpret_cast<uintptr_t>(p);
    const auto b = reinterpret_cast<uintptr_t>(kBuffer);
    return a >= b && a < b + kCommonStringBufferSize;
}

bool CommonStringEquals(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (IsCommonStringPointer(a) && IsCommonStringPointer(b))
        return false;
    return strcmp(a, b) == 0;
}
