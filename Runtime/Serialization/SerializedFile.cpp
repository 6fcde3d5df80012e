// In this file: obsolete class IDs and size checks; exact-layout reads; resource images; opening; header, type records
// and script references; metadata; entries and object info; reading objects.

#include "Runtime/Serialization/SerializedFile.h"

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Format/EngineVersion.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/Serialization/ByteSwap.h"
#include "Runtime/Serialization/HideFlags.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>

namespace
{
// Opens a serialized file and reads single objects out of it. ReadHeader checks the header, loads
// the metadata into one buffer and hands it to ReadMetadata, which fills the type, object, script
// reference and external file tables in their stored order; RemapObsoleteTypes then moves entries
// to newer types. After that, lookups go through FindEntry, and ReadEntry turns an entry into a
// read of the target, choosing between a tolerant reader, a kept run reader and a fresh one. All
// of them draw bytes from m_Cacher, so a file must be opened successfully before anything is read.
constexpr uint32_t kHeaderSize = 20;
// Metadata of this size or more is read in one piece rather than through the block cache.
constexpr uint64_t kStraightMetadataBytes = 64 * 1024;

// The header's four leading words are big-endian whatever order the rest of the file uses, because
// the byte order mark is found only after they are known. Bytes 00 00 00 11 give 17 on any host.
uint32_t ReadBE32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// Negative IDs collapse to -1 and unlisted IDs come back unchanged, which is how the caller sees
// that nothing has to be remapped. No result is itself a listed ID, so one pass is enough: 1012
// gives 319, and 319 stays 319.
int32_t RemapObsoleteClassID(int32_t id)
{
    if (id < 0)
        return -1;
    switch (id)
    {
    case 241:
        return 240;
    case 243:
        return 273;
    case 245:
        return 272;
    case 1011:
    case 1012:
        return 319;
    case 1046:
    case 1052:
    case 1053:
    case 1054:
        return 1055;
    default:
        return id;
    }
}

// Smallest stored size of one object-table entry of a version (before alignment padding).
uint64_t MinObjectEntrySize(int v)
{
    // Version 17 gives 8 + 12 = 20, the exact size ReadObjectTableInPlace steps by. Version 15
    // gives 8 + 12 + 2 + 2 + 1 = 25, and version 10 gives 4 + 12 + 2 + 2 = 20. These sums must
    // follow the reads in ReadMetadata's entry loop: too large a value would refuse good files.
    uint64_t n = (v >= 14 ? 8 : 4) + 12;
    if (v <= 15)
        n += 2;
    if (v <= 10)
        n += 2;
    if (v >= 11 && v <= 16)
        n += 2;
    if (v == 15 || v == 16)
        n += 1;
    return n;
}

// Called before a table is sized from a stored count, so a damaged count cannot cause a huge
// allocation. The sign is tested first because a negative count would become an enormous unsigned
// number; the product is taken in 64 bits and cannot overflow for the small record sizes used
// here. 1000 entries of 20 bytes need 20000 bytes left.
bool CountFits(int32_t count, uint64_t minRecordSize, const ByteCursor& c)
{
    return count >= 0 && static_cast<uint64_t>(count) * minRecordSize <= c.Remaining();
}

// Reads one object whose stored layout matches its type, reporting any size mismatch.
template <class Reader>
void ReadExactLayout(uint32_t flags, SerializedObjectTarget& target, ResourceImage* const* resourceImages,
                     CacheReaderBase& cacher, uint64_t position, uint32_t byteSize)
{
    Reader reader(flags, target.GetMemoryLabel());
    for (int i = 0; i < kResourceImageCount; ++i)
        reader.GetCursor().m_ResourceImageGroup[i] = resourceImages[i];
    reader.GetCursor().Begin(cacher, position, byteSize);
    target.Read(reader);
    // End gives the position the cursor reached, so the difference is what the target really
    // consumed. Both too few and too many bytes are reported, but the object is kept as read.
    const uint64_t read = reader.GetCursor().End() - position;
    if (read != byteSize)
        target.ReportLayoutMismatch(byteSize, read);
}

// The same with a run's reader: the object starts in the block the one before ended in when it
// can, and its last block stays held for the next.
template <class Reader>
void ReadExactLayoutInRun(Reader& reader, uint32_t flags, SerializedObjectTarget& target,
                          ResourceImage* const* resourceImages, CacheReaderBase& cacher, uint64_t position,
                          uint32_t byteSize)
{
    // The reader outlives the object, so flags, memory label and resource images of the previous
    // one must be replaced before the next read starts.
    reader.Restart(flags, target.GetMemoryLabel());
    for (int i = 0; i < kResourceImageCount; ++i)
        reader.GetCursor().m_ResourceImageGroup[i] = resourceImages[i];
    reader.GetCursor().Resume(cacher, position, byteSize);
    target.Read(reader);
    const uint64_t read = reader.GetCursor().Pause() - position;
    if (read != byteSize)
        target.ReportLayoutMismatch(byteSize, read);
}

// Object identifiers are aligned 64-bit values from version 14 on, plain 32-bit before.
bool ReadPathID(ByteCursor& c, int v, int64_t& pathID)
{
    // The alignment step belongs to the wide form only; skipping it would shift this field and all
    // that follow.
    if (v >= 14)
        return c.Align4() && c.Read(pathID);
    int32_t id32;
    if (!c.Read(id32))
        return false;
    // Sign-extended: a stored 0xFFFFFFFF becomes -1, not 4294967295, which matters for the
    // ascending order check of the object table.
    pathID = id32;
    return true;
}
} // namespace

const char* GetSerializedFileEngineVersion()
{
    return kEngineVersionString;
}

// Only logs; the callers carry on with the object as it was read. A null or empty class name
// selects the second message.
void SerializedObjectTarget::ReportLayoutMismatch(uint32_t expected, uint64_t read)
{
    const char* name = GetClassName();
    if (name && name[0])
        ErrorFormat("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", name,
                    static_cast<int>(read), static_cast<int>(expected));
    else
        ErrorFormat("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)",
                    static_cast<int>(read), static_cast<int>(expected));
}

