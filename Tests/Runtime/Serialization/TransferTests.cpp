// In this file: stream transfers; the version-tolerant reader; the pointer remapper; type trees; basic type transfers;
// gradients.

#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/SerializedFileWriter.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/Serialization/SerializationTestTypes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The object is taken by non-const reference because the same Transfer method also serves the
// readers, which assign to the fields. The result holds the root's bytes alone, so tests can
// compare its size with a layout added up by hand.
template <typename T> LabelVector<uint8_t> WriteObject(T& object, uint32_t flags = 0)
{
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(flags, bytes);
    writer.TransferRoot(object, T::GetTypeString());
    return bytes;
}

// Returns the position at which the cursor ended. Equal to bytes.size() it shows that the whole
// stream was consumed, and after a read of truncated data it can be larger than the buffer. The
// reader type is a parameter so that plain and swapped reads share this path.
template <typename Reader, typename T>
uint64_t ReadObject(const LabelVector<uint8_t>& bytes, T& object, uint32_t flags = 0)
{
    Reader reader(flags);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(readerSource, 0, bytes.size());
    reader.TransferRoot(object, T::GetTypeString());
    return reader.GetCursor().End();
}

// The tree is built from a live object through the same Transfer method that writes the bytes, so
// the two agree as long as both come from the same type.
template <typename T> TypeTree TreeOf(T& object)
{
    TypeTree tree;
    GenerateTypeTree(object, T::GetTypeString(), tree, 0);
    return tree;
}

// Stored has no effect on the read and only names, at the call, the type that wrote the bytes. The
// layout actually used comes from the tree. The iterator points into that tree, so it has to live
// until End returns, which a temporary passed in the call does.
template <typename T, typename Stored>
uint64_t ReadTolerant(const LabelVector<uint8_t>& bytes, const TypeTree& stored, T& object, uint32_t flags = 0)
{
    (void)sizeof(Stored);
    MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(flags, TypeTreeIterator(&stored, 0), readerSource, 0, bytes.size());
    reader.TransferRoot(object, T::GetTypeString());
    return reader.End();
}

// The Align call after the single byte pushes the string's length to offset 4, so bytes 1 to 3 are
// padding that a test can look at.
struct OneByte
{
    uint8_t v = 0;
    std::string s;
    static const char* GetTypeString() { return "OneByte"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(v, "v");
        t.Align();
        t.Transfer(s, "s");
    }
};
} // namespace

TEST(TransferStream, StringAndAlignmentLayout)
{
    struct Case
    {
        // Each size is 4 for the byte and its padding, 4 for the length, then the text rounded up
        // to a multiple of 4. "abcde" gives 4 + 4 + 8 = 16, "abcd" needs no padding and gives 12,
        // and the empty string stops after its length at 8.
        const char* text;
        size_t size;
    } cases[] = {{"abcde", 4 + 4 + 5 + 3}, {"", 4 + 4}, {"abcd", 4 + 4 + 4}};
    for (const Case& c : cases)
    {
        OneByte o;
        o.v = 9;
        o.s = c.text;
        LabelVector<uint8_t> bytes = WriteObject(o);
        EXPECT_EQ(bytes.size(), c.size) << c.text;
        EXPECT_EQ(bytes[0], 9);
        // The OR is zero only if all three padding bytes are zero, so the writer may not leave old
        // memory contents in the gap.
        EXPECT_EQ(bytes[1] | bytes[2] | bytes[3], 0);
        OneByte back;
        EXPECT_EQ(ReadObject<BinaryStreamReader>(bytes, back), bytes.size());
        EXPECT_EQ(back.s, c.text);
    }
}

TEST(TransferStream, EveryKindReadsWhatTheWriterWrote)
{
    TestSample sample = MakeFilledSample(3);
    sample.ref.id = 1234;
    // One element refers to something and one is a null reference, so both kinds go through the
    // array path.
    sample.refs = {TestRef{2}, TestRef{0}};
    const LabelVector<uint8_t> bytes = WriteObject(sample);
    TypeTree tree = TreeOf(sample);

    TestSample plain;
    EXPECT_EQ(ReadObject<BinaryStreamReader>(bytes, plain), bytes.size());
    EXPECT_TRUE(plain == sample);

    LabelVector<uint8_t> swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    // If the swap had left the bytes alone, the two swapped reads below would only repeat the
    // plain ones and prove nothing about byte order.
    EXPECT_NE(swapped, bytes);
    TestSample fromSwapped;
    EXPECT_EQ(ReadObject<SwappedBinaryStreamReader>(swapped, fromSwapped), bytes.size());
    EXPECT_TRUE(fromSwapped == sample);

    TestSample tolerant;
    ReadTolerant<TestSample, TestSample>(bytes, tree, tolerant);
    EXPECT_TRUE(tolerant == sample);

    TestSample tolerantSwapped;
    ReadTolerant<TestSample, TestSample>(swapped, tree, tolerantSwapped, kSwapEndianess);
    EXPECT_TRUE(tolerantSwapped == sample);
}

namespace
{
// A translation that places the own file's objects at base + 2 x path ID up to a highest path ID,
// as a preallocated load does, and counts its calls.
constexpr int32_t kOwnBase = 5000;
// With the base of 5000, path ID 1 gives 5002 and path ID 40 gives 5080, while 41 lies outside and
// gives 0.
constexpr int64_t kOwnHighest = 40;
// The translation is installed as a plain function pointer and cannot carry state, so the count
// lives here. It has to be set back to zero before each read that is measured.
int g_TranslationCalls = 0;
int32_t CountingTranslation(int32_t fileID, int64_t pathID)
{
    ++g_TranslationCalls;
    // Other files get numbers far from the own file's range, so a mix-up shows: file 2 with path
    // ID 5 gives 902005, and file -1 with path ID 7 gives 899007.
    if (fileID != 0)
        return 900000 + fileID * 1000 + static_cast<int32_t>(pathID % 1000);
    // The range is checked on the 64-bit path ID before the cast. Cast first, a path ID of 1 << 40
    // would lose its upper bits and turn into 0, which is inside the range.
    return pathID < 0 || pathID > kOwnHighest ? 0 : static_cast<int32_t>(kOwnBase + 2 * pathID);
}
void NoReverse(int32_t, int32_t& fileID, int64_t& pathID)
{
    fileID = 0;
    pathID = 0;
}
} // namespace

// References of the file being read to its own objects are translated by the reader in place
// while the loader says where they are; the answers are the installed translation's, and only
// other references reach it.
TEST(TransferStream, OwnFileReferencesTranslatedInPlaceAsTheTranslationWould)
{
    const TransferIDTranslation translation = {&CountingTranslation, &NoReverse};
    // The translation is installed by address. It is declared before this guard and therefore
    // destroyed after it, so the installed pointer does not dangle while the guard is alive.
    const ScopedGlobal<const TransferIDTranslation*> installed(&SetTransferIDTranslation, &translation, nullptr);
    // The path IDs sit on the edges of the own range: 40 is the last one inside and 41 the first
    // outside, with a negative one, one wider than 32 bits and the null reference 0. Files 2 and
    // -1 are not the own file, so the in-place shortcut must leave them to the translation.
    struct Case
    {
        int32_t fileID;
        int64_t pathID;
        bool reachesTranslation; // with the own file's IDs set
    } cases[] = {
        {0, 1, false},
        {0, kOwnHighest, false},
        {0, kOwnHighest + 1, false},
        {0, -3, false},
        {0, int64_t(1) << 40, false},
        {0, 0, false},
        {2, 5, true},
        {-1, 7, true},
    };
    OwnFileInstanceIDs own;
    own.base = kOwnBase;
    own.highest = kOwnHighest;
    for (const Case& c : cases)
    {
        // A stored reference is a 4-byte file ID followed directly by an 8-byte path ID. The two
        // are copied separately because a struct holding both would normally have padding before
        // the 64-bit member.
        LabelVector<uint8_t> bytes(12);
        memcpy(bytes.data(), &c.fileID, 4);
        memcpy(bytes.data() + 4, &c.pathID, 8);
        // Read without the own file's IDs, with them, and inside a read of another file started
        // within one that has them (the outer file's IDs must not reach it).
        int32_t answers[3] = {-1, -1, -1};
        int calls[3] = {0, 0, 0};
        for (int mode = 0; mode < 3; ++mode)
        {
            // Mode 0 sets null twice, mode 1 sets the own IDs twice, and mode 2 sets them outside
            // and null inside. In mode 2 the inner null has to hide the outer IDs, so that mode
            // must behave just like mode 0.
            const OwnFileInstanceIDsScope outer(mode != 0 ? &own : nullptr);
            const OwnFileInstanceIDsScope inner(mode == 1 ? &own : nullptr);
            g_TranslationCalls = 0;
            // This flag makes the reader turn stored file and path IDs into instance IDs. With
            // flags of 0 the stored number comes back unchanged, as
            // ReferencesWithoutFileFlagKeepTheInstanceID checks.
            BinaryStreamReader reader(kReadWriteFromSerializedFile);
            MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
            reader.GetCursor().Begin(source, 0, bytes.size());
            TestRef ref;
            ref.id = -1;
            reader.Transfer(ref, "ref");
            EXPECT_EQ(reader.GetCursor().End(), 12u);
            answers[mode] = ref.id;
            calls[mode] = g_TranslationCalls;
        }
        // Both scopes are gone here. A pointer left behind would still lead to own, which is a
        // local of this test.
        EXPECT_EQ(t_OwnFileInstanceIDs, nullptr);
        EXPECT_EQ(answers[1], answers[0]) << c.fileID << " " << c.pathID;
        EXPECT_EQ(answers[2], answers[0]) << c.fileID << " " << c.pathID;
        EXPECT_EQ(calls[2], calls[0]) << c.fileID << " " << c.pathID;
        // A path ID of 0 is a null reference and is answered without asking the translation, even
        // when no own-file IDs are set.
        EXPECT_EQ(calls[0], c.pathID != 0 ? 1 : 0) << c.fileID << " " << c.pathID;
        // With the IDs set, own-file references outside the range, such as 41 or -3, must also be
        // answered in place. They read as 0, the translation's own answer, without a call.
        EXPECT_EQ(calls[1], c.reachesTranslation ? 1 : 0) << c.fileID << " " << c.pathID;
    }
}

