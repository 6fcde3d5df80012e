/*
 * Reads and writes blobs of GPU program entries: a count, a table of offset and length pairs, then
 * the entries themselves. Loading finds an entry by the sub-program's blob index, parses it
 * through a bounded cursor into a fresh sub-program, and replaces the caller's object only when
 * the whole entry has parsed. The writers emit the same fields in the same order as the parser
 * takes them, so a change on one side needs its match on the other.
 */
#include "Runtime/ShaderData/ProgramBlob.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/ShaderData/SerializedShader.h"

#include <cstring>
#include <string>

namespace
{
// Bounded little-endian reader over one entry.
class ProgramBlobCursor
{
  public:
    // `end` must not lie before `begin`, since Left() converts the difference to unsigned;
    // ReadProgramBlobEntry checks this first.
    ProgramBlobCursor(const uint8_t* begin, const uint8_t* end) : m_At(begin), m_End(end) {}

    bool Word(uint32_t& v)
    {
        if (Left() < 4)
            return Fail();
        // Copied with memcpy because an entry may start at any byte offset, and a direct 32-bit
        // load could be misaligned.
        memcpy(&v, m_At, 4);
        m_At += 4;
        return true;
    }
    bool Int(int32_t& v)
    {
        uint32_t u;
        if (!Word(u))
            return false;
        v = static_cast<int32_t>(u);
        return true;
    }
    // Bytes followed by padding to a multiple of 4 (counted from the bytes' start).
    bool Bytes(const uint8_t*& data, uint32_t length)
    {
        // Rounded up in 64 bits: a length of 5 takes 8 bytes, and 0xFFFFFFFF becomes 0x100000000,
        // which fails the bounds test. In 32 bits it would wrap to 0 and pass.
        const uint64_t padded = (static_cast<uint64_t>(length) + 3) & ~uint64_t(3);
        if (padded > Left())
            return Fail();
        // Points into the entry without copying, so the result is valid only as long as the blob's
        // memory.
        data = m_At;
        m_At += padded;
        return true;
    }
    bool String(std::string& s)
    {
        uint32_t length;
        const uint8_t* data;
        if (!Word(length) || !Bytes(data, length))
            return false;
        s.assign(reinterpret_cast<const char*>(data), length);
        return true;
    }
    // A count of records of at least `minBytes` each that must fit in what is left.
    bool Count(uint32_t& n, uint64_t minBytes)
    {
        if (!Word(n))
            return false;
        // Rejects an impossible count before the caller loops over it. With 100 bytes left, 4
        // records of at least 28 bytes would need 112 and fail at once. Each record is still
        // bounds-checked as it is read.
        if (static_cast<uint64_t>(n) * minBytes > Left())
            return Fail();
        return true;
    }
    uint64_t Left() const { return static_cast<uint64_t>(m_End - m_At); }

  private:
    bool Fail()
    {
        // Moving to the end makes each later Word fail too, so reading cannot resume in the middle
        // of a damaged record.
        m_At = m_End;
        return false;
    }
    const uint8_t* m_At;
    const uint8_t* m_End;
};

// Fills `out` step by step and may return false with it half filled, so the caller passes a
// scratch object. Bytes after the last binding are not examined.
bool ReadEntryBody(ProgramBlobCursor& in, SerializedSubProgram& out, ShaderErrors* errors)
{
    uint32_t magic, reserved, count;
    int32_t type;
    if (!in.Word(magic) || magic != kProgramBlobEntryMagic || !in.Int(type))
        return false;
    out.m_GpuProgramType = type;
    // Four reserved words: they must be present, but their values are ignored. The writer stores
    // zeros.
    for (int i = 0; i < 4; ++i)
        if (!in.Word(reserved))
            return false;

    std::string text;
    // The minimum of 4 is the length word of an empty string. The later minimums are built the
    // same way: 8 for two channel words, 12 for a buffer's name length, size and parameter count,
    // 28 for a parameter's name length and six words, and 16 for a binding's name length and three
    // words.
    if (!in.Count(count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!in.String(text))
            return false;
        out.m_KeywordSet.Enable(ShaderKeywordRegistry::GetIndex(text.c_str()));
    }

    uint32_t codeLength;
    const uint8_t* code;
    if (!in.Word(codeLength) || !in.Bytes(code, codeLength))
        return false;
    out.m_ProgramCode.assign(code, code + codeLength);

    int32_t sourceMap;
    if (!in.Int(sourceMap) || !in.Count(count, 8))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t source, target;
        if (!in.Int(source) || !in.Int(target))
            return false;
        // Sources index the eight vertex channels; anything else is dropped, not handed on.
        if (!out.AddChannelBinding(source, target, false, errors))
            ErrorFormat("Program blob entry binds vertex channel %d, which does not exist; the binding is dropped.",
                        source);
    }
    // OR keeps the bits that are already in the map instead of replacing them with the stored
    // ones.
    out.m_Channels.m_SourceMap |= sourceMap;