// The reference count starts at 1 for the creator, who gives it up through Release. Nothing is
// read here; m_Version and the tables get their contents from OpenForReading.
SerializedFile::SerializedFile(MemLabel label)
    : m_Label(label), m_Cacher(nullptr), m_SourceName(LabelAllocator<char>(label)), m_ReadOffset(0), m_ReadEnd(0),
      m_Options(0), m_Version(0), m_BuildTarget(-2), m_BigEndian(false), m_TypeTreesPresent(false),
      m_Types(LabelAllocator<FileTypeRecord>(label)), m_Objects(LabelAllocator<SerializedObjectEntry>(label)),
      m_ScriptReferences(LabelAllocator<SerializedScriptReference>(label)),
      m_Externals(LabelAllocator<FileIdentifier>(label)), m_VersionString(LabelAllocator<char>(label)), m_RefCount(1)
{
}

// Returns a new image the caller owns, or null when the file cannot be opened or read in full. An
// empty file is not an error: it gives an image without data.
ResourceImage* LoadResourceImage(const char* path)
{
    FileAccessor file;
    if (!file.Open(path, kFileOpenRead))
        return nullptr;
    const uint64_t length = file.GetSize();
    ResourceImage* image = TARVO_NEW(ResourceImage, kMemFile)();
    // Checked before the resize, so a file of 4 GiB or more is turned down without allocating
    // anything for it.
    bool ok = length < (uint64_t(1) << 32);
    if (ok && length > 0)
    {
        image->data.resize(static_cast<size_t>(length));
        uint64_t read = 0;
        // A short read counts as a failure even if ReadAt reports success; otherwise the tail of
        // the buffer would pass for file contents.
        ok = file.ReadAt(0, length, image->data.data(), &read) && read == length;
    }
    file.Close();
    if (!ok)
    {
        ErrorString("Resource image couldn't be loaded completely");
        DeleteResourceImage(image);
        return nullptr;
    }
    return image;
}

void DeleteResourceImage(ResourceImage* image)
{
    TARVO_DELETE(image, kMemFile);
}

// Takes ownership of the image in every case, so a caller must not delete it afterwards, even when
// the index is out of range.
void SerializedFile::SetResourceImage(int index, ResourceImage* image)
{
    if (index < 0 || index >= kResourceImageCount)
    {
        DeleteResourceImage(image);
        return;
    }
    // The old image goes first, so the one passed in must not be the one already in this slot.
    // Readers receive these pointers for each object, hence no read may be under way.
    DeleteResourceImage(m_ResourceImages[index]);
    m_ResourceImages[index] = image;
}

SerializedFile::~SerializedFile()
{
    for (ResourceImage*& image : m_ResourceImages)
        DeleteResourceImage(image);
    // Each record owns its tree alone. FindOrAddType makes a deep copy for a derived record, so no
    // tree is deleted twice.
    for (FileTypeRecord& t : m_Types)
        TARVO_DELETE(t.tree, kMemTypeTree);
    // Must come before the cacher is deleted: the run readers may still hold one of its blocks and
    // give it back here.
    if (m_RunReaders != nullptr)
        EndReadRunReader();
    TARVO_DELETE(m_Cacher, kMemFile);
}

// The readers kept for the length of a read run, so that neighbouring objects can share a held
// block. There is one per byte order, and ReadEntry uses the one matching m_BigEndian. The zero
// flags are placeholders that Restart replaces for each object.
struct SerializedFile::RunReaders
{
    BinaryStreamReader plain{0};
    SwappedBinaryStreamReader swapped{0};
    // An object's read that reads another object of the file takes a reader of its own.
    bool busy = false;
};

// Does nothing while a run reader is busy, since its block is then in use by the object read
// further up the call stack.
void SerializedFile::ReleaseRunBlock()
{
    if (m_RunReaders == nullptr || m_RunReaders->busy)
        return;
    m_RunReaders->plain.GetCursor().ReleaseHeldBlock();
    m_RunReaders->swapped.GetCursor().ReleaseHeldBlock();
}

// Must be called with the readers idle: ReleaseRunBlock would otherwise skip the release and the
// readers would be deleted with a block still held. EndReadRun tests for this, and ReadEntry
// clears the busy mark first.
void SerializedFile::EndReadRunReader()
{
    ReleaseRunBlock();
    TARVO_DELETE(m_RunReaders, m_Label);
    m_RunReaders = nullptr;
}

// m_ReadRuns counts open runs, which may nest. From 2, the first call leaves 1 and keeps the
// readers; the second reaches 0 and deletes them. A call with no run open changes nothing.
void SerializedFile::EndReadRun()
{
    // A run ended from inside one of its reads lets its reader go when that read is over.
    if (m_ReadRuns > 0 && --m_ReadRuns == 0 && m_RunReaders != nullptr && !m_RunReaders->busy)
        EndReadRunReader();
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes done by other holders visible before the destructor
    // runs.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        // Copied to a local because the member dies with the object while the label is still
        // needed to free its memory.
        const MemLabel label = m_Label;
        TARVO_DELETE(this, label);
    }
}

const char* SerializedFile::GetSourceName() const
{
    return m_SourceName.c_str();
}

// The name is stored before the other overload runs, which would otherwise take the one the cacher
// reports.
int SerializedFile::OpenForReading(const char* path, uint32_t options, uint32_t readOffset, uint64_t readEnd)
{
    // A missing file has length 0 and fails the header checks.
    m_SourceName = path;
    return OpenForReading(TARVO_NEW(FileCacherRead, kMemFile)(m_Label, path, kSerializedFileBlockSize, false), options,
                          readOffset, readEnd);
}

