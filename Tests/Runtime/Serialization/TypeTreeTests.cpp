/*
 * Checks how type descriptions are built, stored and read back, and what the readers refuse. Small
 * structs with a templated Transfer drive the builder, which turns their fields into nodes that
 * TypeTreeIterator then walks. A string reference in a node carries the top bit when it points
 * into the shared common block, and is otherwise an offset into the tree's own strings. The reader
 * tests assemble blobs by hand, intact or with one thing broken, and expect success or a false
 * return.
 */
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/CommonStrings.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Runtime/Serialization/SerializationTestTypes.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace
{
// Pairs a fixed-size field with a variable-size one, so the root's size must become -1 although
// m_Value has a size of 4.
struct IntAndString
{
    int32_t value = 0;
    std::string text;
    static const char* GetTypeString() { return "IntAndString"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(value, "m_Value");
        t.Transfer(text, "m_Text");
    }
};

struct Two
{
    uint8_t a = 0;
    int32_t b = 0;
    bool align = false;
    uint32_t meta = 0;
    static const char* GetTypeString() { return "Two"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(a, "m_A", meta);
        // Align acts on the field transferred just before it, so this must stay between m_A and
        // m_B. The meta value likewise reaches m_A alone.
        if (align)
            t.Align();
        t.Transfer(b, "m_B");
    }
};

TypeTree BuildTree(bool alignAfterFlag, uint32_t nameMeta)
{
    Two two;
    two.align = alignAfterFlag;
    two.meta = nameMeta;
    TypeTree tree;
    GenerateTypeTree(two, "Two", tree, 0);
    return tree;
}
} // namespace

TEST(CommonStrings, OffsetsOfTheFixedBlock)
{
    // Offsets count the terminators: "Array" at 49 takes six bytes, so "Base" starts at 55. The
    // empty string has its own entry at 1057, just past "Type*" and its terminator. "in" gives -1
    // although "int" begins with it, since a match must cover a whole entry.
    struct Case
    {
        const char* name;
        int32_t offset;
    } cases[] = {{"AABB", 0},     {"Array", 49},   {"Base", 55},          {"data", 106},  {"int", 222},
                 {"size", 795},   {"string", 840}, {"TypelessData", 894}, {"UInt8", 928}, {"unsigned int", 934},
                 {"Type*", 1051}, {"", 1057},      {"NotCommon", -1},     {"in", -1}};
    for (const Case& c : cases)
        EXPECT_EQ(FindCommonStringOffset(c.name), c.offset) << c.name;
    EXPECT_TRUE(IsCommonStringStart(222));
    EXPECT_FALSE(IsCommonStringStart(223));
    EXPECT_TRUE(CommonStringEquals(GetCommonStringBuffer() + 222, "int"));
}

TEST(TypeTree, StringsAreStoredAsCommonOffsetsOrOnceInTheTree)
{
    TypeTree tree;
    tree.SetType(0, "int");
    tree.SetName(0, "Base");
    // 0xDE is 222 and 0x37 is 55, the block offsets of "int" and "Base", with the top bit marking
    // the common block.
    EXPECT_EQ(tree.m_Nodes[0].m_TypeStrOffset, 0x800000DEu);
    EXPECT_EQ(tree.m_Nodes[0].m_NameStrOffset, 0x80000037u);
    EXPECT_EQ(tree.InternString(""), 0x80000421u);
    const int a = tree.AddChild(0);
    const int b = tree.AddChild(0);
    tree.SetName(a, "m_Custom");
    tree.SetName(b, "m_Custom");
    EXPECT_EQ(tree.m_Nodes[a].m_NameStrOffset, tree.m_Nodes[b].m_NameStrOffset);
    // Two nodes share one copy: eight characters plus the terminator make 9 bytes. The common
    // strings used earlier must add nothing here.
    EXPECT_EQ(tree.m_Strings.size(), strlen("m_Custom") + 1);
}

TEST(TypeTree, BuilderMarksStringAlignment)
{
    IntAndString v;
    TypeTree tree;
    GenerateTypeTree(v, "IntAndString", tree, 0);
    TypeTreeIterator root(&tree, 0);
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "IntAndString");
    EXPECT_EQ(root->m_ByteSize, -1);
    // The array inside m_Text is what aligns; the mark passes up to the string node and then to
    // the root.
    EXPECT_TRUE(root->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    TypeTreeIterator value = root.Children();
    EXPECT_EQ(value->m_ByteSize, 4);
    EXPECT_EQ(value.ByteOffset(), 0);
    TypeTreeIterator text = value.Next();
    EXPECT_STREQ(text.Type(), "string");
    EXPECT_TRUE(text->m_MetaFlag & kAnyChildUsesAlignBytesFlag);
    TypeTreeIterator array = text.Children();
    EXPECT_STREQ(array.Name(), "Array");
    EXPECT_EQ(array->m_IsArray, 1);
    EXPECT_TRUE(array->m_MetaFlag & kAlignBytesFlag);
    EXPECT_TRUE(array->m_MetaFlag & kNotEditableMetaFlag);
    EXPECT_EQ(array->m_ByteSize, -1);
    EXPECT_STREQ(array.Children().Name(), "size");
    EXPECT_STREQ(array.Children().Next().Type(), "char");
    EXPECT_EQ(array.Children().Next().Parent(), array);
    EXPECT_TRUE(value.Next().Next().IsNull());
    EXPECT_EQ(root.FindByPath("m_Text.Array.data"), array.Children().Next());
    // Each path segment must match a whole name, so a prefix of m_Text or of Array finds nothing.
    EXPECT_TRUE(root.FindByPath("m_Tex").IsNull());
    EXPECT_TRUE(root.FindByPath("m_Text.Arr").IsNull());
}

