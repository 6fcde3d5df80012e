/*
 * Lays the built-in names end to end in one constant character array, so that a name can be stored
 * as a byte offset and compared by address. Range constants bound the array, and named constants
 * give the addresses of some of its entries. A pointer counts as built in purely because its
 * address falls inside the array, which is also how InternedString tells a name it merely points
 * at from a heap copy it counts. Turning a pointer into an offset relies on that test having
 * passed. Text from elsewhere goes through FindCommonString first, which maps characters to the
 * array's own pointer.
 */
#pragma once
// The built-in block of names that recur in serialized data. Each name has one address and a
// fixed byte offset; the offsets are part of the serialized type-tree format, so the order and
// the characters never change. Type trees store a built-in name as its offset; InternedString
// points into the block instead of allocating for a built-in name.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

// 1058 bytes: 101 NUL-terminated names, then the built-in empty string at offset 1057.
inline constexpr char kCommonStringBlock[] = "AABB\0"                       // 0
                                             "AnimationClip\0"              // 5
                                             "AnimationCurve\0"             // 19
                                             "AnimationState\0"             // 34
                                             "Array\0"                      // 49
                                             "Base\0"                       // 55
                                             "BitField\0"                   // 60
                                             "bitset\0"                     // 69
                                             "bool\0"                       // 76
                                             "char\0"                       // 81
                                             "ColorRGBA\0"                  // 86
                                             "Component\0"                  // 96
                                             "data\0"                       // 106
                                             "deque\0"                      // 111
                                             "double\0"                     // 117
                                             "dynamic_array\0"              // 124
                                             "FastPropertyName\0"           // 138
                                             "first\0"                      // 155
                                             "float\0"                      // 161
                                             "Font\0"                       // 167
                                             "GameObject\0"                 // 172
                                             "Generic Data\0"               // 183
                                             "GradientNEW\0"                // 196
                                             "GUID\0"                       // 208
                                             "GUIStyle\0"                   // 213
                                             "int\0"                        // 222
                                             "list\0"                       // 226
                                             "long long\0"                  // 231
                                             "map\0"                        // 241
                                             "Matrix4x4f\0"                 // 245
                                             "MdFour\0"                     // 256
                                             "GameBehaviour\0"              // 263
                                             "GameScript\0"                 // 277
                                             "m_ByteSize\0"                 // 288
                                             "m_Curve\0"                    // 299
                                             "m_EditorClassIdentifier\0"    // 307
                                             "m_EditorHideFlags\0"          // 331
                                             "m_Enabled\0"                  // 349
                                             "m_ExtensionPtr\0"             // 359
                                             "m_GameObject\0"               // 374
                                             "m_Index\0"                    // 387
                                             "m_IsArray\0"                  // 395
                                             "m_IsStatic\0"                 // 405
                                             "m_MetaFlag\0"                 // 416
                                             "m_Name\0"                     // 427
                                             "m_ObjectHideFlags\0"          // 434
                                             "m_PrefabInternal\0"           // 452
                                             "m_PrefabParentObject\0"       // 469
                                             "m_Script\0"                   // 490
                                             "m_StaticEditorFlags\0"        // 499
                                             "m_Type\0"                     // 519
                                             "m_Version\0"                  // 526
                                             "Object\0"                     // 536
                                             "pair\0"                       // 543
                                             "PPtr<Component>\0"            // 548
                                             "PPtr<GameObject>\0"           // 564
                                             "PPtr<Material>\0"             // 581
                                             "PPtr<GameBehaviour>\0"        // 596
                                             "PPtr<GameScript>\0"           // 616
                                             "PPtr<Object>\0"               // 633
                                             "PPtr<Prefab>\0"               // 646
                                             "PPtr<Sprite>\0"               // 659
                                             "PPtr<TextAsset>\0"            // 672
                                             "PPtr<Texture>\0"              // 688
                                             "PPtr<Texture2D>\0"            // 702
                                             "PPtr<Transform>\0"            // 718
                                             "Prefab\0"                     // 734
                                             "Quaternionf\0"                // 741
                                             "Rectf\0"                      // 753
                                             "RectInt\0"                    // 759
                                             "RectOffset\0"                 // 767
                                             "second\0"                     // 778
                                             "set\0"                        // 785
                                             "short\0"                      // 789
                                             "size\0"                       // 795
                                             "SInt16\0"                     // 800
                                             "SInt32\0"                     // 807
                                             "SInt64\0"                     // 814
                                             "SInt8\0"                      // 821
                                             "staticvector\0"               // 827
                                             "string\0"                     // 840
                                             "TextAsset\0"                  // 847
                                             "TextMesh\0"                   // 857
                                             "Texture\0"                    // 866
                                             "Texture2D\0"                  // 874
                                             "Transform\0"                  // 884
                                             "TypelessData\0"               // 894
                                             "UInt16\0"                     // 907
                                             "UInt32\0"                     // 914
                                             "UInt64\0"                     // 921
                                             "UInt8\0"                      // 928
                                             "unsigned int\0"               // 934
                                             "unsigned long long\0"         // 947
                                             "unsigned short\0"             // 966
                                             "vector\0"                     // 981
                                             "Vector2f\0"                   // 988
                                             "Vector3f\0"                   // 997
                                             "Vector4f\0"                   // 1006
                                             "m_ScriptingClassIdentifier\0" // 1015
                                             "Gradient\0"                   // 1042
                                             "Type*\0"                      // 1051
                                             "";                            // the empty string at 1057
