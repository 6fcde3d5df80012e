/*
 * Pins the block of built-in names, the lookup into it and the reference-counted strings that use
 * it. The block is a run of NUL-terminated names, and a name is identified by its address there,
 * which is why many checks compare pointers and not text. FindCommonString turns text into such an
 * address or null. InternedString points into the block when the text is a built-in name and
 * otherwise holds a counted copy.
 */
#include "Runtime/Core/Hashes/Hashes.h"
#include "Runtime/Core/Strings/CommonString.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
TEST(CommonString, BlockOffsetsAreFileFormat)
{
    struct Case
    {
        uint32_t offset;
        const char* name;
    };
    // A sample across the block; every name's offset follows from the ones before it.
    const Case cases[] = {
        {0, "AABB"},        {49, "Array"},
        {106, "data"},      {222, "int"},
        {427, "m_Name"},    {633, "PPtr<Object>"},
        {795, "size"},      {840, "string"},
        {997, "Vector3f"},  {1015, "m_ScriptingClassIdentifier"},
        {1042, "Gradient"}, {1051, "Type*"},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(c.name, kCommonStringBlock + c.offset);
        EXPECT_EQ(kCommonStringBlock + c.offset, FindCommonString(c.name)) << c.name;
    }
    // Type* starts at 1051 and takes six bytes with its terminator, so the names end at 1057. One
    // more zero byte there is the empty string, which makes 1058.
    EXPECT_EQ(1058, static_cast<int>(kCommonStringEnd - kCommonStringBegin));
    EXPECT_EQ(0, kCommonStringBlock[1057]);
    int names = 0;
    // Stopping one byte short of the end leaves that final empty string out of the count.
    for (const char* p = kCommonStringBegin; p < kCommonStringEnd - 1; p += strlen(p) + 1)
        ++names;
    EXPECT_EQ(101, names);
    EXPECT_EQ(997u, GetCommonStringOffset(kCommonString_Vector3f));
    EXPECT_EQ(222u, GetCommonStringOffset(kCommonString_int));
    EXPECT_EQ(934u, GetCommonStringOffset(kCommonString_unsigned_int));
}

TEST(CommonString, Lookup)
{
    const char* v = FindCommonString("Vector3f");
    EXPECT_EQ(kCommonStringBlock + 997, v);
    // A pointer that already lies in the block comes back unchanged.
    EXPECT_EQ(v, FindCommonString(v));
    EXPECT_EQ(nullptr, FindCommonString("vector3f"));
    EXPECT_EQ(nullptr, FindCommonString(nullptr));
    EXPECT_EQ(kCommonStringEmpty, FindCommonString(""));
    // Every built-in name is found from a copy of its text (no pre-check turns one away), and a
    // name that differs from one only after its first character is not.
    for (const char* p = kCommonStringBegin; p < kCommonStringEnd; p += strlen(p) + 1)
    {
        // The copy has another address, so only a comparison of the text can find it.
        const std::string copy(p);
        EXPECT_EQ(p, FindCommonString(copy.c_str())) << copy;
        if (!copy.empty())
        {
            EXPECT_EQ(nullptr, FindCommonString((copy + "~").c_str())) << copy;
        }
    }
    EXPECT_EQ(0x95E97E5Eu, HashStringFNV1a("int"));
    // 0x95E97E5E is 2515107422, which leaves 2 when divided by 20.
    EXPECT_EQ(2u, HashStringFNV1a("int") % 20);
    EXPECT_EQ(0x71B2E6BFu, HashStringFNV1a("Vector3f"));
    EXPECT_EQ(7u, HashStringFNV1a("Vector3f") % 20);
}

TEST(CommonString, InternedStrings)
{
    InternedString a("MyCustomName", kMemString);
    InternedString b("MyCustomName", kMemString);
    // Equal custom names are not merged: creating the same text twice gives two buffers, each with
    // its own count. Sharing happens through Assign, as c shows below, and ends when c is
    // destroyed.
    EXPECT_NE(a.c_str(), b.c_str());
    EXPECT_EQ(1u, a.GetRefCount());
    EXPECT_EQ(1u, b.GetRefCount());
    {
        InternedString c;
        c.Assign(a);
        EXPECT_EQ(a.c_str(), c.c_str());
        EXPECT_EQ(2u, a.GetRefCount());
    }
    EXPECT_EQ(1u, a.GetRefCount());

    InternedString builtin("Transform", kMemString);
    EXPECT_TRUE(builtin.IsBuiltin());
    EXPECT_EQ(kCommonStringBlock + 884, builtin.c_str());
    builtin.Release();
    EXPECT_EQ(nullptr, builtin.c_str());

    InternedString empty("", kMemString);
    EXPECT_EQ(kCommonStringEmpty, empty.c_str());
    InternedString init;
    init.InitEmpty();
    EXPECT_STREQ("", init.c_str());
    EXPECT_TRUE(init.IsBuiltin());
}

// Names made from characters without a terminator (read in place from a file) are what the
// terminated text up to its first NUL makes: built-ins found, others copied and terminated.
TEST(CommonString, InternedStringsFromCountedCharacters)
{
    for (const char* p = kCommonStringBegin; p < kCommonStringEnd; p += strlen(p) + 1)
    {
        // The tail stands where a terminator would be, so reading past the given length would turn
        // "int" into "int#tail" and miss the built-in.
        std::string padded = std::string(p) + "#tail";
        InternedString s;
        s.Create(padded.data(), strlen(p), kMemString);
        EXPECT_EQ(p, s.c_str()) << p;
    }
    struct Case
    {
        // Held as std::string with an explicit length, since a plain literal would lose what
        // follows an embedded NUL.
        std::string text;
        size_t length;
        // Null means that the whole of text is expected.
        const char* expected;
        bool builtin;
    };
    const Case cases[] = {
        {"Object 17xyz", 9, "Object 17", false},
        {std::string("Trans\0form", 10), 10, "Trans", false},
        {std::string("Transform\0junk", 14), 14, "Transform", true},
        {"abc", 0, "", true},
        {std::string(300, 'n'), 300, nullptr, false},
    };
    for (const Case& c : cases)
    {
        InternedString s;
        s.Create(c.text.data(), c.length, kMemString);
        const std::string expected = c.expected ? c.expected : c.text;
        EXPECT_EQ(expected, s.c_str()) << c.text;
        EXPECT_EQ(c.builtin, s.IsBuiltin()) << c.text;
        // Built-in names are not counted and report 0; a fresh copy has one owner.
        EXPECT_EQ(c.builtin ? 0u : 1u, s.GetRefCount()) << c.text;
    }
}
} // namespace