// Takes over the source, even when opening fails: the destructor deletes it under kMemFile, so it
// must have been allocated with that label. Open a file object once, as m_Cacher and the tables
// are not reset for a second source.
int SerializedFile::OpenForReading(CacheReaderBase* source, uint32_t options, uint32_t readOffset, uint64_t readEnd)
{
    m_Cacher = source;
    // Messages name the file as the caller gave it.
    if (m_SourceName.empty())
        m_SourceName = source->GetSourceName().c_str();
    m_ReadOffset = readOffset;
    const uint64_t length = source->GetSourceLength();
    // Object positions and sizes are 32-bit, so a length of 0xFFFFFFFF is still accepted and
    // 0x100000000 is not.
    if (length >= (uint64_t(1) << 32))
    {
        const core::string size = FormatBytes(static_cast<int64_t>(length));
        const core::string limit = FormatBytes(int64_t(0xFFFFFFFF));
        ErrorFormat("Serialized file size of %s (%" PRIu64 " bytes) exceeds maximum. File name: %s.  Serialized files "
                    "over %s (%" PRIu64 " bytes) cannot be loaded by the player.  Some likely ways to reduce this are "
                    "utilizing asset bundles, re-balancing asset locations, or limiting their serialized size e.g. "
                    "limiting the maximum texture sizes.",
                    size.c_str(), length, m_SourceName.c_str(), limit.c_str(), uint64_t(0xFFFFFFFF));
        return kSerializedFileTooLarge;
    }
    // A read end beyond the source would let the header checks pass for bytes that do not exist.
    m_ReadEnd = readEnd == ~uint64_t(0) || readEnd > length ? length : readEnd;
    m_Options = options | 0x100;
    // A starting value only. ReadHeader replaces it with the order named by the file's own mark
    // before any metadata is parsed.
    m_BigEndian = (options & kSwapEndianess) != 0;
    return ReadHeader();
}

// Up to version 8 the metadata lies at the file's end, behind the objects, and starts with its
// byte order mark; from version 9 it follows the header, which holds the mark at byte 16. Both
// branches reduce this to a position, a length, a data offset and the limit that objects may not
// pass, so the code after them needs no version test to load the metadata. A refusal leaves its
// reason in m_OpenFailure.
int SerializedFile::ReadHeader()
{
    m_OpenFailure = nullptr;
    // The first test protects the subtraction in the second: with a read end of 10, 10 - 20 would
    // wrap to a huge value and let the offset through.
    if (m_ReadEnd < kHeaderSize || m_ReadOffset > m_ReadEnd - kHeaderSize)
        return Refuse("it is missing or shorter than a serialized file's header");
    uint8_t header[kHeaderSize];
    // A large file's header comes straight from the source: its first run of blocks would be read
    // for these bytes alone when a large metadata follows (read straight as well, below).
    const bool largeFile = m_ReadEnd - m_ReadOffset >= kStraightMetadataBytes;
    if (!(largeFile ? m_Cacher->ReadUncached(header, m_ReadOffset, kHeaderSize)
                    : ReadThroughBlocks(*m_Cacher, header, m_ReadOffset, kHeaderSize)))
        return Refuse("its header could not be read");
    const uint32_t metadataSize = ReadBE32(header);
    const uint32_t fileSize = ReadBE32(header + 4);
    const uint32_t version = ReadBE32(header + 8);
    uint32_t dataOffset = ReadBE32(header + 12);
    if (metadataSize == 0xFFFFFFFF || version < 2)
        return Refuse("its header names no valid version or metadata size");
    // Has a result of its own, so a caller can tell a newer file from a damaged one. It comes
    // before anything whose layout depends on the version.
    if (version > static_cast<uint32_t>(kSerializedFileNewestVersion))
        return kSerializedFileTooNew;
    m_Version = static_cast<int>(version);
    // Summed in 64 bits, as two 32-bit values could wrap. With a read offset of 100 and a file
    // size of 1000, the read end must be at least 1100.
    if (uint64_t(m_ReadOffset) + fileSize > m_ReadEnd)
        return Refuse("its header promises more bytes than the file holds");
    uint8_t endianness;
    uint64_t metadataPosition, metadataLength, objectLimit;
    if (version >= 9)
    {
        if (dataOffset > fileSize || fileSize == 0 || fileSize == 0xFFFFFFFF)
            return Refuse("its header's data offset or file size is out of range");
        // The metadata must lie inside the file before anything is allocated for it.
        if (uint64_t(kHeaderSize) + metadataSize > fileSize)
            return Refuse("its metadata ends past the file's end");
        endianness = header[16];
        metadataPosition = kHeaderSize;
        metadataLength = metadataSize;
        objectLimit = fileSize;
    }
    else
    {
        // A size of 0 must be refused because the byte order mark is counted in it and taken off
        // below; 0 - 1 would wrap.
        if (metadataSize == 0 || fileSize < metadataSize)
            return Refuse("its metadata ends past the file's end");
        // With a file size of 1000 and a metadata size of 200, the mark is at 800, the metadata
        // fills the 199 bytes from 801, and objects must end by 800. Object positions count from
        // the file's start here, hence the data offset of 0.
        const uint32_t m = fileSize - metadataSize;
        if (m < kHeaderSize)
            return Refuse("its metadata overlaps its header");
        if (!ReadThroughBlocks(*m_Cacher, &endianness, uint64_t(m_ReadOffset) + m, 1))
            return Refuse("its metadata could not be read");
        metadataPosition = uint64_t(m) + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectLimit = m;
    }
    if (endianness > 1)
        return Refuse("its byte order mark is neither 0 nor 1");
    m_BigEndian = endianness == 1;

    // Filled by the read below (its bytes are used only when the read succeeds): not zeroed first.
    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(static_cast<size_t>(metadataLength));
    // A large metadata (a scene's object table) goes straight into its buffer, not block by block
    // through the cache; its range lies inside the file (checked above).
    const bool straight = metadataLength >= kStraightMetadataBytes;
    if (!(straight ? m_Cacher->ReadUncached(metadata.data(), m_ReadOffset + metadataPosition, metadata.size())
                   : ReadThroughBlocks(*m_Cacher, metadata.data(), m_ReadOffset + metadataPosition, metadata.size())))
        return Refuse("its metadata could not be read");
    // The cursor points into the local buffer, which is gone when this method returns. Whatever
    // ReadMetadata keeps has to be copied out, as its assign calls do for strings.
    ByteCursor c(metadata.data(), metadata.data() + metadata.size(), m_BigEndian);
    // Each part of the metadata names itself before it is read: a failed read refuses with it.
    if (!ReadMetadata(c, dataOffset, objectLimit))
        return kSerializedFileInvalid;
    // Objects must not overlap the header and metadata of a file that has them in front.
    if (version >= 9 && !m_Objects.empty() && uint64_t(kHeaderSize) + metadataSize > dataOffset)
        return Refuse("its objects overlap its metadata");
    // Has to wait for the complete metadata: it looks up script references and external files,
    // which are stored behind the object table.
    RemapObsoleteTypes();
    return kSerializedFileOK;
}