// Both helpers run with flags of 0 here, so the instance ID itself goes into the stream and no
// translation has to be installed.
TEST(TransferStream, ReferencesWithoutFileFlagKeepTheInstanceID)
{
    TestSample s;
    s.ref.id = 5678;
    LabelVector<uint8_t> bytes = WriteObject(s);
    // m_Ref follows the fixed part; find the file ID and a zero path ID in the stream.
    TestSample back;
    ReadObject<BinaryStreamReader>(bytes, back);
    EXPECT_EQ(back.ref.id, 5678);
}

namespace
{
// An empty collection takes just its 4-byte count. In a buffer of zeros the three counts therefore
// sit at offsets 0, 4 and 8, which lets a test damage one and leave those before it valid.
struct Ints
{
    std::vector<int32_t> ints;
    std::vector<std::string> strings;
    std::map<int32_t, int32_t> table;
    static const char* GetTypeString() { return "Ints"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(ints, "ints");
        t.Transfer(strings, "strings");
        t.Transfer(table, "table");
    }
};
} // namespace

TEST(TransferStream, HostileCountsAreRefusedBeforeAllocation)
{
    const int32_t counts[] = {-1, 0x7FFFFFFF, 1000};
    for (int which = 0; which < 3; ++which)
        for (int32_t count : counts)
        {
            // Sixteen zero bytes hold the three counts and 4 spare bytes. Even for the first
            // collection only 12 bytes follow its count, so 1000 elements cannot fit, and neither
            // can the negative or the largest count.
            LabelVector<uint8_t> bytes(16, 0);
            memcpy(bytes.data() + 4 * which, &count, 4);
            Ints v;
            v.ints = {1, 2};
            ConsoleCapture console;
            ReadObject<BinaryStreamReader>(bytes, v);
            const std::string log = console.Text();
            if (count != 0)
            {
                EXPECT_NE(log.find("is corrupted! Remove it and launch tarvo again!"), std::string::npos)
                    << which << " " << count;
            }
            // Sixteen bytes could hold at most four 4-byte elements, and a string needs at least
            // its own 4-byte length. A larger size would mean that the hostile count had been
            // believed.
            EXPECT_LE(v.ints.size(), 4u);
            EXPECT_LE(v.strings.size(), 4u);
        }
}

namespace
{
// The member pad is never transferred. The gap in the stream comes from Align, which puts the
// count of values at offset 4 and the values themselves at offset 8.
struct Flags
{
    bool enabled = false;
    uint8_t pad[3] = {};
    std::vector<int32_t> values;
    int32_t after = 0;
    static const char* GetTypeString() { return "Flags"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(enabled, "m_Enabled");
        t.Align();
        t.Transfer(values, "m_Values");
        t.Transfer(after, "m_After");
    }
};
} // namespace

// A stored bool byte other than 0 or 1 reads as true (never copied into the bool as it is); a
// refused count leaves the rest of the object zero instead of reading real bytes at the wrong offset.
TEST(TransferStream, HostileBoolBytesAndFieldsAfterARefusedCount)
{
    Flags written;
    written.enabled = true;
    written.values = {7, 8};
    written.after = 99;
    const LabelVector<uint8_t> good = WriteObject(written);
    // The parts are the bool with its padding, the count, two values of 4 bytes and the last
    // field, 20 bytes together. The fixed offsets used below rest on this layout.
    ASSERT_EQ(good.size(), 4u + 4u + 8u + 4u);
    const TypeTree tree = TreeOf(written);
    for (uint8_t byte : {0x02, 0x80, 0xFF})
    {
        LabelVector<uint8_t> bytes = good;
        // The byte is patched into the stream because a C++ bool can hold only true or false.
        // Copying such a byte straight into a bool would be undefined behaviour, so a reader has
        // to compare it with zero instead.
        bytes[0] = byte;
        Flags direct, tolerant;
        ReadObject<BinaryStreamReader>(bytes, direct);
        ReadTolerant<Flags, Flags>(bytes, tree, tolerant);
        EXPECT_TRUE(direct.enabled) << int(byte);
        EXPECT_TRUE(tolerant.enabled) << int(byte);
        EXPECT_EQ(direct.after, 99);
    }
    LabelVector<uint8_t> bytes = good;
    const int32_t hostile = 1000;
    // Offset 4 holds the count of values. A count of 1000 would need 4000 bytes where only 12
    // remain, so it is refused.
    memcpy(bytes.data() + 4, &hostile, 4);
    Flags back;
    // Starting at -1 separates a field that the reader set to zero from one it never touched.
    back.after = -1;
    ConsoleCapture console;
    ReadObject<BinaryStreamReader>(bytes, back);
    const std::string log = console.Text();
    EXPECT_NE(log.find("is corrupted"), std::string::npos);
    EXPECT_TRUE(back.values.empty());
    EXPECT_EQ(back.after, 0); // not the stored 7 that follows the count
}

TEST(TransferStream, ReadingPastTheEndZeroFillsAndReportsOnce)
{
    TestSample s = MakeFilledSample(1);
    LabelVector<uint8_t> bytes = WriteObject(s);
    // Ten bytes are enough for the first fields only, so many later reads fail, yet they have to
    // share a single message.
    bytes.resize(10);
    // The target starts with other non-zero contents. A zero found afterwards was therefore
    // written by the reader and is not a default left in place.
    TestSample back = MakeFilledSample(2);
    ConsoleCapture console;
    const uint64_t end = ReadObject<BinaryStreamReader>(bytes, back);
    const std::string log = console.Text();
    // The cursor keeps advancing over fields whose bytes do not exist, so its final position lies
    // beyond the 10 bytes supplied.
    EXPECT_GT(end, bytes.size());
    size_t hits = 0;
    for (size_t p = log.find("is corrupted"); p != std::string::npos; p = log.find("is corrupted", p + 1))
        ++hits;
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(back.longValue, 0);
}

