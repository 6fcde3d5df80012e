/*
 * Round-trips vertex data through the stream writer and the readers, and checks that impossible
 * records are refused. Holder pairs the vertex data with a marker integer, RecordBytes builds the
 * stored bytes by hand, and the Read helpers run those bytes through a reader, with
 * ReadWithEveryKind handing each result to a check callback. A refused record shows up as a zero
 * channel mask and a null data pointer. The last two tests feed oversized counts and 2000
 * pseudo-random records to the plain binary reader.
 */
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Tests/Common/ConsoleCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// A record with a field after the vertex data: a refused record must not shift what follows.
struct Holder
{
    VertexData data;
    int32_t after = 0;
    static const char* GetTypeString() { return "Holder"; }
    template <class TF> void Transfer(TF& transfer)
    {
        // The order of these two calls is the stored order, so RecordBytes::Record has to write
        // the vertex data first and the marker last.
        transfer.Transfer(data, "m_VertexData");
        transfer.Transfer(after, "after");
    }
};

// Bytes of a stored record written field by field, in either byte order.
struct RecordBytes
{
    bool bigEndian = false;
    std::vector<uint8_t> bytes;
    void U32(uint32_t v)
    {
        // On a little-endian host the swap gives big-endian bytes: 3 is stored as 00 00 00 03
        // instead of 03 00 00 00.
        if (bigEndian)
            v = __builtin_bswap32(v);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + 4);
    }
    // Copies the bytes as they are, even when bigEndian is set, so it suits byte-sized fields and
    // blobs whose byte order must be kept.
    void Raw(const void* p, size_t n)
    {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void Align()
    {
        // Pads relative to the start of the record, which works because each record begins at
        // offset zero. A size of 57 gets three zero bytes, a size of 56 none.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
    // m_CurrentChannels, m_VertexCount, the channel table, the blob, then the holder's marker.
    void Record(uint32_t mask, uint32_t count, const std::vector<ChannelInfo>& channels,
                const std::vector<uint8_t>& blob, int32_t after)
    {
        U32(mask);
        U32(count);
        U32(static_cast<uint32_t>(channels.size()));
        // ChannelInfo is four single-byte fields, so the table reads the same in both byte orders.
        // Eight entries take 32 bytes.
        Raw(channels.data(), channels.size() * sizeof(ChannelInfo));
        U32(static_cast<uint32_t>(blob.size()));
        Raw(blob.data(), blob.size());
        // The padding comes after the blob's bytes and is not counted in the blob size written
        // above. Without it the marker would be misplaced for a blob whose size is not a multiple
        // of four.
        Align();
        U32(static_cast<uint32_t>(after));
    }
};

LabelVector<uint8_t> ToLabelVector(const std::vector<uint8_t>& bytes)
{
    LabelVector<uint8_t> out;
    out.assign(bytes.begin(), bytes.end());
    return out;
}

// Runs one stream reader over the whole byte range. The cursor has to be given its range by Begin
// before TransferRoot pulls anything from it, and End closes it while the source still exists.
template <typename Reader> void ReadStream(const LabelVector<uint8_t>& bytes, Holder& holder)
{
    Reader reader(0);
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    reader.GetCursor().Begin(source, 0, bytes.size());
    reader.TransferRoot(holder, Holder::GetTypeString());
    reader.GetCursor().End();
}

// Unlike the stream readers, this one is also given the type tree that describes the stored bytes,
// and it takes its source and range in the constructor.
void ReadTolerant(const LabelVector<uint8_t>& bytes, const TypeTree& stored, Holder& holder)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    reader.TransferRoot(holder, Holder::GetTypeString());
    reader.End();
}