// Hands back the class ID twice, because they can differ. Up to version 15 a stored -3 becomes -1
// in the record, while rawClassID stays -3: object entries of those versions name their type by
// the raw value, and several negative types would be indistinguishable by -1.
bool SerializedFile::ReadTypeRecord(ByteCursor& c, FileTypeRecord& record, int32_t& rawClassID)
{
    const int v = m_Version;
    int32_t classID;
    if (!c.Read(classID))
        return false;
    rawClassID = classID;
    record.classID = (v <= 15 && classID < 0) ? -1 : classID;
    if (v >= 16)
    {
        uint8_t stripped;
        if (!c.Read(stripped))
            return false;
        record.stripped = stripped != 0;
    }
    if (v >= 17 && !c.Read(record.scriptIndex))
        return false;
    if (v >= 13)
    {
        // The script hash is present for these classes only. Reading it for another class, or
        // missing it for one of these, would shift every later field of the metadata.
        if (classID == kGameBehaviourClassID || classID == -1 || (v <= 15 && classID < 0))
            for (uint32_t& w : record.scriptIDHash)
                if (!c.Read(w))
                    return false;
        for (uint32_t& w : record.typeHash)
            if (!c.Read(w))
                return false;
    }
    if (m_TypeTreesPresent)
    {
        // Attached to the record before it is filled, so the destructor frees it even when reading
        // fails halfway.
        record.tree = TARVO_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        // Version 10 already has the flat form, version 11 does not, and from 12 on it is the
        // rule.
        const bool ok =
            (v == 10 || v >= 12) ? ReadTypeTreeFlat(*record.tree, c) : ReadTypeTreeRecursive(*record.tree, c, v);
        if (!ok)
            return c.Fail();
    }
    return true;
}

// Returns the index of a record with this class, stripped mark and script index, adding one if
// needed. sourceIndex, when not negative, names the record a new one is derived from. Adding may
// move the whole table, so references into m_Types must not be held across a call.
uint32_t SerializedFile::FindOrAddType(int32_t classID, bool stripped, int16_t scriptIndex, int64_t sourceIndex)
{
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const FileTypeRecord& t = m_Types[i];
        // With a source of another class, a match is not reused: a new record is added that
        // carries the source's hash and tree, since those describe how the entry's data is really
        // stored.
        if (t.classID == classID && t.stripped == stripped && t.scriptIndex == scriptIndex)
            if (sourceIndex < 0 || m_Types[static_cast<size_t>(sourceIndex)].classID == classID)
                return static_cast<uint32_t>(i);
    }
    FileTypeRecord added;
    added.classID = classID;
    added.stripped = stripped;
    added.scriptIndex = scriptIndex;
    m_Types.push_back(added);
    const uint32_t index = static_cast<uint32_t>(m_Types.size() - 1);
    if (sourceIndex < 0)
        return index;
    // Taken only after push_back, which may have moved the records.
    const FileTypeRecord& source = m_Types[static_cast<size_t>(sourceIndex)];
    // A source whose four hash words are all zero passes on neither its hash nor its tree.
    if ((source.typeHash[0] | source.typeHash[1] | source.typeHash[2] | source.typeHash[3]) == 0)
        return index;
    FileTypeRecord& target = m_Types[index];
    memcpy(target.typeHash, source.typeHash, sizeof target.typeHash);
    if (source.tree)
    {
        target.tree = TARVO_NEW(TypeTree, kMemTypeTree)(kMemTypeTree);
        target.tree->CopyFrom(*source.tree);
    }
    return index;
}

// Equal references share one index. The result is 16 bits wide, so the last index handed out is
// 32766; when the table is full the result is -1, the same value that stands for no script.
int16_t SerializedFile::FindOrAddScriptReference(const SerializedScriptReference& ref)
{
    for (size_t i = 0; i < m_ScriptReferences.size(); ++i)
        if (m_ScriptReferences[i].fileIndex == ref.fileIndex && m_ScriptReferences[i].pathID == ref.pathID)
            return static_cast<int16_t>(i);
    if (m_ScriptReferences.size() >= 0x7FFF)
        return -1;
    m_ScriptReferences.push_back(ref);
    return static_cast<int16_t>(m_ScriptReferences.size() - 1);
}

// Finds the m_Script field by adding up the stored sizes of the fields before it, then reads its
// two 32-bit values directly from the object's data. Used up to version 10, where neither the
// entries nor the metadata name an object's script.
bool SerializedFile::ExtractScriptReference(const FileTypeRecord& record, uint32_t dataOffset, uint32_t byteStart,
                                            uint32_t byteSize, SerializedScriptReference& out)
{
    if (record.tree == nullptr)
        return false;
    uint64_t sum = 0;
    TypeTreeIterator root(record.tree, 0);
    TypeTreeIterator field = root.Children();
    for (; !field.IsNull(); field = field.Next())
    {
        if (strcmp(field.Name(), "m_Script") == 0)
            break;
        // Without a fixed size for this field, the position of anything behind it cannot be worked
        // out from the tree alone.
        if (field->m_ByteSize == -1)
            return false;
        sum += static_cast<uint64_t>(field->m_ByteSize);
        // A field with this flag is followed by padding to a multiple of 4. Sizes 12 and 1, the
        // second one flagged, give 13 and then 16, so the next field starts at 16.
        if (field->m_MetaFlag & 0x4000)
            sum = (sum + 3) & ~uint64_t(3);
    }
    // The 8 bytes are the two values read below; they must lie inside the object, or the read
    // would take in its neighbour's data.
    if (field.IsNull() || sum + 8 > byteSize)
        return false;
    int32_t values[2];
    if (!ReadThroughBlocks(*m_Cacher, values, uint64_t(m_ReadOffset) + dataOffset + byteStart + sum, 8))
        return false;
    // These bytes bypass the metadata cursor, which would have swapped them, so the swap is done
    // here.
    if (m_BigEndian)
    {
        SwapEndianBytes(values[0]);
        SwapEndianBytes(values[1]);
    }
    out.fileIndex = values[0];
    out.pathID = values[1];
    return true;
}