// Adding or removing a character changes the total and stops the build: turning "Font" into
// "Fonts" gives 1059 and would move each name after offset 167. Only the total is checked, so
// swapping two names of equal length, such as SInt16 and SInt32, still compiles while changing
// what the stored offsets 800 and 807 mean.
static_assert(sizeof(kCommonStringBlock) == 1058, "the common string block is file format");

// The inline keyword gives the array one address across the program. A plain constexpr array would
// have internal linkage, with a separate copy in each source file, and a name taken in one file
// would then fail the address test made in another.
inline constexpr const char* kCommonStringBegin = kCommonStringBlock;
// One past the last byte, so the range is half-open. sizeof includes the NUL that ends the whole
// literal; that byte, at offset 1057, is the empty string and lies inside the range.
inline constexpr const char* kCommonStringEnd = kCommonStringBlock + sizeof(kCommonStringBlock);
// "Type*" starts at 1051 and takes five characters and a NUL, so the next byte is 1051 + 6 = 1057.
// This is a real pointer to an empty string and differs from a null name.
inline constexpr const char* kCommonStringEmpty = kCommonStringBlock + 1057;

// The offsets below are written by hand and must equal the ones noted beside the same names in the
// block; no assertion here compares them. To check one, add the length of the preceding name and
// its NUL to that name's offset: "bitset" at 69 has 6 characters, so "bool" is at 69 + 7 = 76.
inline constexpr const char* kCommonString_bool = kCommonStringBlock + 76;          // "bool"
inline constexpr const char* kCommonString_char = kCommonStringBlock + 81;          // "char"
inline constexpr const char* kCommonString_ColorRGBA = kCommonStringBlock + 86;     // "ColorRGBA"
inline constexpr const char* kCommonString_double = kCommonStringBlock + 117;       // "double"
inline constexpr const char* kCommonString_first = kCommonStringBlock + 155;        // "first"
inline constexpr const char* kCommonString_float = kCommonStringBlock + 161;        // "float"
// Comparing a pointer with these constants by == tests the address, not the text. An "int" held in
// a heap buffer has the same characters but another address, so it compares unequal until it has
// been mapped into the block.
inline constexpr const char* kCommonString_int = kCommonStringBlock + 222;          // "int"
inline constexpr const char* kCommonString_map = kCommonStringBlock + 241;          // "map"
inline constexpr const char* kCommonString_pair = kCommonStringBlock + 543;         // "pair"
// An identifier cannot hold angle brackets, so the constant's name drops them while the text keeps
// them. "PPtr<GameObject>" at 564 has 16 characters and a NUL, giving 564 + 17 = 581.
inline constexpr const char* kCommonString_PPtrMaterial = kCommonStringBlock + 581; // "PPtr<Material>"
inline constexpr const char* kCommonString_PPtrObject = kCommonStringBlock + 633;   // "PPtr<Object>"
inline constexpr const char* kCommonString_PPtrSprite = kCommonStringBlock + 659;   // "PPtr<Sprite>"
inline constexpr const char* kCommonString_Quaternionf = kCommonStringBlock + 741;  // "Quaternionf"
inline constexpr const char* kCommonString_Rectf = kCommonStringBlock + 753;        // "Rectf"
inline constexpr const char* kCommonString_second = kCommonStringBlock + 778;       // "second"
inline constexpr const char* kCommonString_set = kCommonStringBlock + 785;          // "set"
inline constexpr const char* kCommonString_SInt16 = kCommonStringBlock + 800;       // "SInt16"
inline constexpr const char* kCommonString_SInt32 = kCommonStringBlock + 807;       // "SInt32"
inline constexpr const char* kCommonString_SInt64 = kCommonStringBlock + 814;       // "SInt64"
inline constexpr const char* kCommonString_SInt8 = kCommonStringBlock + 821;        // "SInt8"
inline constexpr const char* kCommonString_staticvector = kCommonStringBlock + 827; // "staticvector"
inline constexpr const char* kCommonString_string = kCommonStringBlock + 840;       // "string"
inline constexpr const char* kCommonString_UInt16 = kCommonStringBlock + 907;       // "UInt16"
inline constexpr const char* kCommonString_UInt32 = kCommonStringBlock + 914;       // "UInt32"
inline constexpr const char* kCommonString_UInt64 = kCommonStringBlock + 921;       // "UInt64"
inline constexpr const char* kCommonString_UInt8 = kCommonStringBlock + 928;        // "UInt8"
// The text has a space where the identifier has an underscore. It is a separate entry from
// "UInt32" at 914, so the two have different addresses and offsets.
inline constexpr const char* kCommonString_unsigned_int = kCommonStringBlock + 934; // "unsigned int"
inline constexpr const char* kCommonString_vector = kCommonStringBlock + 981;       // "vector"
// The three names from here on have 8 characters and a NUL each, so they sit 9 bytes apart: 988,
// 997, 1006.
inline constexpr const char* kCommonString_Vector2f = kCommonStringBlock + 988;     // "Vector2f"
inline constexpr const char* kCommonString_Vector3f = kCommonStringBlock + 997;     // "Vector3f"
inline constexpr const char* kCommonString_Vector4f = kCommonStringBlock + 1006;    // "Vector4f"