    uint32_t bufferCount;
    if (!in.Count(bufferCount, 12))
        return false;
    for (uint32_t b = 0; b < bufferCount; ++b)
    {
        int32_t size;
        uint32_t parameterCount;
        if (!in.String(text) || !in.Int(size) || !in.Count(parameterCount, 28))
            return false;
        // The first buffer gets no AddConstantBuffer call, so its parameters are added before any
        // buffer has been declared, and its name and size are read only to move past them.
        if (b > 0)
            out.AddConstantBuffer(text.c_str(), size);
        for (uint32_t p = 0; p < parameterCount; ++p)
        {
            int32_t v[6]; // type, rows, columns, matrix flag, array size, index
            if (!in.String(text))
                return false;
            for (int32_t& x : v)
                if (!in.Int(x))
                    return false;
            // A matrix passes on its row count and a vector its column count; the other dimension
            // is read but not used.
            if (v[3] != 0)
                out.AddMatrixParam(text.c_str(), v[5], v[4], v[0], v[1]);
            else
                out.AddVectorParam(text.c_str(), v[5], v[4], v[0], v[2]);
        }
    }

    if (!in.Count(count, 16))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t kind, index, extra;
        if (!in.String(text) || !in.Int(kind) || !in.Int(index) || !in.Int(extra))
            return false;
        switch (kind)
        {
        case 0:
        {
            // `extra` packs two values: the low 8 bits are the last argument and the upper 24 the
            // sampler. 0x00000302 gives sampler 3 and 2, while 0xFFFFFF02 gives sampler -1 and 2.
            // The cast to unsigned keeps the shift from copying the sign bit down.
            const uint32_t sampler = static_cast<uint32_t>(extra) >> 8;
            out.AddTextureParam(text.c_str(), index, sampler == 0xFFFFFFu ? -1 : static_cast<int32_t>(sampler),
                                extra & 0xFF);
            break;
        }
        case 1:
            out.AddConstantBufferBinding(text.c_str(), index);
            break;
        case 2:
            out.AddBufferParam(text.c_str(), index);
            break;
        case 3:
            out.AddUAVParam(text.c_str(), index, extra);
            break;
        // An unknown kind is skipped. Its words have already been consumed, so the next record
        // still starts at the right place.
        default:
            break;
        }
    }
    return true;
}

void PutWord(std::vector<uint8_t>& out, uint32_t v)
{
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&v);
    out.insert(out.end(), p, p + 4);
}

void PutBytes(std::vector<uint8_t>& out, const void* data, uint32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length)
        out.insert(out.end(), p, p + length);
    // The length counts up to the next multiple of 4: 5 adds three zeros, while 0 and 8 add none.
    // The padding depends on the length alone, not on the position in `out`, which is how the
    // cursor skips it.
    while (length++ % 4)
        out.push_back(0);
}

void PutString(std::vector<uint8_t>& out, const char* s)
{
    const uint32_t length = static_cast<uint32_t>(strlen(s));
    PutWord(out, length);
    PutBytes(out, s, length);
}
} // namespace

// Peeks at the first two words without parsing the rest. 0 stands for a missing or short entry and
// for a wrong magic, so a caller cannot tell these apart from a stored type of 0.
int32_t ReadProgramBlobType(const uint8_t* begin, const uint8_t* end)
{
    if (begin == nullptr || end < begin || end - begin < 8)
        return 0;
    uint32_t magic;
    int32_t type;
    memcpy(&magic, begin, 4);
    memcpy(&type, begin + 4, 4);
    return magic == kProgramBlobEntryMagic ? type : 0;
}

bool ReadProgramBlobEntry(const uint8_t* begin, const uint8_t* end, SerializedSubProgram& out, ShaderErrors* errors)
{
    if (begin == nullptr || end < begin)
        return false;
    ProgramBlobCursor in(begin, end);
    // Parsing into a separate object leaves `out` untouched on failure.
    SerializedSubProgram built;
    if (!ReadEntryBody(in, built, errors))
        return false;
    // Stored fields of the sub-program stay; the entry supplies what files never store.
    built.m_ShaderHardwareTier = out.m_ShaderHardwareTier;
    // Carried over before the move below, which would otherwise replace the caller's values with
    // those of the fresh object.
    built.m_BlobIndex = out.m_BlobIndex;
    built.m_KeywordIndices = out.m_KeywordIndices;
    out = std::move(built);
    return true;
}

uint32_t GetProgramBlobEntryCount(const uint8_t* blob, size_t blobSize)
{
    if (blob == nullptr || blobSize < 4)
        return 0;
    uint32_t count;
    memcpy(&count, blob, 4);
    // The whole table must fit, or the blob counts as empty: 3 entries need 4 + 24 = 28 bytes.
    // This lets GetProgramBlobEntry read any row below the count without another check.
    return 4 + 8 * static_cast<uint64_t>(count) <= blobSize ? count : 0;
}

