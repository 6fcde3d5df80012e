// The transfer kinds over managed fields: round trips, stored bytes and nodes, byte swapping,
// version-tolerant reads, reference remapping, damaged data, and script behaviours.
#include "Runtime/Bindings/InternalCallTables.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Scripting/Serialization/ManagedTransfer.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Scripting/Serialization/SerializationTestTypes.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace SerTest;
namespace Gen = System::Collections::Generic;

namespace
{
Str S(const char* text)
{
    return qv::Ref<System::String>(CreateScriptingString(text));
}
// A null string comes back as "<null>", so a check can tell it from an empty string, which comes
// back as "".
std::string Text(const Str& s)
{
    return s.IsNull() ? std::string("<null>") : std::string(ScriptingStringObjectToCoreString(s.get()).c_str());
}
// The length is fixed from the list before any element is written, so Data() has room for each
// store in the loop.
template <class T> Arr<T> ArrayOf(std::initializer_list<T> values)
{
    Arr<T> a = qv::Array<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        a->Data()[i++] = v;
    return a;
}
// Add is called once per value, so Count() equals the number of values given, whatever capacity
// the list has grown to.
template <class T> Lst<T> ListOf(std::initializer_list<T> values)
{
    Lst<T> l = qv::New<Gen::List<T>>();
    for (const T& v : values)
        l->Add(v);
    return l;
}
Ref<Item> MakeItem(float x, const char* name)
{
    Ref<Item> item = qv::New<Item>();
    item->x = x;
    item->name = S(name);
    return item;
}
// Numbers the sixteen floats 0 to 15 in memory order, starting at m00. As m01 is the fifth float
// in memory, it holds 4, not 1. The tests use this to tell memory order from stored order.
Matrix4x4 CountingMatrix()
{
    Matrix4x4 m;
    float* f = &m.m00;
    for (int i = 0; i < 16; ++i)
        f[i] = float(i);
    return m;
}

class ManagedTransferKinds : public ::testing::Test
{
  protected:
    // Gives each test two game objects and their managed wrappers. The world must be ready before
    // the objects are made, and the hook log is emptied because tests compare it whole. The
    // wrappers are kept so that a reference read back can be checked by pointer identity, not just
    // by an equal ID.
    void SetUp() override
    {
        EnsureSerializationWorld();
        HookLog().clear();
        goA = MakeGameObject("a", true);
        goB = MakeGameObject("b", true);
        wrapperA =
            qv::Ref<TarvoEngine::GameObject>(static_cast<TarvoEngine::GameObject*>(GetOrCreateScriptingWrapper(goA)));
        wrapperB =
            qv::Ref<TarvoEngine::GameObject>(static_cast<TarvoEngine::GameObject*>(GetOrCreateScriptingWrapper(goB)));
    }
    // Both objects are destroyed here, so a test must leave goA and goB alive. The hook log is
    // shared between tests and is emptied once more.
    void TearDown() override
    {
        DestroyGameObjectTree(goA);
        DestroyGameObjectTree(goB);
        HookLog().clear();
    }