// Reads the bytes with every reader kind that suits them.
void ReadWithEveryKind(const LabelVector<uint8_t>& bytes, bool bigEndian, void (*check)(const Holder&))
{
    // The model is there for its type tree alone; no bytes are read into it.
    Holder model;
    TypeTree tree;
    GenerateTypeTree(model, Holder::GetTypeString(), tree, 0);
    // Big-endian bytes suit just the swapping reader, so this branch returns before the two
    // native-order readers below could misread the counts.
    if (bigEndian)
    {
        Holder swapped;
        ReadStream<SwappedBinaryStreamReader>(bytes, swapped);
        check(swapped);
        return;
    }
    // Each reader gets a fresh holder, so a value left by the first read cannot make the second
    // check pass.
    Holder streamed, tolerant;
    ReadStream<BinaryStreamReader>(bytes, streamed);
    check(streamed);
    ReadTolerant(bytes, tree, tolerant);
    check(tolerant);
}

const uint32_t kPosColorUV =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
} // namespace

TEST(VertexDataTransfer, WrittenRecordReadsBackUnderEveryKind)
{
    Holder holder;
    // Position lands in stream 0, colour and texture coordinates in stream 1, so the stored record
    // has to carry more than one stream.
    ASSERT_TRUE(holder.data.Resize(3, kPosColorUV, 0, kVertexStreamsSkinned, kDefaultVertexChannelsLayout));
    // Multiplying by the odd number 7 gives each of the 84 bytes a different value, so a shifted
    // or swapped byte shows up in the comparisons.
    for (size_t i = 0; i < holder.data.GetDataSize(); ++i)
        holder.data.GetDataPtr()[i] = static_cast<uint8_t>(i * 7 + 1);
    holder.after = 0x5EED;
    LabelVector<uint8_t> bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(holder, Holder::GetTypeString());

    // The stored layout: mask, count, eight channel records, the blob and its alignment.
    ASSERT_EQ(holder.data.GetDataSize(), 48u + 3u * 12u) << "stream 1 starts at 48";
    // Builds the same record by hand and compares it with the writer's output byte for byte, so a
    // change in the stored format fails here even if reader and writer still agree with each
    // other. The total is 16 bytes of counts and mask, 32 of channel table, 84 of blob and 4 of
    // marker, 136 in all.
    RecordBytes expected;
    std::vector<ChannelInfo> channels(8);
    for (int c = 0; c < 8; ++c)
        channels[c] = holder.data.GetChannel(c);
    expected.Record(
        kPosColorUV, 3, channels,
        std::vector<uint8_t>(holder.data.GetDataPtr(), holder.data.GetDataPtr() + holder.data.GetDataSize()), 0x5EED);
    EXPECT_EQ(expected.bytes, std::vector<uint8_t>(bytes.begin(), bytes.end()));

    // The check is passed as a plain function pointer, so the lambda cannot capture; a static
    // pointer lets it reach the written holder.
    static const Holder* original = &holder;
    ReadWithEveryKind(
        bytes, false,
        [](const Holder& read)
        {
            // A fatal assertion, because the memcmp below uses the size that was read and would
            // run past the original if that were larger.
            ASSERT_EQ(original->data.GetDataSize(), read.data.GetDataSize());
            EXPECT_EQ(kPosColorUV, read.data.GetChannelMask());
            EXPECT_EQ(0, std::memcmp(original->data.GetDataPtr(), read.data.GetDataPtr(), read.data.GetDataSize()));
            // Offsets and strides are not part of the record, so matching values show that the
            // reader worked out the stream layout again from the channel table.
            for (int s = 0; s < kVertexStreamCount; ++s)
            {
                EXPECT_EQ(original->data.GetStream(s).offset, read.data.GetStream(s).offset);
                EXPECT_EQ(original->data.GetStream(s).stride, read.data.GetStream(s).stride);
            }
            EXPECT_EQ(0x5EED, read.after);
        });

    // The same record with its integers in big-endian order. The channel table and the blob go in
    // unswapped through Raw.
    RecordBytes big;
    big.bigEndian = true;
    big.Record(kPosColorUV, 3, channels,
               std::vector<uint8_t>(holder.data.GetDataPtr(), holder.data.GetDataPtr() + holder.data.GetDataSize()),
               0x5EED);
    ReadWithEveryKind(
        ToLabelVector(big.bytes), true,
        [](const Holder& read)
        {
            EXPECT_EQ(kPosColorUV, read.data.GetChannelMask());
            EXPECT_EQ(3u, read.data.GetVertexCount());
            EXPECT_EQ(0, std::memcmp(original->data.GetDataPtr(), read.data.GetDataPtr(), read.data.GetDataSize()))
                << "vertex bytes are left for the mesh to swap";
            EXPECT_EQ(0x5EED, read.after);
        });

    // Remapping visits nothing; the type tree describes the four fields.
    struct CountingFunctor : GenerateIDFunctor
    {
        int calls = 0;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            ++calls;
            return id;
        }
    } functor;
    // The remapper would call the functor for object references it meets. The vertex data and the
    // marker hold none, so the count has to stay at zero.
    PPtrRemapper remapper(functor, 0, true);
    remapper.TransferRoot(holder, Holder::GetTypeString());
    EXPECT_EQ(0, functor.calls);
    TypeTree tree;
    GenerateTypeTree(holder, Holder::GetTypeString(), tree, 0);
    // The first child of the root is the holder's vertex data; its own children are then walked in
    // stored order.
    TypeTreeIterator data = TypeTreeIterator(&tree, 0).Children();
    EXPECT_STREQ("VertexData", data.Type());
    const char* names[] = {"m_CurrentChannels", "m_VertexCount", "m_Channels", "m_DataSize"};
    const char* types[] = {"int", "unsigned int", "vector", "TypelessData"};
    TypeTreeIterator field = data.Children();
    for (int i = 0; i < 4; ++i, field = field.Next())
    {
        ASSERT_FALSE(field.IsNull());
        EXPECT_STREQ(names[i], field.Name());
        EXPECT_STREQ(types[i], field.Type());
    }
    // The vector node has an Array node whose data child describes one element, hence the
    // three-part path.
    const TypeTreeIterator element = data.FindByPath("m_Channels.Array.data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ("ChannelInfo", element.Type());
}