bool GetProgramBlobEntry(const uint8_t* blob, size_t blobSize, uint32_t index, const uint8_t** begin,
                         const uint8_t** end, const char* shaderName)
{
    const uint32_t count = GetProgramBlobEntryCount(blob, blobSize);
    if (index >= count)
    {
        ErrorFormat("Shader '%s' has no program blob entry %u (the blob holds %u).", shaderName, index, count);
        return false;
    }
    uint32_t offset, length;
    // Row `index` starts at 4 + 8 * index, so entry 2 has its offset at byte 20 and its length at
    // byte 24. Offsets count from the start of the blob, not from the end of the table.
    memcpy(&offset, blob + 4 + 8 * static_cast<uint64_t>(index), 4);
    memcpy(&length, blob + 8 + 8 * static_cast<uint64_t>(index), 4);
    // Added in 64 bits, because two large 32-bit values could wrap to a small sum and pass.
    if (static_cast<uint64_t>(offset) + length > blobSize)
    {
        ErrorFormat("Program blob entry %u of shader '%s' runs past the end of its blob.", index, shaderName);
        return false;
    }
    *begin = blob + offset;
    *end = blob + offset + length;
    return true;
}

bool LoadSubProgramFromBlob(const uint8_t* blob, size_t blobSize, SerializedSubProgram& subProgram,
                            const char* shaderName, ShaderErrors* errors)
{
    const uint8_t* begin;
    const uint8_t* end;
    // The order matters: `begin` and `end` are set only when the lookup succeeds, and `||` skips
    // the parse otherwise. A failed lookup logs its own message as well as the one below.
    if (!GetProgramBlobEntry(blob, blobSize, subProgram.m_BlobIndex, &begin, &end, shaderName) ||
        !ReadProgramBlobEntry(begin, end, subProgram, errors))
    {
        ErrorFormat("Failed to load GpuProgram from binary shader data in '%s'.", shaderName);
        return false;
    }
    return true;
}

// Appends to `out` without clearing it, unlike WriteProgramBlob. `code` must hold `codeLength`
// bytes.
void WriteProgramBlobEntry(const ProgramBlobEntryDesc& desc, std::vector<uint8_t>& out)
{
    PutWord(out, kProgramBlobEntryMagic);
    PutWord(out, static_cast<uint32_t>(desc.programType));
    for (int i = 0; i < 4; ++i)
        PutWord(out, 0);
    PutWord(out, static_cast<uint32_t>(desc.keywords.size()));
    for (const char* k : desc.keywords)
        PutString(out, k);
    PutWord(out, desc.codeLength);
    PutBytes(out, desc.code, desc.codeLength);
    PutWord(out, static_cast<uint32_t>(desc.sourceMap));
    PutWord(out, static_cast<uint32_t>(desc.channels.size()));
    for (const auto& c : desc.channels)
    {
        PutWord(out, static_cast<uint32_t>(c.first));
        PutWord(out, static_cast<uint32_t>(c.second));
    }
    PutWord(out, static_cast<uint32_t>(desc.constantBuffers.size()));
    for (const auto& cb : desc.constantBuffers)
    {
        PutString(out, cb.name);
        PutWord(out, static_cast<uint32_t>(cb.size));
        PutWord(out, static_cast<uint32_t>(cb.parameters.size()));
        for (const auto& p : cb.parameters)
        {
            PutString(out, p.name);
            const int32_t v[6] = {p.type, p.rowCount, p.columnCount, p.isMatrix, p.arraySize, p.index};
            for (int32_t x : v)
                PutWord(out, static_cast<uint32_t>(x));
        }
    }
    PutWord(out, static_cast<uint32_t>(desc.bindings.size()));
    for (const auto& b : desc.bindings)
    {
        PutString(out, b.name);
        PutWord(out, static_cast<uint32_t>(b.kind));
        PutWord(out, static_cast<uint32_t>(b.index));
        PutWord(out, static_cast<uint32_t>(b.extra));
    }
}

void WriteProgramBlob(const std::vector<std::vector<uint8_t>>& entries, std::vector<uint8_t>& out)
{
    out.clear();
    PutWord(out, static_cast<uint32_t>(entries.size()));
    // The first entry follows the table directly. Two entries of 40 and 12 bytes get offsets 20
    // and 60, and the blob is 72 bytes long.
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    for (const auto& e : entries)
    {
        PutWord(out, offset);
        PutWord(out, static_cast<uint32_t>(e.size()));
        offset += static_cast<uint32_t>(e.size());
    }
    // Must go through the entries in the same order as the table loop, with nothing between them,
    // or the stored offsets no longer match.
    for (const auto& e : entries)
        out.insert(out.end(), e.begin(), e.end());
}