bool SerializedFile::ReadObjectTableInPlace(ByteCursor& c, int32_t objectCount, uint32_t dataOffset,
                                            uint64_t objectLimit)
{
    // An aligned table of fixed-size entries (path ID, start, size, type): its length is checked
    // once, then each entry is taken from its place in the metadata and checked.
    constexpr size_t kEntryBytes = 20;
    const size_t count = static_cast<size_t>(objectCount);
    // Dividing what remains, rather than multiplying the count, keeps the test free of overflow.
    if (!c.Align4() || c.Remaining() / kEntryBytes < count)
        return c.Fail();
    // Each entry is written once, as it is taken (no zeroed table first).
    m_Objects.clear();
    m_Objects.reserve(count);
    // The cursor jumps over the whole table at once, so the parts behind it are read from the
    // right place while this pointer walks the entries.
    const uint8_t* at = c.p;
    c.p += count * kEntryBytes;
    const uint32_t typeCount = static_cast<uint32_t>(m_Types.size());
    for (size_t i = 0; i < count; ++i, at += kEntryBytes)
    {
        SerializedObjectEntry e;
        // Copied bytewise because the table is aligned to 4 only, which is less than the 8-byte
        // path ID may need.
        memcpy(&e.pathID, at, sizeof e.pathID);
        memcpy(&e.byteStart, at + 8, sizeof e.byteStart);
        memcpy(&e.byteSize, at + 12, sizeof e.byteSize);
        memcpy(&e.typeIndex, at + 16, sizeof e.typeIndex);
        if (c.swap)
        {
            SwapEndianBytes(e.pathID);
            SwapEndianBytes(e.byteStart);
            SwapEndianBytes(e.byteSize);
            SwapEndianBytes(e.typeIndex);
        }
        if (e.typeIndex >= typeCount)
            return false;
        // With a data offset of 4096, a stored start of 64 and a size of 100, the object fills
        // 4160 to 4260, and 4260 may not exceed objectLimit. The sums are 64-bit so that large
        // stored values fail the test instead of wrapping past it.
        const uint64_t start = uint64_t(e.byteStart) + dataOffset;
        if (start > 0xFFFFFFFFull || start + e.byteSize > 0xFFFFFFFFull || start + e.byteSize > objectLimit)
        {
            m_OpenFailure = "an object of its table lies past the file's end";
            return false;
        }
        // The table is searched by binary search: it must be strictly ascending.
        if (i != 0 && e.pathID <= m_Objects[i - 1].pathID)
        {
            m_OpenFailure = "its object table is not in ascending path ID order";
            return false;
        }
        // From here on byteStart includes the data offset. ReadEntry adds nothing but m_ReadOffset
        // to it.
        e.byteStart = static_cast<uint32_t>(start);
        m_Objects.push_back(e);
    }
    return true;
}

