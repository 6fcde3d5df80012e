/*
 * Pins the behaviour of core::string and its free helper functions. A string keeps its text in one
 * of three places: an inline buffer of up to 15 characters, an allocation of its own, or outside
 * memory it merely borrows. Many cases sit on the change from one to another, where the source of
 * an operation may be the string itself or memory that must not be written. The rest fix the
 * results of searching, splitting, path matching and hashing, and which memory label a result
 * carries.
 */
#include "Runtime/Core/Strings/String.h"

#include <gtest/gtest.h>
#include <vector>

namespace
{
TEST(EngineString, StorageStatesAndGrowth)
{
    core::string fifteen("123456789012345");
    EXPECT_TRUE(fifteen.is_inline());
    EXPECT_EQ(15u, fifteen.capacity());

    core::string sixteen("1234567890123456");
    EXPECT_TRUE(sixteen.owns_data());
    EXPECT_EQ(16u, sixteen.capacity());
    EXPECT_EQ(kMemString, sixteen.get_memory_label());

    core::string a(fifteen);
    a.append("x");
    // Appending past the capacity doubles it when that is enough: 15 becomes 30 for 16 characters.
    // The next case needs 15 + 40 = 55, more than double, and gets exactly 55.
    EXPECT_EQ(30u, a.capacity());
    EXPECT_STREQ("123456789012345x", a.c_str());

    core::string b(fifteen);
    b.append(core::string(40, 'y'));
    EXPECT_EQ(55u, b.capacity());
    EXPECT_EQ(55u, b.size());

    // Assign and copy allocate exactly what they need.
    core::string c(core::string(20, 'z'));
    EXPECT_EQ(20u, c.capacity());
}

TEST(EngineString, SelfReferencingAppendAndAssign)
{
    core::string s("abcdefgh");
    s.append(s.data() + 2, 3);
    EXPECT_EQ(core::string("abcdefghcde"), s);

    core::string h("hello");
    // The source lies inside the string being overwritten, and the count of 10 runs past its end,
    // so only the three characters left there are taken.
    h.assign(h.c_str() + 2, 10);
    EXPECT_EQ(core::string("llo"), h);

    // Self-append that forces the text out of the inline buffer.
    core::string g("0123456789abc");
    // 13 + 13 = 26 characters no longer fit inline, so the source pointer refers to the buffer
    // being left. Its characters must be read before that storage is reused.
    g.append(g.c_str(), g.size());
    EXPECT_EQ(core::string("0123456789abc0123456789abc"), g);
}

TEST(EngineString, BorrowedTextIsNeverWritten)
{
    const char text[] = "borrowed characters here";
    core::string borrowed;
    // Only the pointer is kept, so text has to outlive the strings that borrow it. The length
    // leaves out the terminator.
    borrowed.assign_external(text, sizeof(text) - 1);
    EXPECT_TRUE(borrowed.is_borrowed());

    core::string copy(borrowed);
    EXPECT_TRUE(copy.is_borrowed());
    EXPECT_EQ(borrowed.c_str(), copy.c_str());

    // Asking for writable access gives the copy its own storage first; the borrowed string still
    // points at text.
    copy.mutable_begin()[0] = 'B';
    EXPECT_FALSE(copy.is_borrowed());
    EXPECT_EQ('b', text[0]);
    EXPECT_EQ('B', copy[0]);
    EXPECT_EQ(borrowed.c_str(), text);

    core::string shrink;
    shrink.assign_external(text, sizeof(text) - 1);
    // A shorter string needs a terminator after "bor", which cannot be put into the borrowed
    // characters, so the text has to move to storage of its own.
    shrink.resize(3);
    EXPECT_STREQ("bor", shrink.c_str());
    EXPECT_STREQ("borrowed characters here", text);

    core::string tail;
    tail.assign_external(text, sizeof(text) - 1);
    // Offset 9 skips "borrowed " and leaves 15 characters, to which the count of 100 is limited.
    tail.assign(tail.c_str() + 9, 100);
    EXPECT_STREQ("characters here", tail.c_str());
    EXPECT_STREQ("borrowed characters here", text);

    core::string erased;
    erased.assign_external(text, sizeof(text) - 1);
    erased.erase(0, 9);
    EXPECT_STREQ("characters here", erased.c_str());
    EXPECT_STREQ("borrowed characters here", text);
}

TEST(EngineString, CompareAndOrder)
{
    EXPECT_LT(core::string("abc").compare("abd"), 0);
    EXPECT_EQ(-1, core::string("ab").compare("abc"));
    EXPECT_TRUE(core::string("ab") < core::string("abc"));
    EXPECT_TRUE(core::string("abc") < core::string("abd"));
    EXPECT_FALSE(core::string("b") < core::string("abc"));
    // Bytes compare as unsigned: 'z' is 0x7A and sorts before 0xC3, which would be negative as a
    // signed char.
    EXPECT_TRUE(core::string("z") < core::string("\xC3\xA9"));
    EXPECT_TRUE(core::string("abc") == "abc");
    EXPECT_TRUE(core::string("abc") != core::string("ab"));
}

TEST(EngineString, Find)
{
    core::string s("abc");
    // An empty needle is found at the start position as given, even though 10 lies beyond the
    // three characters; std::string would return npos here.
    EXPECT_EQ(10u, s.find("", 10, 0));
    EXPECT_EQ(core::string::npos, s.find("abcd", 0, 4));
    EXPECT_EQ(3u, core::string("abcb").find("b", 2));
    EXPECT_EQ(core::string::npos, core::string("abc").find("c", 3));
    EXPECT_EQ(2u, core::string("  x  ").find_first_not_of(" "));
    EXPECT_EQ(core::string::npos, core::string("   ").find_first_not_of(" "));
    EXPECT_EQ(core::string::npos, core::string("").find_last_not_of(" "));
    EXPECT_EQ(2u, core::string("  x  ").find_last_not_of(" "));
    EXPECT_EQ(3u, core::string("a/b/c").rfind('/'));
    // The position limits where a match may start, so the slash at 3 is passed over for the one at
    // 1.
    EXPECT_EQ(1u, core::string("a/b/c").rfind("/", 2));
}

TEST(EngineString, SplitTrimJoin)
{
    struct Case
    {
        const char* text;
        int max;
        std::vector<const char*> expected;
    };
    // Empty pieces are dropped. A positive limit caps the number of pieces and the last one keeps
    // the rest unsplit, so "a,b,c" with 2 gives "a" and "b,c"; 0 and -1 set no limit.
    const Case cases[] = {
        {"a,,b,", 0, {"a", "b"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b", 1, {"a,b"}},
        {",a,b", -1, {"a", "b"}},
        {"", 0, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<core::string> out;
        Split(core::string(c.text), ',', out, c.max);
        // ASSERT stops the test here, because the loop below indexes expected by the size of out.
        ASSERT_EQ(c.expected.size(), out.size()) << c.text;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(core::string(c.expected[i]), out[i]) << c.text;
    }
    EXPECT_EQ(core::string("x y"), Trim(core::string("  x y  "), " "));
    EXPECT_TRUE(Trim(core::string("   "), " ").empty());
    // The separator appears only when both sides have text.
    EXPECT_EQ(core::string("b"), JoinWithSeparator("", "/", "b"));
    EXPECT_EQ(core::string("a"), JoinWithSeparator("a", "/", ""));
    EXPECT_EQ(core::string("a/b"), JoinWithSeparator("a", "/", "b"));
}

TEST(EngineString, LabelsOfResults)
{
    core::string labelled("some text that is long enough", 29, kMemSerialization);
    core::string copy(labelled);
    EXPECT_EQ(kMemSerialization, copy.get_memory_label());
    core::string assigned;
    // Copy construction takes over the label of its source, but assignment changes the text alone
    // and the target keeps its own label.
    assigned = labelled;
    EXPECT_EQ(kMemString, assigned.get_memory_label());
    EXPECT_EQ(kMemSerialization, (labelled + "x").get_memory_label());
    EXPECT_EQ(kMemSerialization, ("x" + labelled).get_memory_label());
    EXPECT_EQ(kMemSerialization, core::string(labelled, 5, 4).get_memory_label());
    EXPECT_EQ(core::string("text"), core::string(labelled, 5, 4));
    EXPECT_EQ(kMemSerialization, ToLower(labelled).get_memory_label());

    // Text with a label constant reads up to the terminator, never "label" characters.
    const char* text = "abc";
    core::string withLabel(text, kMemResource);
    EXPECT_EQ(core::string("abc"), withLabel);
    EXPECT_EQ(kMemResource, withLabel.get_memory_label());
    // A label passed explicitly wins over that of the source string.
    core::string fromString(labelled, kMemResource);
    EXPECT_EQ(labelled, fromString);
    EXPECT_EQ(kMemResource, fromString.get_memory_label());
}

TEST(EngineString, LowerAndPathPrefix)
{
    // Only ASCII letters are lowered; the two bytes of the accented capital pass through
    // unchanged.
    EXPECT_EQ(core::string("abc\xC3\x89z"), ToLower(core::string("ABC\xC3\x89Z")));
    struct Case
    {
        const char* s;
        const char* prefix;
        bool expected;
    };
    // Case is ignored, and the prefix must end at a path boundary: its own trailing slash, a slash
    // in the path, or the end of the path. "AssetsX" therefore does not begin with "Assets". An
    // empty prefix matches.
    const Case cases[] = {
        {"assets/Level.tarvo", "Assets/", true},
        {"Assets/x", "Assets", true},
        {"Assets", "Assets", true},
        {"AssetsX", "Assets", false},
        {"Assetsx/a", "Assets", false},
        {"assets/a", "ASSETS/", true},
        {"Ass", "Assets", false},
        {"anything", "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, BeginsWithPath(core::string(c.s), c.prefix)) << c.s << " / " << c.prefix;
}

TEST(EngineString, EditingOperations)
{
    core::string s("hello world");
    s.insert(5, ",");
    EXPECT_EQ(core::string("hello, world"), s);
    s.replace(0, 5, "goodbye");
    EXPECT_EQ(core::string("goodbye, world"), s);
    // Without a count, erase removes everything from the position to the end.
    s.erase(7);
    EXPECT_EQ(core::string("goodbye"), s);
    s.resize(9, '!');
    EXPECT_EQ(core::string("goodbye!!"), s);
    core::string moved(std::move(s));
    EXPECT_EQ(core::string("goodbye!!"), moved);
    EXPECT_TRUE(s.empty());
    // Deallocating also empties the string and returns it to the inline state.
    moved.deallocate();
    EXPECT_TRUE(moved.is_inline());
    EXPECT_TRUE(moved.empty());
    core::string p("a\\b\\c");
    ReplaceBackslashesWithSlashes(p);
    EXPECT_EQ(core::string("a/b/c"), p);
}
} // namespace

#include <unordered_set>

namespace
{
// Lookups use newly built strings, so the hash and equality must depend on the characters and not
// on their address. The keys cover both inline and allocated text.
TEST(EngineString, WorksInStandardHashedContainers)
{
    std::unordered_set<core::string> set;
    set.insert(core::string("a fairly long key for the set"));
    set.insert(core::string("short"));
    EXPECT_EQ(1u, set.count(core::string("short")));
    EXPECT_EQ(1u, set.count(core::string("a fairly long key for the set")));
    EXPECT_EQ(0u, set.count(core::string("missing")));
}
} // namespace
