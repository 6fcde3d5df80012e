// The value tree's binary form: a prefix walk, each node a tag byte and its payload (little-endian
// 32-bit counts, texts as a 7-bit length and UTF-8). The reader treats the bytes as hostile: every
// count and length is checked against the bytes that remain before anything is made, texts must be
// valid UTF-8, nesting is bounded, and a failed read keeps nothing of the partly read tree.
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Game/Core/Data/ValueTree/ValueTreeLiterals.h"
#include "Platform/ClassLibrary/System/Exceptions.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/ClassLibrary/System/Math.h"

#include <string>

namespace Game
{
using System::String;

namespace
{
// Marked noreturn so that TreeReadNode's default case, and checks such as the one in TreeReadText,
// can end in a throw with no return after them. Used when the bytes are present but malformed;
// running out of bytes goes to TreeThrowTruncated instead, so callers can tell the two apart by
// exception type.
[[noreturn]] void TreeThrowBinaryFormat(const std::string& message)
{
    qv::Raise(qv::New<System::FormatException>(String::FromUtf8(message)));
}
[[noreturn]] void TreeThrowTruncated(const char* message)
{
    qv::Raise(qv::New<System::IO::EndOfStreamException>(String::FromUtf8(message)));
}
[[noreturn]] void TreeThrowIO(const std::string& message)
{
    qv::Raise(qv::New<System::IO::IOException>(String::FromUtf8(message)));
}

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD, so every written text reads back.
void TreeWriteUtf8(System::IO::BinaryWriter& writer, const qv::Ref<String>& text)
{
    // A null text leaves this empty and is written with length zero, the same bytes as an empty
    // text, so the difference between the two does not survive a save.
    std::string utf8;
    if (!text.IsNull())
    {
        const std::u16string_view t = text->View();
        utf8.reserve(t.size());
        for (size_t i = 0; i < t.size(); ++i)
        {
            uint32_t c = t[i];
            // A high surrogate counts only when a low one follows; the pair is joined and ++i
            // consumes the second unit. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The bounds test must come before t[i + 1] is read.
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)
                c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(t[++i]) - 0xDC00);
            else if (c >= 0xD800 && c <= 0xDFFF)
                c = 0xFFFD;
            if (c < 0x80)
                utf8.push_back(char(c));
            else if (c < 0x800)
            {
                utf8.push_back(char(0xC0 | (c >> 6)));
                utf8.push_back(char(0x80 | (c & 0x3F)));
            }
            else if (c < 0x10000)
            {
                utf8.push_back(char(0xE0 | (c >> 12)));
                utf8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(char(0x80 | (c & 0x3F)));
            }
            else
            {
                // Four bytes carry 3 + 6 + 6 + 6 bits: 0x1F600 becomes F0 9F 98 80.
                utf8.push_back(char(0xF0 | (c >> 18)));
                utf8.push_back(char(0x80 | ((c >> 12) & 0x3F)));
                utf8.push_back(char(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(char(0x80 | (c & 0x3F)));
            }
        }
    }
    writer.WriteText(utf8.data(), utf8.size());
}

// Strict UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) into UTF-16.
bool TreeDecodeUtf8(const std::string& in, std::u16string& out)
{
    out.clear();
    // Enough for any input: sequences of one to three bytes give one UTF-16 unit and four bytes
    // give two, so the output never has more units than the input has bytes.
    out.reserve(in.size());
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t i = 0; i < n;)
    {
        const uint32_t b0 = p[i];
        uint32_t c = 0;
        size_t extra = 0;
        if (b0 < 0x80)
        {
            out.push_back(char16_t(b0));
            ++i;
            continue;
        }
        // Starts at C2 because C0 and C1 could only encode values below 0x80, which are overlong.
        // That is why the range check further down needs no case for two-byte forms. Stray
        // continuation bytes (80 to BF) and F5 upwards match no branch and fail.
        if (b0 >= 0xC2 && b0 <= 0xDF)
        {
            c = b0 & 0x1F;
            extra = 1;
        }
        else if (b0 >= 0xE0 && b0 <= 0xEF)
        {
            c = b0 & 0x0F;
            extra = 2;
        }
        else if (b0 >= 0xF0 && b0 <= 0xF4)
        {
            c = b0 & 0x07;
            extra = 3;
        }
        else
            return false;
        // The last byte of the sequence sits at i + extra, so that index must be inside the input
        // before the loop reads it. With n = 3, a three-byte lead at 0 passes (2 < 3) and one at 1
        // fails.
        if (i + extra >= n)
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const uint32_t b = p[i + k];
            if ((b & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (b & 0x3F);
        }
        // The lead byte alone cannot rule these out: E0 80 80 decodes to 0 (overlong), ED A0 80 to
        // D800 (a surrogate) and F4 90 80 80 to 0x110000 (past the last code point).
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        if (c >= 0x10000)
        {
            // Reverse of the joining in TreeWriteUtf8: 0x1F600 - 0x10000 = 0xF600, whose upper ten
            // bits give D83D and lower ten DE00.
            c -= 0x10000;
            out.push_back(char16_t(0xD800 + (c >> 10)));
            out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(char16_t(c));
        i += extra + 1;
    }
    return true;
}

qv::Ref<String> TreeReadText(System::IO::BinaryReader& reader)
{
    uint32_t length = 0;
    if (!reader.Read7BitEncodedInt(length))
    {
        // The length read reports only failure, so the bytes left decide the error: none means the
        // input ended, otherwise the length itself is malformed.
        if (reader.Remaining() == 0)
            TreeThrowTruncated(ValueTreeLiterals::kTruncated);
        TreeThrowBinaryFormat(ValueTreeLiterals::kLengthTooLong);
    }
    // Must precede ReadBytes, so that a huge declared length is refused before a buffer of that
    // size is asked for.
    if (length > reader.Remaining())
        TreeThrowTruncated(ValueTreeLiterals::kCountPastEnd);
    std::string utf8;
    reader.ReadBytes(length, utf8);
    std::u16string text;
    if (!TreeDecodeUtf8(utf8, text))
        TreeThrowBinaryFormat(ValueTreeLiterals::kBadUtf8);
    return String::FromUtf16(text);
}

// Reads the item count of a container. The caller passes the smallest size an item can have, which
// bounds the count by the input's real size. The product is taken in 64 bits, so a large 32-bit
// count cannot wrap round and pass.
int32_t TreeReadCount(System::IO::BinaryReader& reader, size_t bytesPerItem)
{
    int32_t count = 0;
    if (!reader.Read(count))
        TreeThrowTruncated(ValueTreeLiterals::kTruncated);
    // Every item takes at least `bytesPerItem` bytes: a larger count cannot be true.
    if (count > 0 && uint64_t(count) * bytesPerItem > reader.Remaining())
        TreeThrowTruncated(ValueTreeLiterals::kCountPastEnd);
    return count;
}

// Reads one node and, by recursion, everything below it. The tag picks the payload's layout, which
// must match what the WriteBinaryAt of the same kind emits. Depth is the number of containers
// around this node; only arrays and objects test it, since other kinds do not recurse.
qv::Ref<ValueNode> TreeReadNode(System::IO::BinaryReader& reader, int32_t depth)
{
    uint8_t tag = 0;
    if (!reader.Read(tag))
        TreeThrowTruncated(ValueTreeLiterals::kTruncated);
    switch (tag)
    {
    case uint8_t(NodeKind::Array):
    {
        if (depth >= ValueTreeLiterals::kMaxDepth)
            TreeThrowBinaryFormat(ValueTreeLiterals::kTooDeep);
        // One byte is the least an element can take: a null node is just its tag. A count of 1000
        // with 500 bytes left is refused here, before the array is created.
        const int32_t count = TreeReadCount(reader, 1);
        qv::Ref<ArrayNode> array = qv::New<ArrayNode>();
        for (int32_t i = 0; i < count; ++i)
            array->Add(TreeReadNode(reader, depth + 1));
        return array;
    }
    case uint8_t(NodeKind::Object):
    {
        if (depth >= ValueTreeLiterals::kMaxDepth)
            TreeThrowBinaryFormat(ValueTreeLiterals::kTooDeep);
        // Two bytes at least per entry: the length byte of an empty key and the tag of a null
        // value. Five entries therefore need ten remaining bytes.
        const int32_t count = TreeReadCount(reader, 2);
        qv::Ref<ObjectNode> object = qv::New<ObjectNode>();
        for (int32_t i = 0; i < count; ++i)
        {
            // The key is read in its own statement because C++ does not fix the order in which
            // call arguments are evaluated; reading both inside Add could take the value's bytes
            // first.
            qv::Ref<String> key = TreeReadText(reader);
            object->Add(key, TreeReadNode(reader, depth + 1));
        }
        return object;
    }
    case uint8_t(NodeKind::String):
        return qv::New<StringNode>(TreeReadText(reader));
    case uint8_t(NodeKind::Number):
    {
        double value = 0;
        if (!reader.Read(value))
            TreeThrowTruncated(ValueTreeLiterals::kTruncated);
        return qv::New<NumberNode>(value);
    }
    case uint8_t(NodeKind::Null):
        return NullNode::Get();
    case uint8_t(NodeKind::Bool):
    {
        uint8_t flag = 0;
        if (!reader.Read(flag))
            TreeThrowTruncated(ValueTreeLiterals::kTruncated);
        // Any non-zero byte reads as true, while BoolNode writes only 0 or 1, so saving a loaded
        // tree again may not give identical bytes.
        return qv::New<BoolNode>(flag != 0);
    }
    default:
        TreeThrowBinaryFormat(std::string(ValueTreeLiterals::kUndefinedTag) + std::to_string(unsigned(tag)));
    }
}

[[noreturn]] void TreeThrowNoCompression()
{
    qv::ThrowNotSupported(ValueTreeLiterals::kNoCompression);
}
} // namespace

// ---- writing ------------------------------------------------------------------------------------
void ArrayNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth)
{
    // Same limit and same counting from the root as in TreeReadNode, so a tree nested too deeply
    // for the reader is refused on writing. It also ends the recursion if a container holds
    // itself. Outer levels have already been written by the time an inner one throws.
    if (depth >= ValueTreeLiterals::kMaxDepth)
        qv::ThrowInvalidOperation(ValueTreeLiterals::kTooDeep);
    writer.Write(uint8_t(NodeKind::Array));
    const int32_t n = m_Nodes->get_Count();
    writer.Write(n);
    for (int32_t i = 0; i < n; ++i)
        (*m_Nodes)[i]->WriteBinaryAt(writer, depth + 1);
}

void ObjectNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth)
{
    if (depth >= ValueTreeLiterals::kMaxDepth)
        qv::ThrowInvalidOperation(ValueTreeLiterals::kTooDeep);
    writer.Write(uint8_t(NodeKind::Object));
    // The count goes out before the entries, so it must equal the number of pairs the loop below
    // produces; otherwise the reader would take the following bytes for the wrong thing.
    writer.Write(m_Entries->get_Count());
    ValueNodeMap::Enumerator e(m_Entries);
    while (e.MoveNext())
    {
        const ValuePair entry = e.get_Current();
        TreeWriteUtf8(writer, entry.key);
        entry.value->WriteBinaryAt(writer, depth + 1);
    }
}

void StringNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t)
{
    writer.Write(uint8_t(NodeKind::String));
    TreeWriteUtf8(writer, m_Text);
}

void NumberNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t)
{
    writer.Write(uint8_t(NodeKind::Number));
    writer.Write(m_Number);
}

void NullNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t)
{
    writer.Write(uint8_t(NodeKind::Null));
}

void BoolNode::WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t)
{
    writer.Write(uint8_t(NodeKind::Bool));
    writer.Write(uint8_t(m_Flag ? 1 : 0));
}

void ValueNode::SaveBinary(System::IO::MemoryStream& stream)
{
    System::IO::BinaryWriter writer(stream);
    WriteBinary(writer);
}

// Creates the target's folder if the path names one, then replaces the file in a single atomic
// write. Failures of either step are raised as IOException with the text the file layer supplied.
void ValueNode::SaveBinaryFile(const std::string& path)
{
    // The whole tree first: a tree that cannot be written leaves the file untouched.
    System::IO::MemoryStream bytes;
    SaveBinary(bytes);
    std::string error;
    const std::string folder = System::IO::Path::GetDirectoryName(path);
    // A bare file name has no folder part, so there is nothing to create.
    if (!folder.empty() && !System::IO::Directory::CreateDirectory(folder, error))
        TreeThrowIO(error);
    const std::vector<uint8_t>& data = bytes.GetBuffer();
    if (!System::IO::File::WriteAllBytesAtomic(path, data.data(), data.size(), error))
        TreeThrowIO(error);
}