namespace
{
struct Pair16
{
    int16_t x = 0, y = 0;
    static const char* GetTypeString() { return "Pair16"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(x, "x");
        t.Transfer(y, "y");
    }
};

// A fixed layout of 22 bytes: a record the readers check once per span when a block holds it.
struct FixedRecord
{
    int32_t a = 0;
    float b = 0;
    bool c = false;
    uint8_t d = 0;
    Pair16 p;
    double e = 0;
    static const char* GetTypeString() { return "FixedRecord"; }
    template <typename TF> void Transfer(TF& t)
    {
        // The fields are stored without gaps, since nothing here calls Align. They start at
        // offsets 0, 4, 8, 9, 10 and 14, so the double is not aligned in the stream and the record
        // cannot be copied as a whole into the struct.
        t.Transfer(a, "a");
        t.Transfer(b, "b");
        t.Transfer(c, "c");
        t.Transfer(d, "d");
        t.Transfer(p, "p");
        t.Transfer(e, "e");
    }
    // Field values from their stored bytes: what a reader must give for the bytes [0, valid) of
    // the record (a field not wholly inside reads zero).
    static FixedRecord Expected(const FixedRecord& w, size_t valid)
    {
        // Each limit is the offset at which the field ends. With 12 valid bytes a, b, c, d and p.x
        // are kept while p.y and e are zero, and with 21 the double is still zero because its last
        // byte is absent.
        FixedRecord r;
        r.a = valid >= 4 ? w.a : 0;
        r.b = valid >= 8 ? w.b : 0;
        r.c = valid >= 9 ? w.c : false;
        r.d = valid >= 10 ? w.d : 0;
        r.p.x = valid >= 12 ? w.p.x : 0;
        r.p.y = valid >= 14 ? w.p.y : 0;
        r.e = valid >= 22 ? w.e : 0;
        return r;
    }
    bool operator==(const FixedRecord& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && p.x == o.p.x && p.y == o.p.y && e == o.e;
    }
};

// The records start at byte 8 + lead: two counts of 4 bytes and the lead bytes, with no padding
// after them. Changing the lead length by one therefore moves each record by one byte against the
// block boundaries.
struct Records
{
    std::vector<uint8_t> lead;
    std::vector<FixedRecord> records;
    static const char* GetTypeString() { return "Records"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(lead, "lead");
        t.Transfer(records, "records");
    }
};

Records MakeRecords(size_t lead, int count)
{
    Records r;
    r.lead.assign(lead, 0xAB);
    for (int i = 0; i < count; ++i)
    {
        FixedRecord f;
        f.a = i * 1000 + 7;
        f.b = 0.5f + static_cast<float>(i);
        // Both bool values occur, with every third record false. The other fields include negative
        // numbers and, from 1 / 3 on, fractions that use the double's full precision, so a
        // misplaced or wrongly swapped byte shows.
        f.c = i % 3 != 0;
        f.d = static_cast<uint8_t>(200 + i);
        f.p.x = static_cast<int16_t>(-i);
        f.p.y = static_cast<int16_t>(i * 3);
        f.e = 1.0 / (i + 1);
        r.records.push_back(f);
    }
    return r;
}

template <typename Reader> Records ReadRecords(const dynamic_array<uint8_t>& bytes, uint32_t flags = 0)
{
    // 256-byte blocks: records fall wholly inside blocks and across their boundaries.
    MemoryCacheReader source(bytes);
    Reader reader(flags);
    reader.GetCursor().Begin(source, 0, bytes.size());
    // The target already holds 3 lead bytes and 2 records. The reader has to replace them, and has
    // to clear them when the stored count is refused.
    Records back = MakeRecords(3, 2);
    reader.TransferRoot(back, "Records");
    reader.GetCursor().End();
    return back;
}

// Reads fewer bytes than its type tree (made from the default) says when `has` is stored false.
struct ValueDependent
{
    bool has = true;
    int32_t v = 0, w = 0, x = 0, y = 0;
    static const char* GetTypeString() { return "ValueDependent"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(has, "has");
        // A default object has this flag set, so the computed layout is 1 + 4 * 4 = 17 bytes. A
        // record stored with false is a single byte, and the next record starts right behind it.
        if (has)
        {
            t.Transfer(v, "v");
            t.Transfer(w, "w");
            t.Transfer(x, "x");
            t.Transfer(y, "y");
        }
    }
};
struct ValueDependents
{
    std::vector<ValueDependent> items;
    int32_t after = 0;
    static const char* GetTypeString() { return "ValueDependents"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(items, "items");
        t.Transfer(after, "after");
    }
};
} // namespace

// Records of a fixed layout read the same whether a block holds them whole (one check for the
// record) or they cross a block boundary (value by value), in either byte order, with bool
// bytes other than 0 and 1 read as true; layouts with strings, arrays or aligned fields have no
// fixed size.
TEST(TransferStream, FixedLayoutRecordsInsideAndAcrossBlocks)
{
    EXPECT_EQ(FixedStoredSize<FixedRecord>(), 22u);
    EXPECT_EQ(FixedStoredSize<Pair16>(), 4u);
    EXPECT_EQ(FixedStoredSize<Records>(), 0u);
    EXPECT_EQ(FixedStoredSize<OneByte>(), 0u);
    EXPECT_EQ(FixedStoredSize<Flags>(), 0u);
    // Twenty-two lead lengths put the block boundary at each possible byte of a 22-byte record.
    // With a lead of 0, record 11 starts at byte 250 and the boundary at 256 cuts it after 6
    // bytes, inside b.
    for (size_t lead = 0; lead < 22; ++lead)
    {
        SCOPED_TRACE(testing::Message() << "lead " << lead);
        const Records written = MakeRecords(lead, 40);
        Records source = written;
        const LabelVector<uint8_t> plain = WriteObject(source);
        // The 40 records take 880 bytes and so span several 256-byte blocks, which gives both
        // whole and divided records in each pass.
        ASSERT_EQ(plain.size(), 8 + lead + 22 * 40u);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(plain.begin(), plain.end());
        // Record 5's bool stored as 0x80.
        bytes[8 + lead + 22 * 5 + 8] = 0x80;
        Records expected = written;
        expected.records[5].c = true;
        LabelVector<uint8_t> swappedBytes = plain;
        // A single-byte field keeps its place and value when the object is swapped, so the same
        // patch serves both byte orders. For a lead of 0 this is byte 126: 8 for the counts, 110
        // for five records and 8 for the offset of c.
        swappedBytes[8 + lead + 22 * 5 + 8] = 0x80;
        ASSERT_TRUE(SwapObjectBytes(TreeOf(source), swappedBytes.data(), swappedBytes.size()));
        dynamic_array<uint8_t> swapped(kMemTempAlloc);
        swapped.assign(swappedBytes.begin(), swappedBytes.end());
        const Records direct = ReadRecords<BinaryStreamReader>(bytes);
        const Records reversed = ReadRecords<SwappedBinaryStreamReader>(swapped, kSwapEndianess);
        EXPECT_EQ(direct.lead, expected.lead);
        EXPECT_TRUE(direct.records == expected.records);
        EXPECT_TRUE(reversed.records == expected.records);
    }
}

// A stream cut anywhere: the records before the cut read whole, the one across it keeps the
// fields wholly before it and zero after, later ones are zero, the corrupted-file message comes
// once, and a count the remaining bytes cannot hold is refused.
TEST(TransferStream, FixedLayoutRecordsCutAnywhereKeepTheCorruptedDataRules)
{
    const Records written = MakeRecords(0, 30);
    Records source = written;
    const LabelVector<uint8_t> plain = WriteObject(source);
    // The full stream is 8 + 22 * 30 = 668 bytes. The loop stops before that length, so at least
    // one byte is absent in each pass and one message is due each time.
    for (size_t cut = 0; cut < plain.size(); ++cut)
    {
        SCOPED_TRACE(testing::Message() << "cut " << cut);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.assign(plain.begin(), plain.begin() + static_cast<ptrdiff_t>(cut));
        ConsoleCapture console;
        const Records back = ReadRecords<BinaryStreamReader>(bytes);
        const std::string log = console.Text();
        size_t hits = 0;
        for (size_t p = log.find("is corrupted"); p != std::string::npos; p = log.find("is corrupted", p + 1))
            ++hits;
        EXPECT_EQ(hits, 1u);
        // Below 8 bytes the record count itself is incomplete. From there up to 37 bytes fewer
        // than 30 bytes follow it, less than one for each record, and the count is refused. At 38
        // it is accepted and the records appear, mostly zero.
        if (cut < 8 + 30)
        {
            EXPECT_TRUE(back.records.empty());
            continue;
        }
        ASSERT_EQ(back.records.size(), 30u);
        for (size_t i = 0; i < 30; ++i)
        {
            const size_t start = 8 + 22 * i;
            // For a cut at 60, record 1 ends at byte 52 and is whole, record 2 has 8 valid bytes
            // and keeps a and b, and record 3 starts at 74 and has none.
            const size_t valid = cut > start ? cut - start : 0;
            EXPECT_TRUE(back.records[i] == FixedRecord::Expected(written.records[i], valid)) << "record " << i;
        }
    }
}

