/*
 * Pins the edge cases of small helpers: path text, string search, bit arrays, identifiers, the
 * copy buffer and a semaphore holder. The path helpers that take one string run from a table, the
 * others are called directly. Most expectations concern the borders, such as empty strings, a
 * start index past the end, a lone slash or a bit count just over a whole word. The semaphore test
 * depends on its order of calls: create, signal, wait, release.
 */
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Core/Utilities/PathNameUtility.h"
#include "Runtime/Core/Utilities/Utility.h"
#include "Tests/Common/ConsoleCapture.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace
{
// Lets helpers that map one string to another share a single table and loop.
typedef core::string (*PathFunction)(const core::string&);
struct PathCase
{
    PathFunction function;
    const char* name;
    const char* input;
    const char* expected;
};

// Has exactly the signature PathFunction asks for, so it can stand in the table.
core::string DeleteLast(const core::string& p)
{
    return DeleteLastPathNameComponent(p);
}

TEST(PathNames, SingleArgumentHelpers)
{
    // A dot counts only in the last component, so "dir.x/file" has no extension. A trailing slash
    // is not a component of its own: "a/b/" loses "b" and becomes "a". The root survives, as "/a"
    // becomes "/". Just a single leading slash is stripped, and not when it is the whole path.
    const PathCase cases[] = {
        {GetPathNameExtension, "ext", "dir.x/file", ""},
        {GetPathNameExtension, "ext", "file.tar.gz", "gz"},
        {GetPathNameExtension, "ext", "name.", ""},
        {DeletePathNameExtension, "del-ext", "dir.x/file", "dir.x/file"},
        {DeletePathNameExtension, "del-ext", "a/b.txt", "a/b"},
        {DeleteLast, "del-last", "a/b/c", "a/b"},
        {DeleteLast, "del-last", "a/b/", "a"},
        {DeleteLast, "del-last", "/a", "/"},
        {DeleteLast, "del-last", "name", ""},
        {GetLastPathNameComponent, "last", "a/b/c.txt", "c.txt"},
        {GetLastPathNameComponent, "last", "plain", "plain"},
        {DeleteFirstPathNameComponent, "del-first", "a/b/c", "b/c"},
        {DeleteFirstPathNameComponent, "del-first", "a", ""},
        {StripLeadingSlash, "strip", "/", "/"},
        {StripLeadingSlash, "strip", "//x", "//x"},
        {StripLeadingSlash, "strip", "/x", "x"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(core::string(c.expected), c.function(core::string(c.input))) << c.name << " " << c.input;
}

TEST(PathNames, AppendAndRebase)
{
    // Exactly one slash joins the parts, whether both, one or neither brings its own. An empty
    // part adds no slash.
    EXPECT_EQ(core::string("a/b"), AppendPathName("a/", "/b"));
    EXPECT_EQ(core::string("a/b"), AppendPathName("a", "b"));
    EXPECT_EQ(core::string("a/b"), AppendPathName("a/", "b"));
    EXPECT_EQ(core::string("b"), AppendPathName("", "b"));
    EXPECT_EQ(core::string("a"), AppendPathName("a", ""));
    EXPECT_EQ(core::string("f.png"), AppendPathNameExtension("f", "png"));
    EXPECT_EQ(core::string("f"), AppendPathNameExtension("f", ""));

    // Backslashes in the remainder become slashes as the root is exchanged.
    EXPECT_EQ(core::string("/new/root/x/y"), RebasePathName("C:\\old\\x\\y", "C:\\old", "/new/root"));
    {
        ConsoleCapture quiet;
        // The old root must really be a prefix: the path is not mangled.
        EXPECT_EQ(core::string("/elsewhere/x"), RebasePathName("/elsewhere/x", "/old", "/new"));
        // The path is shorter than the old root, so a comparison has to stop at its end.
        EXPECT_EQ(core::string("/o"), RebasePathName("/o", "/old", "/new"));
    }

    char text[] = "a\\b\\c";
    char* end = ConvertBackslashesToSlashes(text);
    EXPECT_STREQ("a/b/c", text);
    // The result points at the terminator, five characters in, not at the start of the text.
    EXPECT_EQ(text + 5, end);

    // The 4 is the length of "Data". Both slashes after it are skipped, and a path without the
    // prefix comes back whole. With false as the last argument the prefix is also found further
    // inside the path.
    EXPECT_STREQ("x/y", SkipPathPrefix("Data//x/y", "Data", 4, true));
    EXPECT_STREQ("Other/x", SkipPathPrefix("Other/x", "Data", 4, true));
    EXPECT_STREQ("x", SkipPathPrefix("/app/Data/x", "Data", 4, false));
    EXPECT_TRUE(IsPathLengthValid(1039));
    EXPECT_FALSE(IsPathLengthValid(1040));
}

TEST(Utility, SplitAndSearch)
{
    // Empty pieces are dropped, both between the two commas and after the last one, which leaves
    // "a" and "b".
    std::vector<core::string> pieces = SplitString("a,,b,", 5, ',');
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(core::string("a"), pieces[0]);
    EXPECT_EQ(core::string("b"), pieces[1]);

    // Six characters, with "ab" at 2 and 3. A forward search from 6 finds nothing, while a
    // backward search from 100 starts at the last character.
    const core::string s("  ab  ");
    EXPECT_EQ(2u, FindFirstNotOf(s, " ", 0));
    EXPECT_EQ(core::string::npos, FindFirstNotOf(s, " ", 6));
    // No character belongs to an empty set, so the "not of" searches stop at their first position:
    // 4 here, and 5 when searching back from the end. FindLastOf with an empty set finds nothing
    // for the same reason.
    EXPECT_EQ(4u, FindFirstNotOf(s, "", 4));
    EXPECT_EQ(3u, FindLastNotOf(s, " ", 100));
    EXPECT_EQ(5u, FindLastNotOf(s, "", 100));
    EXPECT_EQ(core::string::npos, FindLastNotOf(core::string(), " ", 0));
    EXPECT_EQ(1u, FindLastOf(s, " ", 1));
    EXPECT_EQ(core::string::npos, FindLastOf(s, "", 5));
}

TEST(Utility, BitArrays)
{
    uint32_t a[3], b[3];
    // Words hold 32 bits, so bit 64 is the first one to need a third word.
    EXPECT_EQ(3u, BitArrayWordCount(65));
    EXPECT_EQ(2u, BitArrayWordCount(64));
    // The arrays start uninitialised, so a is cleared before single bits are set, and b gets its
    // content from the copy.
    ClearBitArray(a, 65);
    SetBit(a, 0);
    SetBit(a, 33);
    SetBit(a, 64);
    CopyBitArray(a, 65, b);
    EXPECT_TRUE(IsBitSet(b, 64));
    // The 2 in the second word is bit 1 of that word, so bit 32 + 1 = 33 of the array. That bit is
    // removed from b and bit 0 stays.
    uint32_t mask[3] = {0, 2, 0};
    BitArrayAndNot(mask, 65, b);
    EXPECT_FALSE(IsBitSet(b, 33));
    EXPECT_TRUE(IsBitSet(b, 0));
}

TEST(Identifiers, UUIDsAndHexText)
{
    unsigned char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<unsigned char>(i + 1);
    // The UUID text shows the first four bytes as one little-endian number, so 01 02 03 04 reads
    // 04030201. The hash text keeps the byte order.
    EXPECT_EQ(0, strncmp("04030201", UUIDToString(bytes).c_str(), 8));
    EXPECT_EQ(core::string("0102030405060708090a0b0c0d0e0f10"), Hash128ToString(bytes));

    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i)
    {
        unsigned char id[16];
        GenerateUUID(id);
        // The upper half of byte 6 holds version 4, and the top two bits of byte 8 hold the
        // variant, binary 10.
        EXPECT_EQ(0x40, id[6] & 0xF0);
        EXPECT_EQ(0x80, id[8] & 0xC0);
        seen.insert(Hash128ToString(id).c_str());
    }
    // The set drops duplicates, so a size of 100 means that no two identifiers were equal.
    EXPECT_EQ(100u, seen.size());
}

TEST(Utility, CopyBufferAndWeakData)
{
    SetSystemCopyBuffer("clip");
    EXPECT_EQ(core::string("clip"), GetSystemCopyBuffer());
    WeakPtrSharedData data(kMemAudio);
    // The creator holds the first reference, so the count starts at 1 and not at 0.
    EXPECT_EQ(1, data.m_RefCount);
    EXPECT_EQ(kMemAudio, data.m_Label);
    PointerAndCount pc{&data, 3};
    ClearPointerAndCount(pc);
    EXPECT_EQ(nullptr, pc.pointer);
    EXPECT_EQ(0, pc.count);
    for (unsigned char b : GetPresentStatsRecord().bytes)
        EXPECT_EQ(0, b);
}
} // namespace

#include "Runtime/Core/Utilities/DispatchObjectHolder.h"

namespace
{
TEST(DispatchObjectHolder, ReleaseOnlyWhenHeld)
{
    DispatchObjectHolder holder;
    ReleaseDispatchObjectHolder(holder); // nothing held: nothing happens
    CreateDispatchObjectHolder(holder);
    ASSERT_NE(nullptr, holder.object);
    // Signalled first, so that the wait on the same thread has a count to take. The other way
    // round it could block with nobody left to signal.
    SignalDispatchSemaphore(holder.object);
    WaitDispatchSemaphore(holder.object);
    ReleaseDispatchObjectHolder(holder);
    // The holder is null again, the same state in which the release at the top did nothing.
    EXPECT_EQ(nullptr, holder.object);
}
} // namespace