qv::Ref<String> ValueNode::ToBase64()
{
    System::IO::MemoryStream bytes;
    SaveBinary(bytes);
    const std::vector<uint8_t>& data = bytes.GetBuffer();
    return System::Convert::ToBase64String(data.data(), data.size());
}

// ---- reading ------------------------------------------------------------------------------------
qv::Ref<ValueNode> ValueNode::ReadBinary(System::IO::BinaryReader& reader)
{
    return TreeReadNode(reader, 0);
}

qv::Ref<ValueNode> ValueNode::LoadBinary(System::IO::MemoryStream& stream)
{
    System::IO::BinaryReader reader(stream);
    return ReadBinary(reader);
}

qv::Ref<ValueNode> ValueNode::LoadBinaryFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    std::string error;
    if (!System::IO::File::ReadAllBytes(path, bytes, error))
        TreeThrowIO(error);
    System::IO::MemoryStream stream(std::move(bytes));
    return LoadBinary(stream);
}

// Null text raises an argument error and text that is not Base64 a format error. Once decoded, the
// bytes pass through the same checks as LoadBinary, so valid Base64 can still fail as truncated or
// malformed.
qv::Ref<ValueNode> ValueNode::FromBase64(qv::Ref<String> text)
{
    if (text.IsNull())
        qv::ThrowArgumentNull("text");
    std::vector<uint8_t> bytes;
    if (!System::Convert::TryFromBase64String(text, bytes))
        TreeThrowBinaryFormat(ValueTreeLiterals::kBadBase64);
    System::IO::MemoryStream stream(std::move(bytes));
    return LoadBinary(stream);
}

// The compressed variants all raise not-supported without using their arguments. Those with a
// result need no return statement because TreeThrowNoCompression is noreturn.
void ValueNode::SaveBinaryCompressed(System::IO::MemoryStream&)
{
    TreeThrowNoCompression();
}
void ValueNode::SaveBinaryCompressedFile(const std::string&)
{
    TreeThrowNoCompression();
}
qv::Ref<String> ValueNode::ToCompressedBase64()
{
    TreeThrowNoCompression();
}
qv::Ref<ValueNode> ValueNode::LoadBinaryCompressed(System::IO::MemoryStream&)
{
    TreeThrowNoCompression();
}
qv::Ref<ValueNode> ValueNode::LoadBinaryCompressedFile(const std::string&)
{
    TreeThrowNoCompression();
}
qv::Ref<ValueNode> ValueNode::FromCompressedBase64(qv::Ref<String>)
{
    TreeThrowNoCompression();
}
} // namespace Game