enum
{
    // Repeats the number in the assertion above without being tied to it, so the two have to agree
    // by hand. Valid offsets run from 0 to 1057; 1058 is already past the end.
    kCommonStringBlockSize = 1058,
    kCommonStringBucketCount = 20
};

// True for an address anywhere in the block, not just at the start of a name: a pointer to offset
// 77 passes and reads as "ool". The characters are not read, so an equal name stored elsewhere
// gives false.
inline bool IsCommonString(const char* p)
{
    // Ordering two pointers with < is unspecified unless they point into the same array, and p may
    // come from anywhere. Comparing the addresses as integers gives a definite answer for such
    // pointers too.
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= reinterpret_cast<uintptr_t>(kCommonStringBegin) && a < reinterpret_cast<uintptr_t>(kCommonStringEnd);
}
// The inverse of adding an offset to kCommonStringBegin: kCommonString_float gives 161. The caller
// must already know that IsCommonString(p) holds, because nothing is tested here and a pointer
// from elsewhere yields a number that names nothing in the block.
inline uint32_t GetCommonStringOffset(const char* p)
{
    // Inside the block the difference is 0 to 1057, so narrowing it to 32 bits loses nothing.
    return static_cast<uint32_t>(p - kCommonStringBegin);
}

// The block's copy of a name, the argument itself when it is null or already in the block, or
// null when the name is not built in. Safe from any thread after start-up.
const char* FindCommonString(const char* name);
// The pool is built by a static initialiser; these are for start-up code and tests.
void CreateCommonStringPool();
// The block is constant static storage and not part of the pool, so pointers into it stay valid
// after this call. The language sets no order between the pool's initialiser and static objects in
// other source files, which matters to code that looks up names before main.
void DestroyCommonStringPool();

// A name that points into the block (never counted) or at a reference-counted heap copy laid
// out as {u32 count, i32 label, characters, NUL}.
class InternedString
{
  public:
    // Null is a state of its own, distinct from the built-in empty string: c_str() returns a null
    // pointer and IsBuiltin() is false.
    InternedString() : m_Text(nullptr) {}
    // The pointer is nulled before Create runs so that Create starts from a defined state instead
    // of an indeterminate pointer. The label matters for a heap copy, which stores it beside the
    // count; a built-in name needs no allocation.
    InternedString(const char* text, MemLabel label) : m_Text(nullptr) { Create(text, label); }
    // Declaring the copy operations and the destructor suppresses the implicit moves, so std::move
    // on an InternedString still copies through Assign.
    InternedString(const InternedString& other) : m_Text(nullptr) { Assign(other); }
    InternedString& operator=(const InternedString& other)
    {
        // Assigning an object to itself returns without reaching Assign, so the reference count is
        // left alone.
        if (this != &other)
            Assign(other);
        return *this;
    }
    // Copies must go through Assign because each object releases its text here; a bitwise copy
    // would release one reference twice.
    ~InternedString() { Release(); }

    void Create(const char* text, MemLabel label);
    // The same from `length` characters that need no terminator (up to the first NUL among them).
    void Create(const char* text, size_t length, MemLabel label);
    void Assign(const InternedString& other);
    void Release();
    void InitEmpty();
    // May be null. A built-in name's pointer stays valid for the whole run, whereas a heap copy's
    // pointer lasts only while some InternedString still refers to it.
    const char* c_str() const { return m_Text; }
    // Decided by address alone, as no flag is stored. The distinction matters before touching a
    // count: the bytes in front of a built-in name belong to the name before it, not to a header.
    bool IsBuiltin() const { return m_Text != nullptr && IsCommonString(m_Text); }
    // Reference count of a heap copy; 0 for built-in names and null.
    uint32_t GetRefCount() const;

  private:
    // Points at the characters in both cases, which is why c_str() can return it unchanged; for a
    // heap copy the count and label lie in front of it.
    const char* m_Text;
};