// A Transfer that reads fewer fields than its default layout falls back to the checked path for
// that record: nothing is skipped or misread.
TEST(TransferStream, RecordReadingFewerFieldsThanItsDefaultLayoutReadsTheCheckedWay)
{
    ASSERT_EQ(FixedStoredSize<ValueDependent>(), 17u);
    ValueDependents written;
    for (int i = 0; i < 30; ++i)
    {
        // Odd items are written with has false. Their w, x and y are 1, 2 and 3 in memory but
        // never reach the stream, so they must come back as the default 0.
        const int32_t v = i % 2 == 0 ? i * 11 : 0;
        written.items.push_back({i % 2 == 0, v, v + 1, v + 2, v + 3});
    }
    written.after = 1234;
    const LabelVector<uint8_t> bytes = WriteObject(written);
    ValueDependents back;
    ConsoleCapture console;
    // The items take 15 * 17 + 15 * 1 = 270 bytes. A reader that moved on by the fixed 17 bytes
    // for each of the 30 would want 510 and end in the wrong place.
    EXPECT_EQ(ReadObject<BinaryStreamReader>(bytes, back), bytes.size());
    EXPECT_EQ(console.Text().find("is corrupted"), std::string::npos);
    ASSERT_EQ(back.items.size(), 30u);
    for (int i = 0; i < 30; ++i)
    {
        EXPECT_EQ(back.items[i].has, i % 2 == 0) << i;
        const bool has = i % 2 == 0;
        EXPECT_TRUE(back.items[i].v == (has ? i * 11 : 0) && back.items[i].w == (has ? i * 11 + 1 : 0) &&
                    back.items[i].y == (has ? i * 11 + 3 : 0))
            << i;
    }
    EXPECT_EQ(back.after, 1234);
}

namespace
{
// The stored layout: fields in another order, one renamed, one of another type, one extra.
struct OldLayout
{
    int32_t count = 0;
    std::string title;
    int32_t ratio = 0;
    uint8_t small = 0;
    std::vector<std::string> names;
    int32_t removed = 0;
    // OldLayout and NewLayout give the same type string, so the stored object counts as an older
    // version of one type. The rename registered for "Layout" depends on this name too.
    static const char* GetTypeString() { return "Layout"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        // The order of these calls fixes the stored order, not the order in which the members are
        // declared. Names come first here and count last, nearly the reverse of NewLayout, so the
        // reader has to find fields by name.
        t.Transfer(names, "m_Names");
        t.Transfer(removed, "m_Removed");
        t.Transfer(ratio, "m_Ratio");
        t.Transfer(title, "m_OldTitle");
        t.Transfer(small, "m_Small");
        t.Align();
        t.Transfer(count, "m_Count");
    }
};
struct NewLayout
{
    // The starting values tell the outcomes apart: -1 must be replaced by the stored count, while
    // 77 must survive because the old layout has no m_Added.
    int32_t count = -1;
    std::string title;
    float ratio = 0;
    uint64_t small = 0;
    std::vector<std::string> names;
    int32_t added = 77;
    bool wasOld = false;
    static const char* GetTypeString() { return "Layout"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        // The answer depends on the version recorded in the stored tree, so it is copied into a
        // member that the test can examine after the read.
        wasOld = t.IsOldVersion(1);
        t.Transfer(count, "m_Count");
        t.Transfer(title, "m_Title");
        t.Transfer(ratio, "m_Ratio");
        t.Transfer(small, "m_Small");
        t.Align();
        t.Transfer(added, "m_Added");
        t.Transfer(names, "m_Names");
    }
};
} // namespace

TEST(VersionTolerantReader, ReadsReorderedRenamedConvertedAndMissingFields)
{
    RegisterBuiltinConversions();
    // Renames and converters are registered globally and stay until cleared. The test clears both
    // before it ends, or later tests would depend on the order in which they run.
    RegisterFieldRename("Layout", "m_OldTitle", "m_Title");
    OldLayout old;
    old.count = 42;
    old.title = "renamed";
    old.ratio = -7;
    // 200 does not fit a signed byte, so a conversion that took the stored type as signed would
    // give a huge 64-bit number instead of 200.
    old.small = 200;
    old.names = {"first", "second element", ""};
    // NewLayout never asks for m_Removed. Its bytes have to be stepped over without disturbing the
    // fields around them.
    old.removed = 5;
    const LabelVector<uint8_t> bytes = WriteObject(old);
    const TypeTree stored = TreeOf(old);
    for (uint32_t flags : {0u, uint32_t(kSwapEndianess)})
    {
        LabelVector<uint8_t> data = bytes;
        if (flags)
        {
            ASSERT_TRUE(SwapObjectBytes(stored, data.data(), data.size()));
        }
        NewLayout now;
        ReadTolerant<NewLayout, OldLayout>(data, stored, now, flags);
        EXPECT_EQ(now.count, 42);
        EXPECT_EQ(now.title, "renamed");
        EXPECT_EQ(now.ratio, -7.0f);
        EXPECT_EQ(now.small, 200u);
        EXPECT_EQ(now.added, 77);
        EXPECT_EQ(now.names, old.names);
        EXPECT_TRUE(now.wasOld);
    }
    ClearFieldRenames();
    // With the rename gone, no stored field matches m_Title, so the string keeps its empty default
    // even though the old title is still in the bytes.
    NewLayout noRename;
    ReadTolerant<NewLayout, OldLayout>(bytes, stored, noRename);
    EXPECT_EQ(noRename.title, "");
    ClearConverters();
}

TEST(VersionTolerantReader, FieldOfAnotherTypeWithoutConverterKeepsItsValue)
{
    // The test relies on there being no conversion from int to float, so it first removes whatever
    // another test may have registered.
    ClearConverters();
    OldLayout old;
    old.ratio = 3;
    const LabelVector<uint8_t> bytes = WriteObject(old);
    const TypeTree stored = TreeOf(old);
    NewLayout now;
    // The stored ratio is the integer 3. Keeping 1.5 shows that the field was neither converted,
    // nor zeroed, nor filled with the raw bits of the integer.
    now.ratio = 1.5f;
    ReadTolerant<NewLayout, OldLayout>(bytes, stored, now);
    EXPECT_EQ(now.ratio, 1.5f);
}

namespace
{
// The instantiations share the type string and the field name, so the type of v is the one thing
// that differs between the stored and the wanted form.
template <typename T> struct One
{
    T v{};
    static const char* GetTypeString() { return "X"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(v, "v"); }
};
using StoredS8 = One<int8_t>;
using WantU64 = One<uint64_t>;
using StoredU64 = One<uint64_t>;
using WantInt = One<int32_t>;
using StoredBool = One<bool>;
using StoredDouble = One<double>;
using WantFloat = One<float>;
} // namespace

TEST(VersionTolerantReader, BuiltinConversionEdgeCases)
{
    RegisterBuiltinConversions();
    {
        StoredS8 s;
        s.v = -1;
        WantU64 w;
        ReadTolerant<WantU64, StoredS8>(WriteObject(s), TreeOf(s), w);
        // The signed byte -1 is widened with its sign, so all 64 bits are set. Widening it without
        // the sign would give 255.
        EXPECT_EQ(w.v, ~uint64_t(0));
    }
    {
        StoredU64 s;
        s.v = (uint64_t(1) << 32) + 5;
        WantInt w;
        ReadTolerant<WantInt, StoredU64>(WriteObject(s), TreeOf(s), w);
        // Narrowing keeps the low 32 bits: of 2^32 + 5 only the 5 is left. The value is not
        // clamped to the largest int.
        EXPECT_EQ(w.v, 5);
    }
    {
        StoredBool s;
        LabelVector<uint8_t> bytes = WriteObject(s);
        bytes[0] = 2;
        WantInt asInt;
        ReadTolerant<WantInt, StoredBool>(bytes, TreeOf(s), asInt);
        // Read as an int, the stored byte keeps its number 2. It becomes plain true only when the
        // wanted field is itself a bool.
        EXPECT_EQ(asInt.v, 2);
    }
    {
        StoredDouble s;
        s.v = 0.1;
        WantFloat w;
        ReadTolerant<WantFloat, StoredDouble>(WriteObject(s), TreeOf(s), w);
        EXPECT_EQ(w.v, 0.1f);
    }
    ClearConverters();
}

namespace
{
// Neither level of the list has a fixed size, so finding its end means walking through the counts
// and string lengths. That walk is what a damaged count can mislead.
struct Nested
{
    std::vector<std::vector<std::string>> lists;
    int32_t tail = 0;
    static const char* GetTypeString() { return "Nested"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(lists, "lists");
        t.Transfer(tail, "tail");
    }
};
// Gives the same type and field names as Nested but asks for tail first. It fills the Nested it
// points to, which must outlive the read.
struct TailFirst
{
    Nested* n;
    static const char* GetTypeString() { return "Nested"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(n->tail, "tail");
        t.Transfer(n->lists, "lists");
    }
};
} // namespace