TEST(TypeTree, EqualityIgnoresMetaBitsOtherThanAlign)
{
    EXPECT_TRUE(TypeTreeEqual(BuildTree(false, 0), BuildTree(false, 0)));
    // A flag value of 1 on m_A is ignored, while Align in the next check changes how the bytes are
    // laid out and so must make the trees differ.
    EXPECT_TRUE(TypeTreeEqual(BuildTree(false, 0), BuildTree(false, 1)));
    EXPECT_FALSE(TypeTreeEqual(BuildTree(false, 0), BuildTree(true, 0)));
}

TEST(TypeTree, FlatEncodingRoundTripsInBothByteOrders)
{
    TestSample sample;
    TypeTree tree;
    GenerateTypeTree(sample, "TestSample", tree, 0);
    for (bool big : {false, true})
    {
        LabelVector<uint8_t> bytes;
        WriteTypeTreeFlat(tree, bytes, big);
        TypeTree back;
        ByteCursor c(bytes.data(), bytes.data() + bytes.size(), big);
        ASSERT_TRUE(ReadTypeTreeFlat(back, c));
        EXPECT_EQ(c.Remaining(), 0u);
        EXPECT_TRUE(TypeTreeEqual(tree, back));
        // TypeTreeEqual skips some meta bits, so the nodes are compared again byte by byte, at 24
        // bytes each.
        EXPECT_EQ(memcmp(tree.m_Nodes.data(), back.m_Nodes.data(), tree.m_Nodes.size() * 24), 0);
    }
}

namespace
{
// Flat blob with one root and one child; the mutator breaks it.
LabelVector<uint8_t> FlatBlob(void (*mutate)(TypeTreeNode*, std::string&, uint32_t&))
{
    // Both root strings are offset 55, "Base". The child's type is 222, "int", and its name is
    // offset 0 in the blob's own strings, "m_X".
    TypeTreeNode nodes[2] = {{1, 0, 0, 0x80000000u | 55, 0x80000000u | 55, 4, 0, 0},
                             {1, 1, 0, 0x80000000u | 222, 0, 4, 1, 0}};
    // The explicit length of 4 keeps the terminator, which the plain literal would drop.
    std::string strings("m_X", 4);
    uint32_t count = 2;
    // Runs before the header is built, so a changed count or string length shows up there: strings
    // cut to three bytes write a length of 3.
    if (mutate)
        mutate(nodes, strings, count);
    LabelVector<uint8_t> out;
    uint32_t header[2] = {count, static_cast<uint32_t>(strings.size())};
    out.insert(out.end(), reinterpret_cast<uint8_t*>(header), reinterpret_cast<uint8_t*>(header) + 8);
    out.insert(out.end(), reinterpret_cast<uint8_t*>(nodes), reinterpret_cast<uint8_t*>(nodes) + 48);
    out.insert(out.end(), strings.begin(), strings.end());
    return out;
}
} // namespace

TEST(TypeTree, FlatReaderRefusesDamagedTrees)
{
    // The blob's own strings take four bytes, so offset 4 is the first one past them. The count
    // 0x0AAAAAAB times 24 bytes is 4294967304, which wraps to 8 in 32 bits, so a size check done
    // in 32 bits would accept it against the 48 node bytes present.
    struct Case
    {
        const char* what;
        void (*mutate)(TypeTreeNode*, std::string&, uint32_t&);
        bool ok;
    } cases[] = {
        {"valid", nullptr, true},
        {"root level not 0", [](TypeTreeNode* n, std::string&, uint32_t&) { n[0].m_Level = 1; }, false},
        {"level jumps by two", [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_Level = 2; }, false},
        {"second root", [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_Level = 0; }, false},
        {"own offset past strings", [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_NameStrOffset = 4; }, false},
        {"common offset past block",
         [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_TypeStrOffset = 0x80000000u | 5000; }, false},
        {"common offset inside a name",
         [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_TypeStrOffset = 0x80000000u | 223; }, false},
        {"unterminated strings", [](TypeTreeNode*, std::string& s, uint32_t&) { s = "m_X"; }, false},
        {"byte size below -1", [](TypeTreeNode* n, std::string&, uint32_t&) { n[1].m_ByteSize = -7; }, false},
        {"node count larger than data", [](TypeTreeNode*, std::string&, uint32_t& c) { c = 0x0AAAAAAB; }, false},
        {"no nodes", [](TypeTreeNode*, std::string&, uint32_t& c) { c = 0; }, false},
    };
    for (const Case& c : cases)
    {
        LabelVector<uint8_t> blob = FlatBlob(c.mutate);
        TypeTree tree;
        ByteCursor cursor(blob.data(), blob.data() + blob.size(), false);
        EXPECT_EQ(ReadTypeTreeFlat(tree, cursor), c.ok) << c.what;
    }
}