TEST(VertexDataTransfer, OlderTablesAndRefusedRecordsKeepTheStreamInStep)
{
    struct Case
    {
        const char* name;
        uint32_t mask;
        uint32_t count;
        std::vector<ChannelInfo> channels;
        size_t blob;
        uint32_t expectedMask; // 0: refused
        const char* log;
    };
    // Three floats make 12 bytes per vertex, so two vertices need the 24-byte blob used by most
    // cases below.
    const ChannelInfo position = {0, 0, kChannelFormatFloat, 3};
    const std::vector<ChannelInfo> none;
    std::vector<ChannelInfo> six(6, ChannelInfo{0, 0, 0, 0});
    six[0] = position;
    // The stored colour has dimension 1 and the tangent follows at offset 13. Read back, the
    // colour takes four bytes, so a vertex is 12 + 4 + 16 = 32 bytes and the blob is 2 * 32.
    six[2] = ChannelInfo{0, 12, kChannelFormatColor, 1};
    // In a six-entry table the tangent sits at index 5, but it ends up at bit 7 of the mask.
    // Together with position and colour that gives 0x85. The no-table case moves the same bit:
    // 0x21 becomes 0x81, with 2 * (12 + 16) = 56 bytes.
    six[5] = ChannelInfo{0, 13, kChannelFormatFloat, 4};
    std::vector<ChannelInfo> eight(8, ChannelInfo{0, 0, 0, 0});
    eight[0] = position;
    std::vector<ChannelInfo> badStream = eight, badFormat = eight, badDimension = eight;
    // Each bad table differs from the valid one in a single field of the first channel, so the
    // refusal can be pinned to that field. Valid streams are 0 to 3.
    badStream[0].stream = 4;
    badFormat[0].format = 5;
    // Nine floats are 36 bytes, and the matching case supplies 2 * 36 = 72 bytes, so the blob size
    // fits and the dimension itself must cause the refusal.
    badDimension[0].dimension = 9;
    const Case cases[] = {
        {"no table: old tangent bit", 0x21, 2, none, 56, 0x81, nullptr},
        {"six entries: colour made four bytes, tangent last", 0, 2, six, 2 * 32, 0x85, nullptr},
        {"eight entries", 0, 2, eight, 24, 0x1, nullptr},
        {"stream past the last", 0, 2, badStream, 24, 0, "impossible layout"},
        {"format past the table", 0, 2, badFormat, 24, 0, "impossible layout"},
        {"dimension over four", 0, 2, badDimension, 72, 0, "impossible layout"},
        {"blob shorter than the layout", 0, 2, eight, 20, 0, "layout needs 24"},
        {"blob longer than the layout", 0, 2, eight, 28, 0, "layout needs 24"},
        {"five entries", 1, 2, std::vector<ChannelInfo>(5, position), 24, 0, "Unknown shader channel count"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordBytes record;
        record.Record(c.mask, c.count, c.channels, std::vector<uint8_t>(c.blob, 0xAB), 77);
        static const Case* current;
        // Set before each read, since the captureless check below finds its case through this
        // static pointer.
        current = &c;
        // A new capture for each case keeps the messages of earlier cases out of the text checks
        // at the end of the loop.
        ConsoleCapture console;
        ReadWithEveryKind(ToLabelVector(record.bytes), false,
                          [](const Holder& read)
                          {
                              EXPECT_EQ(77, read.after) << "the next field is read from its own place";
                              EXPECT_EQ(current->expectedMask, read.data.GetChannelMask());
                              if (current->expectedMask == 0)
                                  EXPECT_EQ(nullptr, read.data.GetDataPtr());
                              else
                                  EXPECT_EQ(0xAB, read.data.GetDataPtr()[current->blob - 1]);
                          });
        // Accepted records must log nothing at all; refused ones must give their own reason.
        if (c.log != nullptr)
            EXPECT_TRUE(console.Contains(c.log)) << console.Text();
        else
            EXPECT_EQ("", console.Text());
    }
}

TEST(VertexDataTransfer, HostileCountsAreRefusedWithoutLargeAllocations)
{
    RecordBytes record;
    record.U32(1);
    record.U32(0xFFFFFFFFu);
    // At four bytes an entry this table would take almost 8 GiB, while the whole record is 16
    // bytes long.
    record.U32(0x7FFFFFFFu); // channel table count far past the bytes
    record.U32(0);
    ConsoleCapture console;
    Holder streamed;
    ReadStream<BinaryStreamReader>(ToLabelVector(record.bytes), streamed);
    EXPECT_EQ(0u, streamed.data.GetChannelMask());
    EXPECT_EQ(nullptr, streamed.data.GetDataPtr());

    // A blob size past the end of the bytes.
    RecordBytes blob;
    std::vector<ChannelInfo> eight(8, ChannelInfo{0, 0, 0, 0});
    eight[0] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
    blob.U32(1);
    // 0x10000000 vertices of 12 bytes need exactly 0xC0000000 bytes, the blob size written below.
    // Layout and size agree, so the refusal has to come from the blob reaching past the end of
    // this 48-byte record.
    blob.U32(0x10000000u);
    blob.U32(8);
    blob.Raw(eight.data(), 32);
    blob.U32(0xC0000000u);
    Holder big;
    ReadStream<BinaryStreamReader>(ToLabelVector(blob.bytes), big);
    EXPECT_EQ(0u, big.data.GetChannelMask());
    EXPECT_EQ(nullptr, big.data.GetDataPtr());
}

TEST(VertexDataTransfer, RandomRecordsNeverReadOrWritePastTheirBytes)
{
    // Mostly plausible records with random fields: any outcome is fine but a crash or an ASan report.
    uint32_t seed = 12345;
    auto next = [&seed]
    {
        // A linear congruential generator with a fixed seed, so each run produces the same
        // records. Its low bits repeat quickly, so the shift drops them and leaves 24-bit values.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    ConsoleCapture console;
    int accepted = 0;
    for (int i = 0; i < 2000; ++i)
    {
        RecordBytes record;
        record.U32(next() & 0xFF);
        record.U32(1 + next() % 5);
        // Three draws out of four give the usual eight entries; the rest give 0 to 9, which
        // includes the older table sizes and unknown ones.
        const uint32_t count = (next() % 4 == 0) ? next() % 10 : 8;
        record.U32(count);
        std::vector<ChannelInfo> channels;
        for (uint32_t c = 0; c < count && c < 10; ++c)
        {
            // All four fields come from this one draw. A wild entry puts stream, format and
            // dimension out of range together: at least 4, 5 and 5.
            const uint32_t bits = next();
            // Now and then a field out of range.
            const bool wild = bits % 16 == 0;
            channels.push_back(ChannelInfo{static_cast<uint8_t>(wild ? 4 + bits % 200 : bits % 4),
                                           static_cast<uint8_t>(bits >> 8),
                                           static_cast<uint8_t>(wild ? 5 + (bits >> 16) % 200 : (bits >> 16) % 5),
                                           static_cast<uint8_t>(wild ? 5 + (bits >> 20) % 200 : (bits >> 20) % 5)});
        }
        record.Raw(channels.data(), channels.size() * sizeof(ChannelInfo));
        // Half the records carry a blob of the size their eight channels describe.
        uint32_t blob = next() % 160;
        if (count == 8 && i % 2 == 0)
        {
            // Groups the channels by stream as a reader would have to, then lets UpdateStreams
            // compute the block size. Purely random sizes would seldom match a layout, and few
            // records would be accepted.
            VertexStreamsLayout streams = {{0, 0, 0, 0}};
            VertexChannelsLayout layout = {};
            uint32_t present = 0;
            bool possible = true;
            for (int c = 0; c < 8; ++c)
            {
                const ChannelInfo& info = channels[c];
                possible = possible && info.stream < 4 && info.format < 5 && info.dimension <= 4;
                layout.channels[c] = {info.format, info.dimension};
                if (possible && info.dimension != 0)
                {
                    present |= 1u << c;
                    streams.channelMasks[info.stream] |= 1u << c;
                }
            }
            VertexData probe;
            // Byte 4 is the low byte of the vertex count, which follows the four-byte mask. The
            // count is 1 to 5, so that one byte holds all of it.
            if (possible && present != 0 && probe.UpdateStreams(record.bytes[4], present, ~present, streams, layout))
                blob = static_cast<uint32_t>(probe.GetDataSize());
        }
        // One record in sixteen declares a size unrelated to the bytes that follow, because the
        // loop below still writes the original number.
        record.U32(next() % 16 == 0 ? next() : blob);
        for (uint32_t b = 0; b < blob; ++b)
            record.bytes.push_back(static_cast<uint8_t>(next()));
        // Now and then the last bytes are cut off (the record is never shorter than its header).
        const size_t cut = next() % 4 == 0 ? next() % 3 : 0;
        // Nothing is written for the marker, so a record whose blob uses up its bytes also makes
        // the reader meet the end there.
        record.bytes.erase(record.bytes.end() - static_cast<std::ptrdiff_t>(cut), record.bytes.end());
        Holder holder;
        ReadStream<BinaryStreamReader>(ToLabelVector(record.bytes), holder);
        if (holder.data.GetDataPtr() != nullptr)
        {
            // An accepted record's channels lie inside its block.
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                uint32_t stride = 0;
                // The last vertex holds a channel's furthest element, so checking where it ends
                // covers the earlier ones too. A null pointer means the channel is absent.
                const uint8_t* last = holder.data.GetChannelDataPointer(c, holder.data.GetVertexCount() - 1, stride);
                if (last != nullptr)
                {
                    EXPECT_LE(last + GetChannelFormatSize(holder.data.GetChannel(c).format) *
                                         holder.data.GetChannel(c).dimension,
                              holder.data.GetDataPtr() + holder.data.GetDataSize());
                }
            }
            ++accepted;
        }
    }
    EXPECT_GT(accepted, 0) << "some records must be accepted for the bounds check to mean anything";
}