// Parses the sections strictly in stored order, as none of them records its position: one field
// read with the wrong width spoils all that follow. On failure the tables stay partly filled and
// m_OpenFailure names the section, or a more exact reason where one is known.
bool SerializedFile::ReadMetadata(ByteCursor& c, uint32_t dataOffset, uint64_t objectLimit)
{
    const int v = m_Version;
    m_OpenFailure = "its version string or build target is damaged";
    const char* versionString = "";
    size_t versionLength = 0;
    if (v >= 7 && !c.ReadCString(versionString, versionLength))
        return false;
    m_VersionString.assign(versionString, versionLength);
    if (v >= 8)
    {
        uint32_t target;
        if (!c.Read(target))
            return false;
        m_BuildTarget = static_cast<int32_t>(target);
        if (target != kSerializedFileBuildTarget)
        {
            ErrorFormat("The file can not be loaded because it was created for another build target that is not "
                        "compatible with this platform.\nPlease make sure to build AssetBundles using the build "
                        "target platform that it is used by.\nFile's Build target is: %d\n",
                        static_cast<int>(target));
            m_OpenFailure = "it was made for another build target";
            return false;
        }
    }
    m_OpenFailure = "its type records are damaged";
    // Files before version 13 have no such mark and their type records always come with trees.
    m_TypeTreesPresent = true;
    if (v >= 13)
    {
        uint8_t present;
        if (!c.Read(present))
            return false;
        m_TypeTreesPresent = present != 0;
    }
    int32_t typeCount;
    // 4 is the class ID, the one field every version's type record has, so this is a lower bound
    // and not the exact size.
    if (!c.Read(typeCount) || !CountFits(typeCount, 4, c))
        return false;
    m_Types.resize(static_cast<size_t>(typeCount));
    std::map<int32_t, uint32_t, std::less<int32_t>, LabelAllocator<std::pair<const int32_t, uint32_t>>> classToType{
        LabelAllocator<int>(kMemTempAlloc)};
    for (int32_t i = 0; i < typeCount; ++i)
    {
        int32_t raw;
        if (!ReadTypeRecord(c, m_Types[static_cast<size_t>(i)], raw))
            return false;
        // Needed up to version 15, where an entry names its type by stored class ID rather than by
        // index. If an ID occurs twice, the later record wins.
        if (v <= 15)
            classToType[raw] = static_cast<uint32_t>(i);
    }
    if (v >= 7 && v <= 13 && !c.Skip(4))
        return false;

    m_OpenFailure = "its object table is damaged";
    int32_t objectCount;
    if (!c.Read(objectCount) || !CountFits(objectCount, MinObjectEntrySize(v), c))
        return false;
    if (v >= 17)
    {
        if (!ReadObjectTableInPlace(c, objectCount, dataOffset, objectLimit))
            return false;
    }
    else
        m_Objects.reserve(static_cast<size_t>(objectCount));
    // Marks the stored types that an entry has already used. It covers just the types read above;
    // records added during the loop get higher indices and arrive with their stripped mark and
    // script index set.
    LabelVector<uint8_t> firstSeen{LabelAllocator<uint8_t>(kMemTempAlloc)};
    firstSeen.resize(static_cast<size_t>(typeCount), 0);
    LabelVector<int16_t> entryScripts{LabelAllocator<int16_t>(kMemTempAlloc)};
    // Older tables, entry by entry.
    for (int32_t i = 0; i < (v >= 17 ? 0 : objectCount); ++i)
    {
        SerializedObjectEntry e;
        uint32_t type;
        int16_t entryClass = -1, scriptIndex = -1;
        uint8_t stripped = 0;
        if (!ReadPathID(c, v, e.pathID))
            return false;
        if (!c.Read(e.byteStart) || !c.Read(e.byteSize) || !c.Read(type))
            return false;
        if (v <= 15 && !c.Read(entryClass))
            return false;
        if (v <= 10 && !c.Skip(2))
            return false;
        if (v >= 11 && v <= 16 && !c.Read(scriptIndex))
            return false;
        if ((v == 15 || v == 16) && !c.Read(stripped))
            return false;

        uint32_t typeIndex;
        if (v >= 16)
        {
            // From version 16 the entry holds the index itself, so it needs a range check and no
            // lookup.
            if (type >= m_Types.size())
                return false;
            typeIndex = type;
        }
        else
        {
            if (m_Types.empty())
                return false;
            auto it = classToType.find(static_cast<int32_t>(type));
            typeIndex = it == classToType.end() ? 0 : it->second;
            // A record stored with a negative class ID takes its real class from the first entry
            // that uses it. Clearing needsCompare keeps ReadEntry from comparing its tree with the
            // target's.
            if (m_Types[typeIndex].classID == -1)
            {
                m_Types[typeIndex].needsCompare = false;
                m_Types[typeIndex].classID = entryClass;
            }
            else if (m_Types[typeIndex].classID != entryClass)
            {
                // The entry's own class overrules that of the record it points to; the new record
                // is derived from the old one and keeps its tree.
                typeIndex = FindOrAddType(entryClass, stripped != 0, scriptIndex, typeIndex);
                m_Types[typeIndex].needsCompare = false;
            }
        }
        if (v <= 10 && m_Types[typeIndex].classID == kGameBehaviourClassID)
        {
            // Runs while byteStart is still relative to the data offset, which is why both are
            // passed on.
            SerializedScriptReference script;
            if (!ExtractScriptReference(m_Types[typeIndex], dataOffset, e.byteStart, e.byteSize, script))
            {
                ErrorString("Script extraction failure");
                return false;
            }
            scriptIndex = FindOrAddScriptReference(script);
        }
        if (v <= 16)
        {
            // The first entry to use a stored type settles its stripped mark and script index. If
            // three entries of one type have scripts 0, 0 and 1, the first sets 0, the second
            // agrees, and the third is moved to a record of its own with script 1.
            if (typeIndex < firstSeen.size() && !firstSeen[typeIndex])
            {
                firstSeen[typeIndex] = 1;
                m_Types[typeIndex].stripped = stripped != 0;
                m_Types[typeIndex].scriptIndex = scriptIndex;
            }
            // Unlike the script index, a differing stripped mark is not resolved by another
            // record; it makes the file invalid.
            if (m_Types[typeIndex].stripped != (stripped != 0))
            {
                ErrorFormat("Invalid serialized file. File: \"%s\"", GetSourceName());
                return false;
            }
            if (m_Types[typeIndex].scriptIndex != scriptIndex)
                typeIndex = FindOrAddType(m_Types[typeIndex].classID, stripped != 0, scriptIndex, typeIndex);
        }
        const uint64_t start = uint64_t(e.byteStart) + dataOffset;
        if (start > 0xFFFFFFFFull || start + e.byteSize > 0xFFFFFFFFull || start + e.byteSize > objectLimit)
        {
            m_OpenFailure = "an object of its table lies past the file's end";
            return false;
        }
        // The table is searched by binary search: it must be strictly ascending.
        if (!m_Objects.empty() && e.pathID <= m_Objects.back().pathID)
        {
            m_OpenFailure = "its object table is not in ascending path ID order";
            return false;
        }
        e.byteStart = static_cast<uint32_t>(start);
        e.typeIndex = typeIndex;
        m_Objects.push_back(e);
    }

    // Without type trees objects can be read only by the exact layout of the running engine, so
    // the versions have to match. If the version string has a line break, the text after it must
    // be exactly "2"; otherwise the whole string must equal the engine's. Files without objects
    // and builtin resource files are exempt.
    if (!m_Objects.empty() && !m_TypeTreesPresent && !(m_Options & kIsBuiltinResourcesFile))
    {
        const char* newline = strchr(m_VersionString.c_str(), '\n');
        const bool ok = newline ? strcmp(newline + 1, "2") == 0 : m_VersionString == GetSerializedFileEngineVersion();
        if (!ok)
        {
            m_OpenFailure = "it has no type trees and another engine version";
            ErrorFormat("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                        GetSourceName(), GetSerializedFileEngineVersion(), m_VersionString.c_str());
            return false;
        }
    }

    m_OpenFailure = "its script references are damaged";
    if (v >= 11)
    {
        int32_t count;
        // An entry is a 4-byte file index plus a path ID of 8 bytes from version 14 on and 4
        // before.
        if (!c.Read(count) || !CountFits(count, v >= 14 ? 12 : 8, c))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            SerializedScriptReference r;
            if (!c.Read(r.fileIndex))
                return false;
            if (!ReadPathID(c, v, r.pathID))
                return false;
            // From version 11 nothing was added to this table earlier, so each reference keeps its
            // stored place, which is what the script indices read above refer to.
            m_ScriptReferences.push_back(r);
        }
    }
    // Script type indices must name a script reference.
    for (const FileTypeRecord& t : m_Types)
        if (t.scriptIndex < -1 ||
            (t.scriptIndex >= 0 && static_cast<size_t>(t.scriptIndex) >= m_ScriptReferences.size()))
            return false;

    m_OpenFailure = "its list of external files is damaged";
    int32_t externalCount;
    // From version 6 the smallest record is 22 bytes: an empty string of 1, 16 for the GUID, 4 for
    // the type and another empty string of 1.
    if (!c.Read(externalCount) || !CountFits(externalCount, 1 + (v >= 5 ? 20 : 0) + (v >= 6 ? 1 : 0), c))
        return false;
    m_Externals.reserve(static_cast<size_t>(externalCount));
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier ref;
        const char* s;
        size_t len;
        // This string is read just to get past it; the path read below overwrites the same
        // variables.
        if (v >= 6 && !c.ReadCString(s, len))
            return false;
        if (v >= 5)
        {
            for (uint32_t& w : ref.guid)
                if (!c.Read(w))
                    return false;
            if (!c.Read(ref.type))
                return false;
        }
        if (!c.ReadCString(s, len))
            return false;
        ref.path.assign(s, len);
        m_Externals.push_back(ref);
    }
    if (v >= 5)
    {
        const char* s;
        size_t len;
        // The value is dropped, but it has to be consumed or the check for leftover bytes below
        // would refuse the file.
        if (!c.ReadCString(s, len))
            return false;
    }
    if (c.failed)
        return false;
    // Leftover bytes mean that some field was read with the wrong width, so the tables cannot be
    // relied on even though every single read succeeded.
    if (c.Remaining() != 0)
    {
        m_OpenFailure = "its metadata does not end at its last field";
        return false;
    }
    m_OpenFailure = nullptr;
    return true;
}