TEST(VersionTolerantReader, HostileStoredCountsDoNotHangOrAllocate)
{
    Nested n;
    n.lists = {{"a", "b"}, {"c"}};
    n.tail = 9;
    const TypeTree tree = TreeOf(n);
    const LabelVector<uint8_t> good = WriteObject(n);
    for (int32_t bad : {-5, 0x7FFFFFFF, 0x10000})
    {
        LabelVector<uint8_t> bytes = good;
        // The first four bytes are the count of the outer list, the number the reader needs in
        // order to find where tail begins.
        memcpy(bytes.data(), &bad, 4);
        Nested back;
        back.tail = -1;
        ConsoleCapture console;
        // Reading "tail" first forces skipping the damaged list.
        TailFirst reverse{&back};
        MemoryRangeCacher readerSource(bytes.data(), bytes.size(), "test");
        VersionTolerantReader reader(0, TypeTreeIterator(&tree, 0), readerSource, 0, bytes.size());
        reader.TransferRoot(reverse, "Nested");
        const std::string log = console.Text();
        EXPECT_NE(log.find("is corrupted"), std::string::npos) << bad;
        // The undamaged stream has two outer lists. Ending with more would mean that room had been
        // made on the word of the bad count.
        EXPECT_LE(back.lists.size(), 2u);
    }
}

namespace
{
class CollectIDs : public GenerateIDFunctor
{
  public:
    std::vector<std::pair<int32_t, uint32_t>> seen;
    // Adding 100 makes the returned ID differ from the one passed in, so the test can see that the
    // remapper stored the answer: 4 becomes 104 and 8 becomes 108.
    int32_t GenerateInstanceID(int32_t id, uint32_t meta) override
    {
        seen.push_back({id, meta});
        return id + 100;
    }
};
} // namespace

TEST(PPtrRemapper, VisitsReferencesWithTheirMetaFlagsAndWritesBack)
{
    TestSample s;
    s.ref.id = 4;
    s.refs = {TestRef{6}, TestRef{8}};
    CollectIDs ids;
    PPtrRemapper remap(ids, 0, true);
    remap.TransferRoot(s, "TestSample");
    // One single reference and two array elements give three calls, made in the order in which
    // Transfer names the fields.
    ASSERT_EQ(ids.seen.size(), 3u);
    EXPECT_EQ(ids.seen[0], std::make_pair(4, uint32_t(kStrongPPtrMetaFlag)));
    // The strong flag belongs to the field m_Ref. It must not carry over to the array elements
    // that are visited next.
    EXPECT_EQ(ids.seen[1], std::make_pair(6, 0u));
    EXPECT_EQ(s.ref.id, 104);
    EXPECT_EQ(s.refs[1].id, 108);
}