    // Fills the scalar, array and list fields with values that betray a wrong width, sign or
    // order. For instance 200 does not fit a signed byte, 4000000000 does not fit a signed 32-bit
    // integer, and -5000000000 needs more than 32 bits. A field added to AllTypes needs a value
    // here, or the round trip compares only its default.
    Ref<AllTypes> FilledAllTypes()
    {
        Ref<AllTypes> a = qv::New<AllTypes>();
        a->i32 = -7;
        a->b = true;
        a->f = 1.5f;
        a->s = S("hello");
        a->v3 = {1, 2, 3};
        a->v2 = {4, 5};
        a->q = {0, 0, 0, 1};
        a->c = {0.25f, 0.5f, 0.75f, 1};
        a->bounds = {{1, 1, 1}, {2, 2, 2}};
        a->u8 = 200;
        a->i16 = -300;
        a->i64 = -5000000000ll;
        a->ch = u'Z';
        a->v4 = {1, 2, 3, 4};
        a->rect = {1, 2, 30, 40};
        a->m = CountingMatrix();
        a->c32 = {0x11, 0x22, 0x33, 0x44};
        a->mask = {0x0f0f};
        a->prop = {77};
        a->i8 = -5;
        a->u16 = 60000;
        a->u32 = 4000000000u;
        // Above the largest signed 64-bit value, about 9.22e18, so the top bit is set and a signed
        // detour would show.
        a->u64 = 18000000000000000000ull;
        a->d = 2.25;
        a->mode = ByteMode::Blink;
        a->point = {9, 9.5f};
        a->item = MakeItem(3.5f, "nested");
        a->go = wrapperA;
        a->ai32 = ArrayOf<int32_t>({1, 2, 3});
        a->ab = ArrayOf<bool>({true, false, true});
        a->af = ArrayOf<float>({0.5f});
        // The null in the middle checks that a missing string still takes its place in the stream,
        // so "zz" stays at index 2.
        a->as = ArrayOf<Str>({S("x"), Str(), S("zz")});
        a->av3 = ArrayOf<Vector3>({{1, 2, 3}, {4, 5, 6}});
        a->av2 = ArrayOf<Vector2>({{1, 2}});
        a->aq = ArrayOf<Quaternion>({{1, 2, 3, 4}});
        a->ac = ArrayOf<Color>({{1, 0, 0, 1}});
        a->abounds = ArrayOf<Bounds>({{{1, 2, 3}, {4, 5, 6}}});
        a->au8 = ArrayOf<uint8_t>({1, 2, 3, 4, 5});
        a->ai16 = ArrayOf<int16_t>({-1});
        // Bit 40 lies in the upper half: the lower 32 bits are all zero, so a transfer cut to 32
        // bits would give 0.
        a->ai64 = ArrayOf<int64_t>({1ll << 40});
        a->ach = ArrayOf<char16_t>({u'A', u'B'});
        a->av4 = ArrayOf<Vector4>({{1, 2, 3, 4}});
        a->arect = ArrayOf<Rect>({{1, 2, 3, 4}});
        a->am = ArrayOf<Matrix4x4>({CountingMatrix()});
        a->ac32 = ArrayOf<Color32>({{1, 2, 3, 4}});
        a->amask = ArrayOf<LayerMask>({{5}});
        a->aprop = ArrayOf<PropertyName>({{6}, {7}});
        a->ai8 = ArrayOf<int8_t>({-1, -2});
        a->au16 = ArrayOf<uint16_t>({65535});
        a->au32 = ArrayOf<uint32_t>({1, 2});
        a->au64 = ArrayOf<uint64_t>({3});
        a->ad = ArrayOf<double>({0.125});
        a->amode = ArrayOf<ByteMode>({ByteMode::On, ByteMode::Off});
        a->apoint = ArrayOf<Point>({{1, 1.5f}, {2, 2.5f}});
        a->aitem = ArrayOf<Ref<Item>>({MakeItem(1, "one"), MakeItem(2, "two")});
        // Two different objects with a null between them, so both the order and the empty slot can
        // be checked after reading.
        a->ago = ArrayOf<Ref<TarvoEngine::GameObject>>({wrapperB, Ref<TarvoEngine::GameObject>(), wrapperA});
        a->li32 = ListOf<int32_t>({4, 5});
        a->lb = ListOf<bool>({true});
        a->lf = ListOf<float>({2.5f, 3.5f});
        a->ls = ListOf<Str>({S("list")});
        a->lv3 = ListOf<Vector3>({{7, 8, 9}});
        a->lv2 = ListOf<Vector2>({{7, 8}});
        a->lq = ListOf<Quaternion>({{0, 1, 0, 0}});
        a->lc = ListOf<Color>({{0, 1, 0, 1}});
        a->lbounds = ListOf<Bounds>({{{0, 0, 0}, {1, 1, 1}}});
        a->lu8 = ListOf<uint8_t>({9, 8, 7});
        a->li16 = ListOf<int16_t>({5, 6, 7});
        a->li64 = ListOf<int64_t>({-1});
        a->lch = ListOf<char16_t>({u'q'});
        a->lv4 = ListOf<Vector4>({{4, 3, 2, 1}});
        a->lrect = ListOf<Rect>({{4, 3, 2, 1}});
        a->lm = ListOf<Matrix4x4>({CountingMatrix()});
        a->lc32 = ListOf<Color32>({{9, 8, 7, 6}});
        a->lmask = ListOf<LayerMask>({{-1}});
        a->lprop = ListOf<PropertyName>({{42}});
        a->li8 = ListOf<int8_t>({1, 2, 3});
        a->lu16 = ListOf<uint16_t>({1, 2, 3});
        a->lu32 = ListOf<uint32_t>({7});
        a->lu64 = ListOf<uint64_t>({8});
        a->ld = ListOf<double>({-0.5});
        a->lmode = ListOf<ByteMode>({ByteMode::Blink});
        a->lpoint = ListOf<Point>({{3, 3.5f}});
        a->litem = ListOf<Ref<Item>>({MakeItem(4, "four")});
        a->lgo = ListOf<Ref<TarvoEngine::GameObject>>({wrapperA});
        return a;
    }

