#pragma once
// One serialized file opened for reading: header and metadata are parsed and validated at open,
// object data is read one object at a time through the file's block cacher.
#include "Runtime/FileSystem/CachedBlockReader.h"
#include "Runtime/Serialization/LabelAllocator.h"

#include <atomic>
#include <cstdint>

class TypeTree;
struct ByteCursor;
class CacheReaderBase;
class BinaryStreamReader;
class SwappedBinaryStreamReader;
class VersionTolerantReader;

// The engine version string written into and checked against serialized files.
const char* GetSerializedFileEngineVersion();

constexpr int kSerializedFileNewestVersion = 17;
constexpr uint64_t kSerializedFileBlockSize = 7168;
constexpr uint32_t kSerializedFileBuildTarget = 9;
constexpr int32_t kGameBehaviourClassID = 114;

struct FileTypeRecord
{
    int32_t classID = -1; // persistent class ID; -1 for no class
    uint32_t scriptIDHash[4] = {0, 0, 0, 0};
    uint32_t typeHash[4] = {0, 0, 0, 0};
    bool stripped = false;
    bool needsCompare = true;
    int16_t scriptIndex = -1;
    TypeTree* tree = nullptr;
    int compareState = -1; // -1 not compared, 0 equal to the class's layout, 1 different
};

struct SerializedObjectEntry
{
    int64_t pathID;
    uint32_t byteStart; // includes the data offset, relative to the serialized file's start
    uint32_t byteSize;
    uint32_t typeIndex;
};

struct SerializedScriptReference
{
    int32_t fileIndex;
    int64_t pathID;
};

struct FileIdentifier
{
    LabelString path{LabelAllocator<char>(kMemSerialization)};
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

// How a serialized file reads one object: the object's own transfer under the three reading kinds.
class SerializedObjectTarget
{
  public:
    virtual ~SerializedObjectTarget() = default;
    virtual const char* GetClassName() const = 0;
    virtual void GenerateTypeTree(TypeTree& tree, uint32_t flags) = 0;
    virtual void Read(BinaryStreamReader& reader) = 0;
    virtual void Read(SwappedBinaryStreamReader& reader) = 0;
    virtual void Read(VersionTolerantReader& reader) = 0;
    virtual void ResetDefaults() {}
    virtual MemLabel GetMemoryLabel() const { return kMemBaseObject; }
    virtual void SetHideFlags(uint32_t) {}
    virtual void SetPersistent(bool) {}
    // Messages about a layout mismatch.
    virtual void ReportLayoutMismatch(uint32_t expected, uint64_t read);
};

// Bytes of a file next to a serialized file ("<file>.resG", "<file>.res"), read whole.
struct ResourceImage
{
    LabelVector<uint8_t> data{LabelAllocator<uint8_t>(kMemResource)};
};
// Reads the whole file; null (with "Resource image couldn't be loaded completely") when it cannot
// be read completely, so no partly filled image is ever used.
ResourceImage* LoadResourceImage(const char* path);
void DeleteResourceImage(ResourceImage* image);
constexpr int kResourceImageCount = 3;

enum SerializedFileOpenResult
{
    kSerializedFileOK = 0,
    kSerializedFileInvalid = -1,
    kSerializedFileTooNew = 1,
    kSerializedFileTooLarge = 2,
};

class SerializedFile
{
  public:
    explicit SerializedFile(MemLabel label = kMemSerialization);

    // Takes ownership of `source` (allocated with kMemFile). `readEnd` of ~0 means the source's length.
    int OpenForReading(CacheReaderBase* source, uint32_t options, uint32_t readOffset = 0,
                       uint64_t readEnd = ~uint64_t(0));
    // Opens a file through a FileCacherRead of kSerializedFileBlockSize blocks (a missing file gives -1).
    int OpenForReading(const char* path, uint32_t options, uint32_t readOffset = 0, uint64_t readEnd = ~uint64_t(0));