TEST(TypeTreeBuilder, ReferencesAndTypelessData)
{
    TestSample s;
    TypeTree tree = TreeOf(s);
    TypeTreeIterator root(&tree, 0);
    TypeTreeIterator ref = root.FindByPath("m_Ref");
    ASSERT_FALSE(ref.IsNull());
    EXPECT_STREQ(ref.Type(), "PPtr<Object>");
    // The size is the 4-byte file ID plus the 8-byte path ID, the same 12 bytes that a stream
    // holds for one reference.
    EXPECT_EQ(ref->m_ByteSize, 12);
    EXPECT_STREQ(ref.Children().Name(), "m_FileID");
    EXPECT_EQ(ref.Children()->m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(ref.Children().Next().Type(), "SInt64");
    TypeTreeIterator blob = root.FindByPath("m_Blob");
    EXPECT_STREQ(blob.Type(), "TypelessData");
    EXPECT_EQ(blob->m_IsArray, 1);
    EXPECT_TRUE(blob->m_MetaFlag & kAlignBytesFlag);
    // The second child of an array node describes its elements, so the blob is typed as raw single
    // bytes.
    EXPECT_STREQ(blob.Children().Next().Type(), "UInt8");
    EXPECT_EQ(root->m_Version, 2);
}

#include "Runtime/Serialization/BasicTypeTransfers.h"

namespace
{
// The members from v2 to colour have fixed sizes and come first, so their offsets can be added up
// by hand. The string and array members are kept to the end.
struct BasicValues
{
    Vector2f v2{1, 2};
    Vector3f v3{3, 4, 5};
    Vector4f v4{6, 7, 8, 9};
    Quaternionf q{0.1f, 0.2f, 0.3f, 0.9f};
    AABB box{Vector3f(1, 2, 3), Vector3f(4, 5, 6)};
    ColorRGBA32 colour{0x11, 0x22, 0x33, 0x44};
    BitField bits;
    SerializedHash128 hash;
    std::vector<Vector3f> points;
    std::vector<std::string> names;
    static const char* GetTypeString() { return "BasicValues"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(v2, "m_V2");
        t.Transfer(v3, "m_V3");
        t.Transfer(v4, "m_V4");
        t.Transfer(q, "m_Rotation");
        t.Transfer(box, "m_Box");
        t.Transfer(colour, "m_Colour");
        t.Transfer(bits, "m_Bits");
        t.Transfer(hash, "m_Hash");
        t.Transfer(points, "m_Points");
        t.Transfer(names, "m_Names");
    }
};

// The old stored form of BitField (version 1).
struct OldBits
{
    uint32_t m_Bits = 0;
    // The old form gives the current type's name and differs by its version. That lets the reader
    // recognise it as a BitField in need of an upgrade instead of an unrelated type.
    static const char* GetTypeString() { return "BitField"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(m_Bits, "m_Bits");
    }
};
struct OldBitsHolder
{
    OldBits bits;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(bits, "m_Bits"); }
};
struct NewBitsHolder
{
    BitField bits;
    static const char* GetTypeString() { return "Holder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(bits, "m_Bits"); }
};
} // namespace

TEST(BasicTypeTransfers, ValuesRoundTripUnderEveryReadingKind)
{
    BasicValues in;
    // The highest and lowest bits are set. With its bytes reversed the number would be 0x01000080,
    // so an error in byte order cannot go unseen.
    in.bits.m_Bits = 0x80000001u;
    for (int i = 0; i < 16; ++i)
        in.hash.bytes[i] = static_cast<uint8_t>(i * 7);
    in.points = {Vector3f(1, 1, 1), Vector3f(2, 2, 2)};
    in.names = {"one", "", "three"};
    const LabelVector<uint8_t> bytes = WriteObject(in);
    const TypeTree tree = TreeOf(in);
    LabelVector<uint8_t> swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    // One set of checks serves all four reads. Comparing with in, not with one of the other
    // results, keeps an error shared by two readers from cancelling out.
    auto same = [&](const BasicValues& o)
    {
        EXPECT_TRUE(o.v2.x == 1 && o.v2.y == 2);
        EXPECT_EQ(o.v3, in.v3);
        EXPECT_EQ(o.v4, in.v4);
        EXPECT_EQ(o.q, in.q);
        EXPECT_EQ(o.box.m_Extent, in.box.m_Extent);
        EXPECT_EQ(o.colour, in.colour);
        EXPECT_EQ(o.bits.m_Bits, in.bits.m_Bits);
        EXPECT_EQ(memcmp(o.hash.bytes, in.hash.bytes, 16), 0);
        EXPECT_EQ(o.points.size(), 2u);
        EXPECT_EQ(o.names, in.names);
    };
    BasicValues a, b, c, d;
    ReadObject<BinaryStreamReader>(bytes, a);
    same(a);
    ReadObject<SwappedBinaryStreamReader>(swapped, b, kSwapEndianess);
    same(b);
    ReadTolerant<BasicValues, BasicValues>(bytes, tree, c);
    same(c);
    ReadTolerant<BasicValues, BasicValues>(swapped, tree, d, kSwapEndianess);
    same(d);
    // The colour's bytes are stored in memory order in both byte orders.
    const size_t colourAt = 8 + 12 + 16 + 16 + 24;
    // Byte 76 follows vectors of 2, 3 and 4 floats, the quaternion and the box of two 3-float
    // vectors. Had the colour been swapped as one 32-bit number, 0x44 would stand here.
    EXPECT_EQ(swapped[colourAt], 0x11);
    EXPECT_EQ(bytes[colourAt], 0x11);
    TypeTreeIterator v3 = TypeTreeIterator(&tree, 0).FindByPath("m_V3");
    EXPECT_TRUE(v3->m_MetaFlag & kVectorNodeMetaFlag);
    EXPECT_EQ(v3->m_ByteSize, 12);
    EXPECT_EQ(TypeTreeIterator(&tree, 0).FindByPath("m_Colour")->m_Version, 2);
}

TEST(BasicTypeTransfers, BitFieldVersionOneUpgrade)
{
    struct Case
    {
        // A stored 0x20 comes back with its upper 16 bits set as well, while 0x10 is returned as
        // it is, so the upgrade depends on the stored bits.
        uint32_t stored;
        uint32_t read;
    } cases[] = {{0x20, 0xFFFF0020u}, {0x10, 0x10}};
    for (const Case& c : cases)
    {
        OldBitsHolder old;
        old.bits.m_Bits = c.stored;
        NewBitsHolder now;
        ReadTolerant<NewBitsHolder, OldBitsHolder>(WriteObject(old), TreeOf(old), now);
        EXPECT_EQ(now.bits.m_Bits, c.read);
    }
    // Current-version data is never changed.
    NewBitsHolder current;
    // This is the same 0x20 that the old form turns into 0xFFFF0020. It has to stay unchanged
    // here, which shows that the stored version decides about the upgrade and not the value alone.
    current.bits.m_Bits = 0x20;
    NewBitsHolder back;
    ReadTolerant<NewBitsHolder, NewBitsHolder>(WriteObject(current), TreeOf(current), back);
    EXPECT_EQ(back.bits.m_Bits, 0x20u);
}

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

namespace
{
// Covers the engine's own string and array types, including an array of strings, through the same
// kinds of Transfer call as the std types elsewhere in these tests.
struct EngineContainers
{
    core::string name;
    dynamic_array<int32_t> values;
    dynamic_array<core::string> names;
    static const char* GetTypeString() { return "EngineContainers"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(name, "m_Name");
        t.Transfer(values, "m_Values");
        t.Transfer(names, "m_Names");
    }
};
} // namespace

TEST(TransferStream, EngineStringsAndDynamicArrays)
{
    EngineContainers in;
    in.name = "a name longer than fifteen characters";
    in.values.push_back(3);
    in.values.push_back(-4);
    in.names.push_back(core::string("x"));
    in.names.push_back(core::string(""));
    const LabelVector<uint8_t> bytes = WriteObject(in);
    const TypeTree tree = TreeOf(in);
    // One line checks two things. A size of -1, meaning variable length, makes "string" the
    // expected type name, and with another size the expected text is empty and the comparison
    // fails.
    EXPECT_STREQ(TypeTreeIterator(&tree, 0).FindByPath("m_Name")->m_ByteSize == -1 ? "string" : "",
                 TypeTreeIterator(&tree, 0).FindByPath("m_Name").Type());
    EngineContainers plain, tolerant;
    ReadObject<BinaryStreamReader>(bytes, plain);
    ReadTolerant<EngineContainers, EngineContainers>(bytes, tree, tolerant);
    for (const EngineContainers* o : {&plain, &tolerant})
    {
        EXPECT_STREQ(o->name.c_str(), in.name.c_str());
        ASSERT_EQ(o->values.size(), 2u);
        EXPECT_EQ(o->values[1], -4);
        ASSERT_EQ(o->names.size(), 2u);
        EXPECT_STREQ(o->names[0].c_str(), "x");
    }
}

namespace
{
// The integer after the streaming info would be read from the wrong place if the path's length or
// padding were handled wrongly.
struct WithStreamingInfo
{
    StreamingInfoOf<std::string> info;
    int32_t after = 0;
    static const char* GetTypeString() { return "WithStreamingInfo"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(info, "m_StreamData", 0, 1);
        t.Transfer(after, "m_After");
    }
};
} // namespace

TEST(BasicTypeTransfers, StreamingInfoLayout)
{
    WithStreamingInfo in;
    // The path has 11 characters, so its text needs one byte of padding to reach a multiple of 4.
    in.info = {16, 4096, "level0.resS"};
    in.after = 5;
    const LabelVector<uint8_t> bytes = WriteObject(in);
    // offset, size, string (4 + 11 + 1 padding), then the next field.
    EXPECT_EQ(bytes.size(), 4u + 4u + 4u + 12u + 4u);
    const TypeTree tree = TreeOf(in);
    TypeTreeIterator node = TypeTreeIterator(&tree, 0).FindByPath("m_StreamData");
    EXPECT_STREQ(node.Type(), "StreamingInfo");
    EXPECT_STREQ(node.Children().Type(), "unsigned int");
    WithStreamingInfo plain, tolerant;
    ReadObject<BinaryStreamReader>(bytes, plain);
    ReadTolerant<WithStreamingInfo, WithStreamingInfo>(bytes, tree, tolerant);
    for (const WithStreamingInfo* o : {&plain, &tolerant})
    {
        EXPECT_EQ(o->info.offset, 16u);
        EXPECT_EQ(o->info.size, 4096u);
        EXPECT_EQ(o->info.path, "level0.resS");
        EXPECT_EQ(o->after, 5);
    }
}

#include "Runtime/Serialization/GradientTransfer.h"

namespace
{
struct GradientHolder
{
    Gradient g;
    static const char* GetTypeString() { return "GradientHolder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(g, "m_Gradient"); }
};

// Version 1 of the gradient: keys as packed 8-bit colours.
struct OldGradient
{
    // The old form stores 4 bytes for each key where the current one stores four floats. Its type
    // string is the current one and its version is 1, which is how the reader tells that the keys
    // need converting.
    ColorRGBA32 keys[8];
    uint16_t colorTimes[8] = {};
    uint16_t alphaTimes[8] = {};
    int32_t mode = 0;
    uint8_t colorCount = 2, alphaCount = 2;
    static const char* GetTypeString() { return "Gradient"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        static const char* const kKeys[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
        static const char* const kC[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                          "ctime4", "ctime5", "ctime6", "ctime7"};
        static const char* const kA[8] = {"atime0", "atime1", "atime2", "atime3",
                                          "atime4", "atime5", "atime6", "atime7"};
        // Three separate loops keep the groups together in the stream: all keys, then all colour
        // times, then all alpha times. Merging them into one loop would interleave the fields and
        // change the stored order.
        for (int i = 0; i < 8; ++i)
            t.Transfer(keys[i], kKeys[i]);
        for (int i = 0; i < 8; ++i)
            t.Transfer(colorTimes[i], kC[i]);
        for (int i = 0; i < 8; ++i)
            t.Transfer(alphaTimes[i], kA[i]);
        t.Transfer(mode, "m_Mode");
        t.Transfer(colorCount, "m_NumColorKeys");
        t.Transfer(alphaCount, "m_NumAlphaKeys");
        t.Align();
    }
};
struct OldGradientHolder
{
    OldGradient g;
    static const char* GetTypeString() { return "GradientHolder"; }
    template <typename TF> void Transfer(TF& t) { t.Transfer(g, "m_Gradient"); }
};
} // namespace

TEST(GradientTransfer, StoredLayoutRoundTripsAndCountsAreRepaired)
{
    GradientHolder in;
    in.g.keys[0] = ColorRGBAf(1.0f, 0.0f, 0.0f, 0.25f);
    in.g.keys[1] = ColorRGBAf(0.0f, 0.0f, 1.0f, 0.75f);
    in.g.mode = 1;
    const LabelVector<uint8_t> bytes = WriteObject(in);
    // Eight keys of 16 bytes, two groups of eight 16-bit times, the mode, two count bytes and 2
    // bytes of padding make 168.
    ASSERT_EQ(bytes.size(), 8u * 16 + 16 + 16 + 4 + 1 + 1 + 2);
    const TypeTree tree = TreeOf(in);
    LabelVector<uint8_t> swapped = bytes;
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    GradientHolder a, b, c;
    ReadObject<BinaryStreamReader>(bytes, a);
    ReadObject<SwappedBinaryStreamReader>(swapped, b, kSwapEndianess);
    ReadTolerant<GradientHolder, GradientHolder>(bytes, tree, c);
    for (const GradientHolder* o : {&a, &b, &c})
    {
        EXPECT_EQ(o->g.keys[1].b, 1.0f);
        EXPECT_EQ(o->g.keys[0].a, 0.25f);
        EXPECT_EQ(o->g.colorTimes[1], 65535);
        EXPECT_EQ(o->g.mode, 1);
    }
    EXPECT_EQ(TypeTreeIterator(&tree, 0).FindByPath("m_Gradient")->m_Version, 2);
    EXPECT_TRUE(TypeTreeIterator(&tree, 0).FindByPath("m_Gradient.key3")->m_MetaFlag & kNotEditableMetaFlag);

    // Stored counts: 1 becomes two keys of key 0's value at 0 and 65535, 200 becomes 8.
    const size_t countsAt = 8 * 16 + 16 + 16 + 4;
    const struct
    {
        // The two counts are single bytes at offsets 164 and 165. Both are raised to at least 2
        // and limited to the 8 keys that exist, while 3 and 2 are in range and pass unchanged.
        uint8_t colors, alphas;
        int expectColors, expectAlphas;
    } cases[] = {{1, 0, 2, 2}, {200, 9, 8, 8}, {3, 2, 3, 2}};
    for (const auto& k : cases)
    {
        LabelVector<uint8_t> damaged = bytes;
        damaged[countsAt] = k.colors;
        damaged[countsAt + 1] = k.alphas;
        damaged[8 * 16 + 2] = 0x34; // colour time 1 stored as something other than 65535
        GradientHolder out;
        ReadObject<BinaryStreamReader>(damaged, out);
        EXPECT_EQ(out.g.numColorKeys, k.expectColors) << int(k.colors);
        EXPECT_EQ(out.g.numAlphaKeys, k.expectAlphas) << int(k.alphas);
        // Only the first case gets here. Key 1 was stored as blue with alpha 0.75, so finding red
        // with alpha 0.25 shows that it was replaced by a copy of key 0. The time of 65535 must
        // come from the repair too, since the stored one was damaged.
        if (k.colors < 2)
        {
            EXPECT_EQ(out.g.keys[1].r, 1.0f);
            EXPECT_EQ(out.g.keys[1].b, 0.0f);
            EXPECT_EQ(out.g.colorTimes[0], 0);
            EXPECT_EQ(out.g.colorTimes[1], 65535);
            EXPECT_EQ(out.g.keys[1].a, 0.25f) << "alpha follows alpha key 0";
        }
    }
}

TEST(GradientTransfer, VersionOneKeysAreBytesOver255)
{
    OldGradientHolder old;
    // Dividing by 255 turns 51 into 0.2 and 255 into exactly 1. Dividing by 256 would miss both.
    old.g.keys[0] = ColorRGBA32(255, 51, 0, 128);
    old.g.keys[1] = ColorRGBA32(0, 0, 255, 255);
    // The times default to 0 in the old form, so the end time has to be set here for the check on
    // colour time 1 to mean anything.
    old.g.colorTimes[1] = old.g.alphaTimes[1] = 65535;
    GradientHolder now;
    ReadTolerant<GradientHolder, OldGradientHolder>(WriteObject(old), TreeOf(old), now);
    EXPECT_FLOAT_EQ(now.g.keys[0].r, 1.0f);
    EXPECT_FLOAT_EQ(now.g.keys[0].g, 0.2f);
    EXPECT_FLOAT_EQ(now.g.keys[0].a, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(now.g.keys[1].b, 1.0f);
    EXPECT_EQ(now.g.colorTimes[1], 65535);
    EXPECT_EQ(now.g.numColorKeys, 2);
}

namespace
{
// The members have no initialisers, so a newly made element may hold arbitrary bits. Array code
// has to fill or clear such elements itself.
struct WordPair
{
    int32_t a;
    float b;
    static const char* GetTypeString() { return "WordPair"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(a, "a");
        t.Transfer(b, "b");
    }
};
} // namespace
// A specialisation cannot be declared inside the unnamed namespace, which is why that is closed
// and opened again. It must also come before the first use that would instantiate the general
// template for WordPair. Both members are 4 bytes wide, so a pair is two words.
template <> struct StoredAsWords<WordPair> : std::true_type
{
};

namespace
{
struct BlockArrays
{
    dynamic_array<uint8_t> bytes;
    dynamic_array<int32_t> words;
    dynamic_array<WordPair> pairs;
    static const char* GetTypeString() { return "BlockArrays"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(bytes, "bytes");
        t.Transfer(words, "words");
        t.Transfer(pairs, "pairs");
    }
};

// Storage that already held other bytes: an array sized without zeroing would show them.
template <typename T> void FillWithStaleBytes(dynamic_array<T>& a)
{
    // 4096 elements are more than the 700, 300 and 200 used in the test, so the later reads fit in
    // storage of this size.
    a.resize_initialized(4096);
    memset(static_cast<void*>(a.data()), 0xEE, a.size() * sizeof(T));
    a.clear();
}
} // namespace

// The range promises the whole object but the source ends part way (a truncated or failing
// file): whatever count was read, every element is either the stored value or zero.
TEST(TransferStream, ArrayReadCutShortLeavesStoredValuesOrZerosNeverStaleBytes)
{
    BlockArrays in;
    // The bytes run from 1 to 251, and the words and pairs are never zero either. A zero after the
    // read can therefore only mean that the element was not delivered.
    for (int i = 0; i < 700; ++i)
        in.bytes.push_back(static_cast<uint8_t>(i % 251 + 1));
    for (int i = 0; i < 300; ++i)
        in.words.push_back(i * 1000 + 1);
    for (int i = 0; i < 200; ++i)
        in.pairs.push_back(WordPair{i + 1, 0.5f + static_cast<float>(i)});
    const LabelVector<uint8_t> full = WriteObject(in);
    LabelVector<uint8_t> swapped = full;
    const TypeTree tree = TreeOf(in);
    ASSERT_TRUE(SwapObjectBytes(tree, swapped.data(), swapped.size()));
    // The words start at byte 708 and the pairs at 1912, each just behind a 4-byte count. The byte
    // array's 700 elements end on a multiple of 4, so no padding enters the sum.
    const size_t wordsAt = 4 + 700 + 4, pairsAt = wordsAt + 4 * 300 + 4;
    ASSERT_EQ(full.size(), pairsAt + 8 * 200);

    // Cuts inside the first block, on and beside block boundaries, mid-element and in each array.
    for (const size_t cut : {size_t(5), size_t(255), size_t(256), size_t(257), size_t(600), size_t(710), size_t(1023),
                             size_t(1500), pairsAt + 3, pairsAt + 801})
    {
        // A cut at 600 falls among the bytes, 710 falls two bytes into the first word, and pairsAt
        // + 801 leaves one byte of pair 100. Each is read in both orders, as swapped values may be
        // handled apart from plain ones.
        for (const bool swap : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "cut " << cut << (swap ? " swapped" : ""));
            const LabelVector<uint8_t>& whole = swap ? swapped : full;
            dynamic_array<uint8_t> source;
            source.assign(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
            MemoryCacheReader cacher(source);
            BlockArrays back;
            FillWithStaleBytes(back.bytes);
            FillWithStaleBytes(back.words);
            FillWithStaleBytes(back.pairs);
            ConsoleCapture console;
            if (swap)
            {
                SwappedBinaryStreamReader reader(kSwapEndianess);
                // The cursor is told the full length and not the cut one. The counts then look
                // plausible and are accepted, and the shortage shows only once the blocks are
                // fetched, after the arrays have been sized.
                reader.GetCursor().Begin(cacher, 0, whole.size());
                reader.TransferRoot(back, "BlockArrays");
                EXPECT_TRUE(reader.GetCursor().IsOutOfBounds());
                reader.GetCursor().End();
            }
            else
            {
                BinaryStreamReader reader(0);
                reader.GetCursor().Begin(cacher, 0, whole.size());
                reader.TransferRoot(back, "BlockArrays");
                EXPECT_TRUE(reader.GetCursor().IsOutOfBounds());
                reader.GetCursor().End();
            }
            EXPECT_NE(console.Text().find("is corrupted"), std::string::npos);

            // The counts come from the bytes that arrived; a lost count reads as zero.
            EXPECT_EQ(back.bytes.size(), 700u);
            // The count sits in the 4 bytes before the first element. A cut at 600 loses it and
            // leaves the array empty, while one at 710 keeps it, so all 300 words exist although
            // almost none has data.
            EXPECT_EQ(back.words.size(), cut >= wordsAt ? 300u : 0u);
            EXPECT_EQ(back.pairs.size(), cut >= pairsAt ? 200u : 0u);
            // An element wholly before the cut is its stored value or zero (the reader may drop
            // the rest of a block it finds short), one wholly past it zero; the element the cut
            // falls in may be either in part.
            size_t bad = 0;
            // Takes the element's offset and size in the stream. For a cut at 710, word 0 covers
            // bytes 708 to 711 and matches neither branch, so it is not judged. Failures are
            // counted so that one bad read gives one message instead of hundreds.
            const auto check = [&](size_t at, size_t size, bool stored, bool zero)
            {
                if (at + size <= cut)
                    bad += !stored && !zero;
                else if (at >= cut)
                    bad += !zero;
            };
            for (size_t i = 0; i < back.bytes.size(); ++i)
                check(4 + i, 1, back.bytes[i] == in.bytes[i], back.bytes[i] == 0);
            for (size_t i = 0; i < back.words.size(); ++i)
                check(wordsAt + 4 * i, 4, back.words[i] == in.words[i], back.words[i] == 0);
            // A pair counts as stored or as zero only when both members agree, so half a pair next
            // to a cleared half is a failure unless the cut runs through it.
            for (size_t i = 0; i < back.pairs.size(); ++i)
                check(pairsAt + 8 * i, 8, back.pairs[i].a == in.pairs[i].a && back.pairs[i].b == in.pairs[i].b,
                      back.pairs[i].a == 0 && back.pairs[i].b == 0.0f);
            EXPECT_EQ(bad, 0u);
        }
    }
}

// A file's blocks as its cacher holds them: one buffer, refilled with each block acquired, so
// characters handed out of a block the cursor has let go are the next block's.
class OneBufferCacher : public CacheReaderBase
{
  public:
    // Keeps a reference and no copy, so the array must outlive the cacher and must not change
    // while blocks are being read.
    explicit OneBufferCacher(const dynamic_array<uint8_t>& source) : m_Source(source) {}
    bool ReadUncached(void* destination, uint64_t position, uint64_t size) override
    {
        return ReadThroughBlocks(*this, destination, position, size);
    }
    bool AcquireBlock(uint64_t block, uint8_t** start, uint8_t** end) override
    {
        const uint64_t at = block * kBlock;
        // The last block may be short and those beyond it empty. For a source of 600 bytes, block
        // 2 starts at 512 and has 88 bytes, and block 3 has none, so the call returns false.
        const uint64_t size = at < m_Source.size() ? std::min<uint64_t>(kBlock, m_Source.size() - at) : 0;
        std::memset(m_Buffer, 0xCD, kBlock); // what the buffer held before is gone
        std::memcpy(m_Buffer, m_Source.data() + at, size);
        *start = m_Buffer;
        *end = m_Buffer + size;
        return size > 0;
    }
    // Nothing happens on release. The old contents stay in the buffer until the next AcquireBlock
    // overwrites them, and that is when a pointer kept too long starts to show other data.
    void ReleaseBlock(uint64_t) override {}
    uint64_t GetBlockSize() const override { return kBlock; }
    core::string GetSourceName() const override { return "one buffer"; }
    uint64_t GetSourceLength() const override { return m_Source.size(); }

  private:
    static constexpr uint64_t kBlock = 256;
    const dynamic_array<uint8_t>& m_Source;
    uint8_t m_Buffer[kBlock] = {};
};

// A string read in place (names) gives what the checked string transfer gives, or nothing with
// nothing read: inside a block, straddling a block end, its padding ending on a block end, cut
// short, with hostile counts, swapped; from memory blocks and from one refilled buffer.
TEST(TransferStream, StringsReadInPlaceOrTheCheckedWay)
{
    // Performs one read and returns everything that can be observed: the text, the value behind
    // it, the end position and the error flag. Two runs over the same bytes can then be compared
    // field by field.
    auto readBoth = [](const dynamic_array<uint8_t>& bytes, size_t prefix, bool inPlace, bool swap, bool oneBuffer)
    {
        MemoryCacheReader memory(bytes);
        OneBufferCacher refilled(bytes);
        // The two cachers are different classes, and the conditional operator needs a common type.
        // Casting one to the base lets the other convert to it.
        CacheReaderBase& cacher = oneBuffer ? static_cast<CacheReaderBase&>(refilled) : memory;
        struct Out
        {
            std::string text;
            int32_t marker = 0;
            uint64_t end = 0;
            bool flagged = false;
            bool tookInPlace = false;
        } out;
        // The two readers are distinct types, so the shared steps are a generic lambda that is
        // instantiated once for each.
        auto body = [&](auto& reader)
        {
            reader.GetCursor().Begin(cacher, 0, bytes.size());
            reader.GetCursor().Skip(prefix);
            uint32_t length = 0;
            // A null result means that nothing was consumed. The ordinary Transfer below can
            // therefore start at the same position and read the length again.
            const char* text = inPlace ? reader.ReadStringInPlace(length) : nullptr;
            if (text != nullptr)
            {
                // The characters belong to the cursor's current block and are copied at once.
                // Reading the marker may move on to the next block, and with the refilled buffer
                // that would overwrite them.
                out.text.assign(text, length);
                out.tookInPlace = true;
            }
            else
                reader.Transfer(out.text, "s");
            // The marker lies behind the string's padding, so it comes out right only if the
            // string read ended at the proper aligned position.
            reader.Transfer(out.marker, "marker");
            out.flagged = reader.GetCursor().IsOutOfBounds();
            out.end = reader.GetCursor().End();
        };
        ConsoleCapture console;
        if (swap)
        {
            SwappedBinaryStreamReader reader(0);
            body(reader);
        }
        else
        {
            BinaryStreamReader reader(0);
            body(reader);
        }
        return out;
    };
    // Appends the number in the machine's byte order, or reversed for the swapped reader, so the
    // test builds its streams without using the writer.
    auto put32 = [](dynamic_array<uint8_t>& b, int32_t v, bool swap)
    {
        uint8_t raw[4];
        memcpy(raw, &v, 4);
        if (swap)
            std::reverse(raw, raw + 4);
        b.insert(b.end(), raw, raw + 4);
    };
    int inPlaceReads = 0, checkedReads = 0;
    // The prefixes place the string around the 256-byte block end. With 21 characters, 228 makes
    // the padding end exactly at 256, 236 makes the text straddle it, and 252 puts the length last
    // in one block and the text first in the next.
    for (bool oneBuffer : {false, true})
        for (bool swap : {false, true})
            for (int32_t count : {0, 3, 21, -1, 1 << 30})
                for (size_t prefix : {0, 8, 228, 236, 240, 248, 252, 256})
                    for (size_t cut : {0, 2, 5, 12, 1000})
                    {
                        dynamic_array<uint8_t> bytes(kMemTempAlloc);
                        bytes.resize_initialized(prefix, 0xEE);
                        put32(bytes, count, swap);
                        // The clamp writes no text for -1 and 21 letters for 1 << 30, so the huge
                        // count is followed by some real data but by far less than it claims.
                        for (int32_t i = 0; i < std::clamp(count, 0, 21); ++i)
                            bytes.push_back(static_cast<uint8_t>('a' + i));
                        // The prefixes are multiples of 4, so padding the whole buffer gives the
                        // same result as padding the string alone.
                        while (bytes.size() % 4 != 0)
                            bytes.push_back(0);
                        put32(bytes, 0x1234567, swap);
                        // The cut counts from the end and is skipped if it would reach the prefix.
                        // 1000 therefore leaves the stream whole, 2 damages the marker, and 5
                        // removes the marker and the byte before it.
                        if (cut < bytes.size() - prefix)
                            bytes.resize(bytes.size() - cut);
                        const auto checked = readBoth(bytes, prefix, false, swap, oneBuffer);
                        // Each run gets its own cacher and reader, so nothing carries over. The
                        // test asks for agreement with the checked read instead of fixed results,
                        // which lets one set of checks cover damaged streams too.
                        const auto fast = readBoth(bytes, prefix, true, swap, oneBuffer);
                        SCOPED_TRACE(testing::Message() << "one buffer " << oneBuffer << " swap " << swap << " count "
                                                        << count << " prefix " << prefix << " cut " << cut);
                        EXPECT_EQ(fast.text, checked.text);
                        EXPECT_EQ(fast.marker, checked.marker);
                        EXPECT_EQ(fast.end, checked.end);
                        EXPECT_EQ(fast.flagged, checked.flagged);
                        (fast.tookInPlace ? inPlaceReads : checkedReads)++;
                    }
    // Both ways were taken.
    EXPECT_GT(inPlaceReads, 0);
    // If the in-place read always succeeded, or always declined, the comparisons above would cover
    // just one of the two paths and still pass. The counters rule that out.
    EXPECT_GT(checkedReads, 0);
}