    GameObject* goA = nullptr;
    GameObject* goB = nullptr;
    qv::Ref<TarvoEngine::GameObject> wrapperA;
    qv::Ref<TarvoEngine::GameObject> wrapperB;
};

// Copies into a std::vector, the type of the hand-written expected bytes, so EXPECT_EQ can compare
// the two directly.
std::vector<uint8_t> Bytes(const LabelVector<uint8_t>& v)
{
    return std::vector<uint8_t>(v.begin(), v.end());
}
// Where two byte strings first differ (their common size when one is a prefix), for messages.
size_t FirstDifference(const LabelVector<uint8_t>& a, const LabelVector<uint8_t>& b)
{
    // For {1, 2, 3} and {1, 2} the loop stops at the end of the shorter one and gives 2; for equal
    // strings it gives their size.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

// Writes one filled object, then reads it in three ways: directly, byte-swapped, and through the
// stored type tree. Each result is written again and compared with the first bytes, which covers
// the whole layout at once. The single value checks are needed too, because equal bytes alone
// would not reveal a field that neither direction handles.
TEST_F(ManagedTransferKinds, EveryEntryTypeRoundTripsThroughWriterAndReaders)
{
    Ref<AllTypes> a = FilledAllTypes();
    const LabelVector<uint8_t> written = WriteManaged(a.get());
    // Writing calls the "before" hook alone and reading the "after" hook alone. The log is
    // compared whole, so a second call or a call of the wrong hook fails as well.
    EXPECT_EQ(HookLog(), std::vector<std::string>{"before AllTypes"});

    HookLog().clear();
    Ref<AllTypes> b = qv::New<AllTypes>();
    ReadManaged(written, b.get());
    EXPECT_EQ(HookLog(), std::vector<std::string>{"after AllTypes"});
    EXPECT_EQ(Bytes(WriteManaged(b.get())), Bytes(written)) << "what was read writes the same bytes";
    EXPECT_EQ(b->i64, -5000000000ll);
    EXPECT_EQ(Text(b->s), "hello");
    // CountingMatrix puts 4 in m01. A reader that mixed up rows and columns would leave 1 here.
    EXPECT_EQ(b->m.m01, 4.0f);
    EXPECT_EQ(b->mode, ByteMode::Blink);
    EXPECT_EQ(b->point.y, 9.5f);
    ASSERT_FALSE(b->item.IsNull());
    EXPECT_EQ(Text(b->item->name), "nested");
    // Compares pointers: the stored reference must lead back to the wrapper that already exists
    // for goA, not to a second wrapper.
    EXPECT_EQ(b->go.get(), wrapperA.get());
    ASSERT_FALSE(b->as.IsNull());
    EXPECT_EQ(Text(b->as->Data()[1]), "") << "a null string is written and read as the empty string";
    ASSERT_FALSE(b->ago.IsNull());
    EXPECT_EQ(b->ago->Data()[0].get(), wrapperB.get());
    EXPECT_TRUE(b->ago->Data()[1].IsNull());
    ASSERT_FALSE(b->litem.IsNull());
    EXPECT_EQ(b->litem->Count(), 1);
    EXPECT_EQ(Text(b->litem->get_Item(0)->name), "four");
    EXPECT_EQ(b->lu8->Count(), 3);

    // The other byte order: the bytes swapped by the stored layout read back to the same values.
    const TypeTree tree = TreeOfManaged(a.get());
    // The swap works in place, so it is given a copy; the unswapped bytes are still needed for the
    // comparisons below.
    LabelVector<uint8_t> swapped = written;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    // Guards the next step: if the swap had changed nothing, reading the bytes back would prove
    // nothing about the swapped reader.
    EXPECT_NE(Bytes(swapped), Bytes(written));
    Ref<AllTypes> c = qv::New<AllTypes>();
    ReadManagedSwapped(swapped, c.get());
    const LabelVector<uint8_t> rewritten = WriteManaged(c.get());
    EXPECT_EQ(Bytes(rewritten), Bytes(written)) << "first difference at " << FirstDifference(rewritten, written);

    // The version-tolerant reader over the same layout reads the same values.
    Ref<AllTypes> d = qv::New<AllTypes>();
    ReadManagedTolerant(written, tree, d.get());
    const LabelVector<uint8_t> tolerant = WriteManaged(d.get());
    EXPECT_EQ(Bytes(tolerant), Bytes(written)) << "first difference at " << FirstDifference(tolerant, written);
}

// The target's collections are set up before the read to show when storage is kept. The stored
// ai32 has three elements, like the array already there, so that array is filled in place. The
// stored au8 has five where the target has one, so a new array takes its place.
TEST_F(ManagedTransferKinds, ArraysAreReusedWhenTheirLengthMatchesAndListsKeepTheirCount)
{
    Ref<AllTypes> a = FilledAllTypes();
    const LabelVector<uint8_t> written = WriteManaged(a.get());
    Ref<AllTypes> b = qv::New<AllTypes>();
    b->ai32 = ArrayOf<int32_t>({0, 0, 0});
    qv::Array<int32_t>* same = b->ai32.get();
    b->au8 = ArrayOf<uint8_t>({0});
    qv::Array<uint8_t>* other = b->au8.get();
    // Capacity 8 but no elements. After the read Count() must be 2, the stored number, and not
    // anything taken from the capacity.
    b->li32 = qv::New<Gen::List<int32_t>>(8);
    ReadManaged(written, b.get());
    EXPECT_EQ(b->ai32.get(), same) << "length 3 matches: filled in place";
    EXPECT_NE(b->au8.get(), other);
    EXPECT_EQ(b->au8->Length(), 5);
    EXPECT_EQ(b->li32->Count(), 2);
    EXPECT_EQ(b->li32->get_Item(1), 5);
}

// Pins the exact stored bytes and type tree nodes of one small class. The expected bytes are put
// together by hand in field order, so a change in padding, matrix order, reference size or
// collection counts shows here even if writer and reader change together.
TEST_F(ManagedTransferKinds, GoldenBytesAndNodes)
{
    Ref<Golden> g = qv::New<Golden>();
    g->flag = true;
    g->after = 0x01020304;
    g->chars = ArrayOf<char16_t>({u'A', u'B'});
    g->bools = ArrayOf<bool>({true, false, true});
    g->m = CountingMatrix();
    // Replaces the 4 that CountingMatrix left in the fifth float, so the loop below has to treat
    // memory index 4 as a special case.
    g->m.m01 = 5.0f;
    g->some = wrapperA;
    // Capacity 8 with a single element, so a writer that stored the capacity or the unused slots
    // would differ from the expected bytes.
    g->list = qv::New<Gen::List<int32_t>>(8);
    g->list->Add(9);
    g->sbytes = ArrayOf<int8_t>({-1, 2, -3});

    // The flag takes one byte and three of padding, and 0x01020304 is stored low byte first. The
    // characters are a count of 2 and two bytes each, which ends on a multiple of four and needs
    // no padding. The three bools need one byte of it, which brings the total to 24.
    std::vector<uint8_t> expected = {1, 0, 0, 0, 4, 3, 2, 1, 2, 0, 0, 0, 'A', 0, 'B', 0, 3, 0, 0, 0, 1, 0, 1, 0};
    // Matrix: e00 e01 e02 e03 e10 ... = memory floats 0 4 8 12 1 5 9 13 ...
    const int order[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    // Stored row by row, while memory runs column by column: the element at row r and column c
    // comes from memory float c * 4 + r. So e01 takes float 4 and e12 takes float 9.
    for (int i : order)
    {
        float v = i == 4 ? 5.0f : float(i);
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        expected.insert(expected.end(), b, b + 4);
    }
    expected.insert(expected.end(), 12, 0); // null reference
    const int32_t id = goA->GetInstanceID();
    uint8_t idBytes[4];
    std::memcpy(idBytes, &id, 4);
    // A reference takes 12 bytes: here the object's instance ID in the first four, then eight zero
    // bytes. The null reference before it has the same size, with all twelve bytes zero.
    expected.insert(expected.end(), idBytes, idBytes + 4);
    expected.insert(expected.end(), 8, 0);
    expected.insert(expected.end(), {1, 0, 0, 0, 9, 0, 0, 0}); // list: count, not capacity
    // Count 3, then -1, 2 and -3 as single bytes (0xff, 2, 0xfd), then one byte of padding.
    expected.insert(expected.end(), {3, 0, 0, 0, 0xff, 2, 0xfd, 0});
    EXPECT_EQ(Bytes(WriteManaged(g.get())), expected);
    // Byte 28 is the start of e01, after 24 bytes of earlier fields and the 4 of e00. The value
    // there is 5.0f, or 0x40A00000, whose low byte comes first and is 0.
    EXPECT_EQ(float(expected[16 + 8 + 4]), 0.0f);

    const TypeTree tree = TreeOfManaged(g.get());
    std::string nodes;
    // Flattens the tree to one line per node: level, type, name, byte size, meta flag in
    // hexadecimal and an array mark. Depth is given by the level number alone, so the order of the
    // lines matters.
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
    {
        TypeTreeIterator n(&tree, i);
        char line[200];
        std::snprintf(line, sizeof line, "%d %s %s %d %x%s\n", int(n->m_Level), n.Type(), n.Name(), n->m_ByteSize,
                      n->m_MetaFlag, n->m_IsArray ? " array" : "");
        nodes += line;
    }
    // A size of -1 stands on the nodes whose data varies in length, and on those that contain
    // them, up to the root. The matrix has a fixed 64 bytes, sixteen floats of four.
    const std::string head = "0 Golden Base -1 8000\n"
                             "1 UInt8 flag 1 4100\n"
                             "1 int after 4 0\n"
                             "1 vector chars -1 2004000\n"
                             "2 Array Array -1 2000000 array\n"
                             "3 int size 4 2000000\n"
                             "3 UInt16 data 2 2000000\n"
                             "1 vector bools -1 c100\n"
                             "2 Array Array -1 4100 array\n"
                             "3 int size 4 100\n"
                             "3 UInt8 data 1 100\n"
                             "1 Matrix4x4f m 64 0\n"
                             "2 float e00 4 0\n"
                             "2 float e01 4 0\n";
    // The listing stops after the second matrix element, so only that much is compared as a
    // prefix. The references, the list and the signed bytes are looked for further on in the text.
    EXPECT_EQ(nodes.substr(0, head.size()), head) << nodes;
    EXPECT_NE(nodes.find("1 PPtr<$GameObject> none 12 0\n2 int m_FileID 4 1\n2 SInt64 m_PathID 8 1\n"),
              std::string::npos)
        << nodes;
    EXPECT_NE(nodes.find("1 vector list -1 0\n2 Array Array -1 0 array\n3 int size 4 0\n3 int data 4 0\n"),
              std::string::npos)
        << nodes;
    EXPECT_NE(nodes.find("1 vector sbytes -1 4000\n2 Array Array -1 0 array\n"), std::string::npos) << nodes;
}

// Feeds hand-made bytes to the swapping reader, so the result does not depend on SwapObjectBytes
// being right. Read without swapping, the second field would be 0x2a000000, or 704643072, in place
// of 42.
TEST_F(ManagedTransferKinds, ByteSwappedValuesReadReversed)
{
    Ref<Golden> g = qv::New<Golden>();
    const std::vector<uint8_t> stored = {0x01, 0, 0, 0, 0, 0, 0, 0x2a};
    // flag (one byte and padding), then "after" stored big-endian.
    LabelVector<uint8_t> bytes(stored.begin(), stored.end());
    // The zeros give the fields after these two something to read: the counts that follow come out
    // as 0, so no elements are expected. Just the first two fields are checked.
    bytes.resize(bytes.size() + 64, 0);
    ReadManagedSwapped(bytes, g.get());
    EXPECT_TRUE(g->flag);
    EXPECT_EQ(g->after, 42);
}

// Two stored counts that cannot be right: 0x7fffffff with two bytes of data behind it, then -2
// with none. Both must leave an empty array rather than a null one, and the fields read before the
// count must keep their values.
TEST_F(ManagedTransferKinds, DamagedCountsAreRefusedWithoutAllocating)
{
    Ref<Golden> g = qv::New<Golden>();
    // Starts with one character, so a length of 0 afterwards shows that the refused count replaced
    // the old array and did not just leave the field alone.
    g->chars = ArrayOf<char16_t>({u'x'});
    // flag, after, then a count far beyond the data.
    const std::vector<uint8_t> stored = {1, 0, 0, 0, 5, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 1, 2};
    LabelVector<uint8_t> bytes(stored.begin(), stored.end());
    ConsoleCapture console;
    ReadManaged(bytes, g.get());
    ASSERT_FALSE(g->chars.IsNull());
    EXPECT_EQ(g->chars->Length(), 0) << "refused: left an empty collection";
    EXPECT_EQ(g->after, 5);

    const std::vector<uint8_t> negative = {1, 0, 0, 0, 5, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff};
    LabelVector<uint8_t> bytes2(negative.begin(), negative.end());
    ReadManaged(bytes2, g.get());
    EXPECT_EQ(g->chars->Length(), 0);
}

// A nested object that cannot be made must still have its bytes consumed, because the stream has
// no markers to find the next field by. If nothing were read for it, the 7 stored for its int
// would be taken as the count of the array that follows.
TEST_F(ManagedTransferKinds, AnObjectThatCannotBeCreatedIsReadIntoScratch)
{
    ConsoleCapture console;
    Ref<HoldsUnmakeable> h = qv::New<HoldsUnmakeable>();
    // first, the nested object's int and string, an array of 2 such objects, last.
    std::vector<uint8_t> stored = {1, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'h', 'i', 0, 0, 2, 0, 0, 0};
    // Each array element is eight bytes: the int 8 and a string of length 0, which has no
    // characters and needs no padding.
    for (int i = 0; i < 2; ++i)
        stored.insert(stored.end(), {8, 0, 0, 0, 0, 0, 0, 0});
    stored.insert(stored.end(), {9, 0, 0, 0});
    LabelVector<uint8_t> bytes(stored.begin(), stored.end());
    ReadManaged(bytes, h.get());
    EXPECT_EQ(h->first, 1);
    EXPECT_TRUE(h->broken.IsNull());
    EXPECT_EQ(h->last, 9) << "the commands after the missing objects stayed in step";
}

// Writes a VtOld object and reads its bytes into a VtNew, guided by the type tree of the old
// class. Fields are matched by name, with a registered rename as the second way to find one. Where
// no stored value can be used, the field keeps what it held before the read.
TEST_F(ManagedTransferKinds, VersionTolerantReadsRenamedConvertedAndMissingFields)
{
    Ref<VtOld> old = qv::New<VtOld>();
    old->count = -12;
    old->ratio = 2.5f;
    old->oldName = 99;
    old->text = 5;
    old->pos = {1, 2, 3};
    old->shorts = ArrayOf<int16_t>({-1, 2});
    old->inner = qv::New<HookedItem>();
    old->inner->value = 31;
    const LabelVector<uint8_t> bytes = WriteManaged(old.get());
    const TypeTree stored = TreeOfManaged(old.get());

    RegisterBuiltinConversions(); // as the persistent manager does at start-up
    // The arguments are the class being read, the stored name and the present name. This has to
    // come before the read, or newName would find nothing stored for it.
    RegisterFieldRename("VtNew", "oldName", "newName");
    Ref<VtNew> now = qv::New<VtNew>();
    // Values unlike any default are set before the read, so a field that was left alone can be
    // told from one that was reset to zero or null.
    now->ratio = 1234;
    now->text = S("kept");
    now->missing = 77;
    // Drops what the write above logged, so the list compared below holds the read's hooks alone.
    HookLog().clear();
    ReadManagedTolerant(bytes, stored, now.get());
    EXPECT_EQ(now->count, -12) << "SInt16 converts to int";
    EXPECT_EQ(now->ratio, 1234) << "float has no conversion to int: kept";
    EXPECT_EQ(now->newName, 99) << "found under its old name";
    EXPECT_EQ(Text(now->text), "kept") << "a stored int has no conversion to a string: kept";
    EXPECT_EQ(now->missing, 77);
    EXPECT_EQ(now->pos.z, 3.0f);
    ASSERT_FALSE(now->shorts.IsNull());
    ASSERT_EQ(now->shorts->Length(), 2);
    EXPECT_EQ(now->shorts->Data()[0], -1);
    ASSERT_FALSE(now->inner.IsNull());
    EXPECT_EQ(now->inner->value, 31);
    // The nested object's hook runs before that of the object holding it, so the outer hook can
    // rely on its inner object being complete.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"after HookedItem", "after VtNew"}));

    HookLog().clear();
    // The same read with callbacks turned off: the log was emptied just before and has to stay
    // empty.
    ReadManagedTolerant(bytes, stored, now.get(), kSkipSerializationCallbacks);
    EXPECT_TRUE(HookLog().empty());
    // Renames and converters are registered globally, so they are cleared to keep them from
    // affecting the tests that run later in this process.
    ClearFieldRenames();
    ClearConverters();
}

namespace
{
// Replaces one chosen ID and returns the others unchanged. Each ID asked for is recorded in order,
// including the 0 of a null reference, so a test can check which references were visited. The list
// keeps growing over several passes.
class MapIDs : public GenerateIDFunctor
{
  public:
    int32_t from = 0, to = 0;
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        seen.push_back(id);
        return id == from ? to : id;
    }
};
} // namespace

// Runs three passes over one object: mapping without storing, mapping with storing, and mapping to
// an object of the wrong class. The passes build on each other, since the third starts from the
// references the second one stored.
TEST_F(ManagedTransferKinds, RemapperMapsReferencesAndRefusesAClassMismatch)
{
    Ref<RemapSubject> r = qv::New<RemapSubject>();
    r->go = wrapperA;
    r->gos = ArrayOf<Ref<TarvoEngine::GameObject>>({wrapperA, Ref<TarvoEngine::GameObject>()});
    MapIDs map;
    map.from = goA->GetInstanceID();
    map.to = goB->GetInstanceID();
    {
        PPtrRemapper remapper(map, 0, false);
        TransferManagedObject(remapper, r.get(), &RemapSubject::s_Type, nullptr);
    }
    // Checked before the second pass, which would add to it. The entries are go, then the two
    // elements of gos, the second being null and so 0. The null goList adds none, as it has no
    // elements.
    EXPECT_EQ(map.seen, (std::vector<int32_t>{goA->GetInstanceID(), goA->GetInstanceID(), 0}));
    EXPECT_EQ(r->go.get(), wrapperA.get()) << "no write-back";
    EXPECT_TRUE(r->goList.IsNull());
    {
        PPtrRemapper remapper(map, 0, true);
        TransferManagedObject(remapper, r.get(), &RemapSubject::s_Type, nullptr);
    }
    EXPECT_EQ(r->go.get(), wrapperB.get());
    EXPECT_EQ(r->gos->Data()[0].get(), wrapperB.get());
    ASSERT_FALSE(r->goList.IsNull()) << "a null list is stored back empty with write-back";
    EXPECT_EQ(r->goList->Count(), 0);

    // An ID whose object is of a class that does not fit the field gives null.
    Transform* transform = goB->QueryComponent<Transform>();
    ASSERT_NE(transform, nullptr);
    // The field refers to goB since the pass before, so the mapping has to start from goB's ID. It
    // leads to a Transform, which a GameObject field cannot hold.
    map.from = goB->GetInstanceID();
    map.to = transform->GetInstanceID();
    {
        PPtrRemapper remapper(map, 0, true);
        TransferManagedObject(remapper, r.get(), &RemapSubject::s_Type, nullptr);
    }
    EXPECT_TRUE(r->go.IsNull());
}

// Takes a script instance through its behaviour: bind a script, fill the managed fields, write,
// then read into a second behaviour that was never bound. That one has to find the script from the
// stored reference before it can make an instance and read the fields, so the script must stay
// alive until the reads are checked.
TEST_F(ManagedTransferKinds, ScriptBehaviourRoundTripsItsScriptNameAndFields)
{
    GameScript* script = CreateGameScriptForClass(&ScriptSubject::s_Type);
    ASSERT_NE(script, nullptr);
    auto* source =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The binding comes first because GetInstance() is used right after it to reach the managed
    // object, whose class is decided by the script.
    source->BindScriptBeforeRead(script->GetInstanceID(), script);
    auto* instance = static_cast<ScriptSubject*>(source->GetInstance());
    ASSERT_NE(instance, nullptr);
    instance->health = 42;
    instance->title = S("hero");
    instance->weights = ArrayOf<float>({0.5f, 1.5f});
    instance->item = MakeItem(6, "six");

    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    source->TransferBinaryStreamWriter(writer);

    auto* target =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    {
        BinaryStreamReader reader(0);
        // Inside this block "source" is the byte range being read and hides the behaviour of the
        // same name. The range points into bytes, which must stay unchanged until the cursor has
        // ended.
        MemoryRangeCacher source(bytes.data(), bytes.size(), "behaviour");
        reader.GetCursor().Begin(source, 0, bytes.size());
        target->TransferBinaryStreamReader(reader);
        // End() gives the position reached. Its being equal to the size shows that the reader
        // consumed exactly what the writer produced, with no field left over.
        EXPECT_EQ(reader.GetCursor().End(), bytes.size());
    }
    EXPECT_EQ(target->GetScriptInstanceID(), script->GetInstanceID());
    auto* read = static_cast<ScriptSubject*>(target->GetInstance());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->health, 42);
    EXPECT_EQ(Text(read->title), "hero");
    ASSERT_FALSE(read->weights.IsNull());
    EXPECT_EQ(read->weights->Data()[1], 1.5f);
    EXPECT_EQ(Text(read->item->name), "six");

    // The type tree describes the managed fields under the behaviour's own.
    TypeTree tree;
    {
        TypeTreeBuilder builder(tree, 0, source, 0);
        builder.TransferRoot(*source, "GameBehaviour");
    }
    // The names of all nodes are searched at any depth, so this proves that the field is described
    // but not where it stands.
    bool hasHealth = false;
    for (size_t i = 0; i < tree.m_Nodes.size(); ++i)
        hasHealth = hasHealth || std::string(TypeTreeIterator(&tree, i).Name()) == "health";
    EXPECT_TRUE(hasHealth);

    DestroySingleObject(target);
    DestroySingleObject(source);
    DestroySingleObject(script);
}

// First checks that a remap pass without write-back does not unbind the script, even though the
// script's ID maps to 0. The behaviour is then written while its script exists and read after the
// script is destroyed, so the stored reference leads nowhere.
TEST_F(ManagedTransferKinds, ScriptBehaviourWithAMissingScriptSkipsTheScriptFields)
{
    GameScript* script = CreateGameScriptForClass(&ScriptSubject::s_Type);
    ASSERT_NE(script, nullptr);
    auto* source =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    source->BindScriptBeforeRead(script->GetInstanceID(), script);
    // Kept to compare by pointer after the remap pass: an instance made anew with equal fields
    // would not pass.
    ScriptingObjectPtr instance = source->GetInstance();
    ASSERT_NE(instance, nullptr);

    // A remap pass that does not write back leaves the binding and the instance alone.
    MapIDs map;
    map.from = script->GetInstanceID();
    map.to = 0;
    {
        PPtrRemapper remapper(map, 0, false);
        source->TransferPPtrRemapper(remapper);
    }
    EXPECT_EQ(source->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(source->GetInstance(), instance);

    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    source->TransferBinaryStreamWriter(writer);
    // Both are destroyed after the write and before the read. The bytes therefore still hold the
    // script's fields, but no script is left to say how to read them.
    DestroySingleObject(source);
    DestroySingleObject(script);

    auto* target =
        static_cast<GameBehaviour*>(Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    BinaryStreamReader reader(0);
    MemoryRangeCacher cacher(bytes.data(), bytes.size(), "behaviour");
    reader.GetCursor().Begin(cacher, 0, bytes.size());
    target->TransferBinaryStreamReader(reader);
    reader.GetCursor().End();
    EXPECT_EQ(target->GetInstance(), nullptr) << "no script, no instance, no script fields";
    DestroySingleObject(target);
}

// Gradient, curve and offset fields are managed objects around native data, and the data is stored
// inline in the native layout. A null field is written as a default object, so the reader makes an
// object where the writer had none. The test checks fixed offsets first, then both readers.
TEST_F(ManagedTransferKinds, ValuesHeldByReferenceUseTheirNativeLayouts)
{
    // A gradient's constructor makes its native gradient through an internal call.
    qv::RegisterInternalCalls(&GradientInternalCalls);
    Ref<Held> h = qv::New<Held>();
    h->gradient = qv::New<TarvoEngine::Gradient>();
    ::Gradient& g = *h->gradient->GetNative();
    g.keys[0] = ColorRGBAf(1, 0.5f, 0.25f, 1);
    g.colorTimes[1] = 0xffff;
    g.numColorKeys = 2;
    g.numAlphaKeys = 3;
    g.mode = 1;
    // One null element: the array must keep its length of 1, and the element must come back as an
    // object.
    h->offsets = ArrayOf<Ref<TarvoEngine::RectOffset>>({Ref<TarvoEngine::RectOffset>()});
    h->after = 5;
    const LabelVector<uint8_t> bytes = WriteManaged(h.get());
    EXPECT_TRUE(h->curve.IsNull()) << "the writer does not store the default object it wrote";

    // Gradient: 128 bytes of keys, 16 + 16 of times, the mode, the two counts, 2 bytes of padding.
    ASSERT_GE(bytes.size(), 168u);
    float red;
    std::memcpy(&red, bytes.data(), 4);
    EXPECT_EQ(red, 1.0f);
    // The color times start after the 128 bytes of keys and take two bytes each, so index 1 is at
    // byte 130. Its value 0xffff fills both bytes.
    EXPECT_EQ(bytes[128 + 2], 0xff);
    EXPECT_EQ(bytes[160], 1) << "m_Mode comes before the counts";
    EXPECT_EQ(bytes[164], 2);
    EXPECT_EQ(bytes[165], 3);
    EXPECT_EQ(bytes[166], 0);
    EXPECT_EQ(bytes[167], 0);
    // A null curve is written as a new curve: no keys, clamp, clamp, default order.
    int32_t curve[4];
    // The curve begins at 168, where the padded gradient ends. The first three of the four
    // integers are checked: the key count and the two clamp modes.
    std::memcpy(curve, bytes.data() + 168, 16);
    EXPECT_EQ(curve[0], 0);
    EXPECT_EQ(curve[1], 2);
    EXPECT_EQ(curve[2], 2);

    Ref<Held> r = qv::New<Held>();
    ReadManaged(bytes, r.get());
    ASSERT_FALSE(r->gradient.IsNull());
    EXPECT_EQ(r->gradient->GetNative()->numAlphaKeys, 3);
    EXPECT_EQ(r->gradient->GetNative()->mode, 1);
    ASSERT_FALSE(r->curve.IsNull()) << "readers give a null field a new object";
    ASSERT_FALSE(r->offsets.IsNull());
    ASSERT_EQ(r->offsets->Length(), 1);
    EXPECT_FALSE(r->offsets->Data()[0].IsNull());
    EXPECT_EQ(r->after, 5);
    // The object read has a real curve and a real offset where the written one had nulls. Equal
    // bytes confirm that a null and a default object are stored alike.
    EXPECT_EQ(Bytes(WriteManaged(r.get())), Bytes(bytes));

    const TypeTree tree = TreeOfManaged(h.get());
    TypeTreeIterator gradient = TypeTreeIterator(&tree, 0).Children();
    ASSERT_FALSE(gradient.IsNull());
    EXPECT_STREQ(gradient.Type(), "Gradient");
    // 128 bytes of keys, 32 of times, 4 for the mode and 2 for the counts make 166. The two bytes
    // of padding that bring the data to 168 are not part of the node's size.
    EXPECT_EQ(gradient->m_ByteSize, 166);
    EXPECT_EQ(gradient->m_Version, 2);
    EXPECT_STREQ(gradient.Children().Type(), "ColorRGBA");
    EXPECT_EQ(gradient.Children()->m_MetaFlag & 0x1u, 0x1u);

    // Version-tolerant: the same layout reads the same values.
    Ref<Held> v = qv::New<Held>();
    ReadManagedTolerant(bytes, tree, v.get());
    EXPECT_EQ(Bytes(WriteManaged(v.get())), Bytes(bytes));
}