    bool HasObject(int64_t pathID) const { return FindEntry(pathID) != nullptr; }
    // Persistent class ID of the object's type, -1 when missing or classless.
    int32_t GetObjectClassID(int64_t pathID) const;
    // Class ID and script reference (file index -1 and path ID 0 when none).
    bool GetObjectInfo(int64_t pathID, int32_t& classID, SerializedScriptReference& script) const;
    // Fills `target` from the object's stored bytes. `extraFlags` adds transfer flags (0x800000
    // for the persistent manager). False when the object is not in the file.
    bool ReadObject(int64_t pathID, SerializedObjectTarget& target, uint32_t extraFlags,
                    const TypeTree** outTree = nullptr, bool* outReadTolerantly = nullptr);
    // The same for the table's entry `index` (GetObjects order), without looking its path ID up.
    bool ReadObjectAt(size_t index, SerializedObjectTarget& target, uint32_t extraFlags,
                      const TypeTree** outTree = nullptr, bool* outReadTolerantly = nullptr);
    // While a run of reads is open, ReadObject reads with one reader kept across the run, which
    // stays holding the block an object ended in, so that the next object read in file order
    // starts in it without asking the source again. Runs nest; the block goes back when the
    // outermost run ends or a version-tolerant read takes its own (reads stay on one thread at a
    // time).
    void BeginReadRun() { ++m_ReadRuns; }
    void EndReadRun();
    // Path IDs in table order.
    void ListPathIDs(LabelVector<int64_t>& out) const;
    int64_t GetHighestPathID() const { return m_Objects.empty() ? 0 : m_Objects.back().pathID; }

    void AddExternal(const FileIdentifier& ref) { m_Externals.push_back(ref); }
    // Takes ownership; index 0 "resG", 1 "res" (2 is never attached).
    void SetResourceImage(int index, ResourceImage* image);
    const ResourceImage* GetResourceImage(int index) const
    {
        return index >= 0 && index < kResourceImageCount ? m_ResourceImages[index] : nullptr;
    }
    const LabelVector<FileIdentifier>& GetExternals() const { return m_Externals; }
    const LabelVector<FileTypeRecord>& GetTypes() const { return m_Types; }
    const LabelVector<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const LabelVector<SerializedScriptReference>& GetScriptReferences() const { return m_ScriptReferences; }
    bool IsBigEndian() const { return m_BigEndian; }
    bool HasTypeTrees() const { return m_TypeTreesPresent; }
    int GetVersion() const { return m_Version; }
    uint32_t GetOptions() const { return m_Options; }
    const char* GetSourceName() const;
    // Why the last OpenForReading refused the file, as a clause ("its object table is damaged");
    // null after a successful open.
    const char* GetOpenFailure() const { return m_OpenFailure; }

    bool m_KeepLoaded[2] = {false, false};

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Owners call Release; the destructor is public only for the labelled delete.
    ~SerializedFile();

  private:
    int ReadHeader();
    int Refuse(const char* reason)
    {
        m_OpenFailure = reason;
        return kSerializedFileInvalid;
    }
    bool ReadMetadata(ByteCursor& c, uint32_t dataOffset, uint64_t objectLimit);
    // A version 17 object table of `objectCount` entries into m_Objects.
    bool ReadObjectTableInPlace(ByteCursor& c, int32_t objectCount, uint32_t dataOffset, uint64_t objectLimit);
    bool ReadTypeRecord(ByteCursor& c, FileTypeRecord& record, int32_t& rawClassID);
    uint32_t FindOrAddType(int32_t classID, bool stripped, int16_t scriptIndex, int64_t sourceIndex);
    int16_t FindOrAddScriptReference(const SerializedScriptReference& ref);
    bool ExtractScriptReference(const FileTypeRecord& record, uint32_t dataOffset, uint32_t byteStart,
                                uint32_t byteSize, SerializedScriptReference& out);
    void RemapObsoleteTypes();
    const SerializedObjectEntry* FindEntry(int64_t pathID) const;
    bool ReadEntry(const SerializedObjectEntry& e, SerializedObjectTarget& target, uint32_t extraFlags,
                   const TypeTree** outTree, bool* outReadTolerantly);
    // Lets the run's reader give its held block back; the second deletes the reader too.
    void ReleaseRunBlock();
    void EndReadRunReader();

    MemLabel m_Label;
    CacheReaderBase* m_Cacher;
    LabelString m_SourceName;
    uint32_t m_ReadOffset;
    uint64_t m_ReadEnd;
    uint32_t m_Options;
    int m_Version;
    int32_t m_BuildTarget;
    bool m_BigEndian;
    bool m_TypeTreesPresent;
    LabelVector<FileTypeRecord> m_Types;
    LabelVector<SerializedObjectEntry> m_Objects;
    // Where FindEntry last found an entry: loading walks the table in order and asks for each
    // entry several times. Only a hint, always checked.
    mutable std::atomic<size_t> m_FindHint{0};
    LabelVector<SerializedScriptReference> m_ScriptReferences;
    LabelVector<FileIdentifier> m_Externals;
    LabelString m_VersionString;
    ResourceImage* m_ResourceImages[kResourceImageCount] = {nullptr, nullptr, nullptr};
    int m_ReadRuns = 0;
    const char* m_OpenFailure = nullptr;
    // The run's reader, made at its first read and deleted when the run ends.
    struct RunReaders;
    RunReaders* m_RunReaders = nullptr;
    std::atomic<int> m_RefCount;
};