// Moves entries of obsolete classes to records of their replacement class, and script objects
// whose script is path ID 12000 of the default resources to class 218. The stored record stays in
// place; only the entry's type index changes.
void SerializedFile::RemapObsoleteTypes()
{
    // Whether a type's entries keep it depends on the type alone: asked once per type (1: kept,
    // 2: remapped per entry). Types added below come after every type an entry starts with.
    const size_t typeCount = m_Types.size();
    LabelVector<uint8_t> verdict{LabelAllocator<uint8_t>(kMemTempAlloc)};
    verdict.resize(typeCount, 0);
    for (SerializedObjectEntry& e : m_Objects)
    {
        if (e.typeIndex < typeCount && verdict[e.typeIndex] == 1)
            continue;
        // A copy, not a reference: FindOrAddType below can grow m_Types and move its records.
        const FileTypeRecord t = m_Types[e.typeIndex];
        uint32_t remapped = e.typeIndex;
        bool asked = false;
        if (t.classID == kGameBehaviourClassID)
        {
            if (t.scriptIndex >= 0)
            {
                const SerializedScriptReference& s = m_ScriptReferences[static_cast<size_t>(t.scriptIndex)];
                // File indices are 1-based, so 1 means m_Externals[0]. Anything outside the list,
                // 0 included, cannot be the default resources file.
                if (s.fileIndex >= 1 && static_cast<size_t>(s.fileIndex) <= m_Externals.size() && s.pathID == 12000)
                {
                    const FileIdentifier& ext = m_Externals[static_cast<size_t>(s.fileIndex - 1)];
                    const bool defaultResources =
                        (ext.guid[0] == 0 && ext.guid[1] == 0 && ext.guid[2] == 14 && ext.guid[3] == 0) ||
                        ext.path == "library/tarvo default resources";
                    if (defaultResources)
                    {
                        // The script index is dropped, as the entry is no longer treated as a
                        // script object.
                        remapped = FindOrAddType(218, t.stripped, -1, e.typeIndex);
                        asked = true;
                    }
                }
            }
        }
        else if (t.classID != -1)
        {
            const int32_t mapped = RemapObsoleteClassID(t.classID);
            if (mapped != t.classID)
            {
                remapped = FindOrAddType(mapped, t.stripped, -1, e.typeIndex);
                asked = true;
            }
        }
        if (e.typeIndex < typeCount)
            verdict[e.typeIndex] = asked ? 2 : 1;
        e.typeIndex = remapped;
    }
}

// Tries the entry found last and the one after it before searching, so objects read in table order
// are found without a search. The pointer leads into m_Objects; null means there is no such path
// ID.
const SerializedObjectEntry* SerializedFile::FindEntry(int64_t pathID) const
{
    // Relaxed order suffices because the hint is only a guess: the path ID is compared before it
    // is used, and an index past the table simply ends the loop.
    const size_t hint = m_FindHint.load(std::memory_order_relaxed);
    for (size_t i = hint; i < hint + 2 && i < m_Objects.size(); ++i)
        if (m_Objects[i].pathID == pathID)
        {
            m_FindHint.store(i, std::memory_order_relaxed);
            return &m_Objects[i];
        }
    // Narrows down to the first entry not below pathID, relying on the ascending order checked at
    // opening. For 5 in {2, 5, 9}: mid 1 sets hi to 1, mid 0 sets lo to 1, and entry 1 matches.
    size_t lo = 0, hi = m_Objects.size();
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (m_Objects[mid].pathID < pathID)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == m_Objects.size() || m_Objects[lo].pathID != pathID)
        return nullptr;
    m_FindHint.store(lo, std::memory_order_relaxed);
    return &m_Objects[lo];
}