namespace
{
void PutString(LabelVector<uint8_t>& out, const char* s)
{
    out.insert(out.end(), s, s + strlen(s) + 1);
}
void PutInt(LabelVector<uint8_t>& out, int32_t v)
{
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4);
}
// One node in the recursive encoding of version 7 with `children` empty children.
void PutNode(LabelVector<uint8_t>& out, const char* type, const char* name, int32_t children)
{
    PutString(out, type);
    PutString(out, name);
    PutInt(out, 4); // byte size
    PutInt(out, 0); // index
    PutInt(out, 0); // is array
    PutInt(out, 1); // version
    PutInt(out, 0); // meta flags
    // Writes the count alone; the caller must append that many child nodes right after it.
    PutInt(out, children);
}
} // namespace

TEST(TypeTree, RecursiveReaderLimitsChildrenAndDepth)
{
    // A depth of 1 selects one root with the given number of children. Other depths select a chain
    // of single-child nodes with a leaf below, so 49 makes 50 levels and passes, while 50 makes 51
    // and is refused.
    struct Case
    {
        int32_t children;
        int depth;
        bool ok;
    } cases[] = {{5000, 1, true}, {5001, 1, false}, {-1, 1, false}, {0, 49, true}, {0, 50, false}};
    for (const Case& c : cases)
    {
        LabelVector<uint8_t> blob;
        if (c.depth == 1)
        {
            PutNode(blob, "SInt32", "Base", c.children);
            // For 5001 the children really are written, so the refusal comes from the limit and
            // not from running out of bytes. For -1 the loop writes none.
            for (int32_t i = 0; i < c.children && c.children <= 5001; ++i)
                PutNode(blob, "UInt32", "x", 0);
        }
        else
        {
            for (int d = 0; d < c.depth; ++d)
                PutNode(blob, "Node", "n", 1);
            PutNode(blob, "int", "leaf", 0);
        }
        TypeTree tree;
        ByteCursor cursor(blob.data(), blob.data() + blob.size(), false);
        ConsoleCapture console;
        const bool ok = ReadTypeTreeRecursive(tree, cursor, 7);
        const std::string log = console.Text();
        EXPECT_EQ(ok, c.ok) << c.children << " " << c.depth;
        if (!c.ok)
        {
            EXPECT_NE(log.find("Fatal error while reading file. Header is invalid!"), std::string::npos);
        }
        if (ok && c.depth == 1)
        {
            // The reader replaces stored type names: SInt32 becomes int and UInt32 becomes
            // unsigned int.
            EXPECT_STREQ(TypeTreeIterator(&tree, 0).Type(), "int");
            EXPECT_STREQ(TypeTreeIterator(&tree, 1).Type(), "unsigned int");
        }
    }
}

TEST(TypeTree, RecursiveReaderNeedsTerminatedStrings)
{
    LabelVector<uint8_t> blob;
    // The type string is complete, but the data ends after one letter of the name, before a
    // terminator.
    PutString(blob, "int");
    blob.push_back('a');
    TypeTree tree;
    ByteCursor cursor(blob.data(), blob.data() + blob.size(), false);
    EXPECT_FALSE(ReadTypeTreeRecursive(tree, cursor, 7));
}

namespace
{
// Fields in two blocks, as a script component transfers its own and its managed instance's.
struct TwoBlockObject
{
    int32_t own = 0;
    struct Second
    {
        // Pushes field off offset 0, so the expected value is 0x80000004 and not just the bare top
        // bit.
        int32_t skipped = 0;
        int32_t field = 0;
    }* second = nullptr;
    int32_t* outside = nullptr;
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(own, "own");
        t.Transfer(second->field, "field");
        t.Transfer(*outside, "outside");
    }
};
} // namespace

TEST(TypeTree, BuilderRecordsOffsetsIntoTheSecondRangeWithTheTopBitSet)
{
    TwoBlockObject object;
    TwoBlockObject::Second second;
    int32_t outside = 0;
    object.second = &second;
    object.outside = &outside;
    TypeTree tree;
    tree.Reset();
    TypeTreeBuilder builder(tree, 0, &object, sizeof(object));
    // The second range has to be known before TransferRoot visits the fields. GenerateTypeTree
    // leaves no room for this call, so the builder is driven directly.
    builder.SetSecondByteOffsetRange(&second, sizeof(second));
    builder.TransferRoot(object, "TwoBlockObject");
    TypeTreeIterator own = TypeTreeIterator(&tree, 0).Children();
    EXPECT_EQ(own.ByteOffset(), 0);
    EXPECT_EQ(static_cast<uint32_t>(own.Next().ByteOffset()), 0x80000000u | offsetof(TwoBlockObject::Second, field));
    EXPECT_EQ(own.Next().Next().ByteOffset(), -1) << "memory in neither range has no offset";
}