// -1 stands both for an unknown path ID and for a type whose class is -1.
int32_t SerializedFile::GetObjectClassID(int64_t pathID) const
{
    const SerializedObjectEntry* e = FindEntry(pathID);
    return e ? m_Types[e->typeIndex].classID : -1;
}

// Leaves both outputs untouched when the object does not exist. An object without a script gets
// file index -1 and path ID 0.
bool SerializedFile::GetObjectInfo(int64_t pathID, int32_t& classID, SerializedScriptReference& script) const
{
    const SerializedObjectEntry* e = FindEntry(pathID);
    if (e == nullptr)
        return false;
    const FileTypeRecord& t = m_Types[e->typeIndex];
    classID = t.classID;
    if (t.scriptIndex >= 0)
        script = m_ScriptReferences[static_cast<size_t>(t.scriptIndex)];
    else
        script = SerializedScriptReference{-1, 0};
    return true;
}

// Appends to what the list already holds, in ascending order; for a list that was empty, positions
// match the index ReadObjectAt takes.
void SerializedFile::ListPathIDs(LabelVector<int64_t>& out) const
{
    out.reserve(out.size() + m_Objects.size());
    for (const SerializedObjectEntry& e : m_Objects)
        out.push_back(e.pathID);
}

bool SerializedFile::ReadObject(int64_t pathID, SerializedObjectTarget& target, uint32_t extraFlags,
                                const TypeTree** outTree, bool* outReadTolerantly)
{
    // Cleared before the lookup, so the caller has a defined value even when the object is not
    // found. outTree, by contrast, is written only after a read.
    if (outReadTolerantly)
        *outReadTolerantly = false;
    const SerializedObjectEntry* e = FindEntry(pathID);
    if (e == nullptr)
        return false;
    return ReadEntry(*e, target, extraFlags, outTree, outReadTolerantly);
}

bool SerializedFile::ReadObjectAt(size_t index, SerializedObjectTarget& target, uint32_t extraFlags,
                                  const TypeTree** outTree, bool* outReadTolerantly)
{
    if (outReadTolerantly)
        *outReadTolerantly = false;
    if (index >= m_Objects.size())
        return false;
    return ReadEntry(m_Objects[index], target, extraFlags, outTree, outReadTolerantly);
}

// Returns true once the target has been read, even if a size mismatch was reported. A type with a
// tree that is not known to equal the target's goes to the tolerant reader; everything else is
// read by exact layout, through the run's reader if a run is open and its reader is free.
bool SerializedFile::ReadEntry(const SerializedObjectEntry& e, SerializedObjectTarget& target, uint32_t extraFlags,
                               const TypeTree** outTree, bool* outReadTolerantly)
{
    FileTypeRecord& t = m_Types[e.typeIndex];
    // Generating and comparing a tree is costly, so it happens once per type: -1 means not yet
    // asked, 0 equal, 1 different. Later objects of the type reuse the answer.
    if (m_TypeTreesPresent && t.needsCompare && t.compareState == -1)
    {
        TypeTree current(kMemTypeTree);
        target.GenerateTypeTree(current, m_Options | kGenerateTypeTreeForComparison);
        t.compareState = (t.tree && TypeTreeEqual(*t.tree, current)) ? 0 : 1;
    }
    const uint32_t flags =
        m_Options | kReadWriteFromSerializedFile | (m_BigEndian ? uint32_t(kSwapEndianess) : 0u) | extraFlags;
    target.SetPersistent((extraFlags & kLoadForPersistentManager) != 0);
    const uint64_t position = uint64_t(m_ReadOffset) + e.byteStart;
    // Also true for a compareState still at -1, so a type excluded from comparison is read
    // tolerantly whenever it has a tree.
    if (t.tree && t.compareState != 0)
    {
        ReleaseRunBlock(); // one block held at a time: the tolerant reader takes its own
        VersionTolerantReader reader(flags, TypeTreeIterator(t.tree, 0), *m_Cacher, position, e.byteSize,
                                     target.GetMemoryLabel());
        // Done on this path alone: a stored tree that differs may lack fields of the target, which
        // would otherwise keep whatever they held before.
        target.ResetDefaults();
        target.Read(reader);
        const uint64_t read = reader.End() - position;
        // Only reading past the end is reported. Stopping short is normal here, as the stored
        // layout may differ from the target's.
        if (read > e.byteSize)
            target.ReportLayoutMismatch(e.byteSize, read);
        if (outReadTolerantly)
            *outReadTolerantly = true;
    }
    else if (m_ReadRuns > 0 && (m_RunReaders == nullptr || !m_RunReaders->busy))
    {
        if (m_RunReaders == nullptr)
            m_RunReaders = TARVO_NEW(RunReaders, m_Label)();
        RunReaders& run = *m_RunReaders;
        // Set before the target is read, because that read may come back here for another object
        // of this file. The inner call then takes a fresh reader, and an EndReadRun from inside
        // leaves this one alive.
        run.busy = true;
        if (m_BigEndian)
            ReadExactLayoutInRun(run.swapped, flags, target, m_ResourceImages, *m_Cacher, position, e.byteSize);
        else
            ReadExactLayoutInRun(run.plain, flags, target, m_ResourceImages, *m_Cacher, position, e.byteSize);
        run.busy = false;
        // The run was ended during the read, and EndReadRun left the deletion to this point. The
        // reference above is invalid afterwards.
        if (m_ReadRuns == 0)
            EndReadRunReader();
    }
    else if (m_BigEndian)
        ReadExactLayout<SwappedBinaryStreamReader>(flags, target, m_ResourceImages, *m_Cacher, position, e.byteSize);
    else
        ReadExactLayout<BinaryStreamReader>(flags, target, m_ResourceImages, *m_Cacher, position, e.byteSize);
    // Lent, not given: the type record owns the tree, so the pointer is good only as long as the
    // file lives. It is null for a type without a tree.
    if (outTree)
        *outTree = t.tree;
    if (m_Options & kIsBuiltinResourcesFile)
        target.SetHideFlags(kHideFlagsBuiltinResource);
    return true;
}
