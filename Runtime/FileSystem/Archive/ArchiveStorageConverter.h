#pragma once
// Converts an archive that arrives piece by piece (a download) into a file: copied byte for byte,
// or rewritten through the archive writer (chunked LZ4, or one raw streamed block). Conversion runs
// on the feeding thread or on a worker of its own.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/FileSystem/Archive/ArchiveFormat.h"
#include "Runtime/FileSystem/FileEntry.h"

#include <atomic>

class ArchiveStorageConverter;
class ArchiveStorageReader;
class ArchiveStorageWriter;
class MemoryFile;
class RingBufferMemoryFileData;

class IArchiveStorageConverterListener
{
  public:
    // Once the header is known: the listener calls OpenOutput. False fails the conversion.
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;

  protected:
    ~IArchiveStorageConverterListener() = default;
};

class ArchiveStorageConverter
{
  public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0 all available input converted, 1 waiting for more, -1 failed.
    int Feed(const void* data, uint64_t size);
    bool OpenOutput(const char* path, uint32_t compressionType, uint32_t blockSize);
    bool Finish(uint32_t* checksum);

    bool NeedsRecompression(uint32_t compressionType) const;
    // The input's nodes once its node table is complete, else null.
    const dynamic_array<ArchiveNode>* GetNodes() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetExpectedOutputSize() const;
    float GetProgress() const;
    void SetThreadPriority(int priority) { m_Worker.SetPriority(priority); }

  private:
    int Process();
    int ReadHeader();
    static void* WorkerMain(void* data);

    IArchiveStorageConverterListener* m_Listener;
    RingBufferMemoryFileData* m_Input;
    uint64_t m_WritePosition;
    uint64_t m_ConsumedPosition;
    MemoryFile* m_InputFile;
    FileEntry m_InputEntry;
    ArchiveStorageReader* m_Reader;
    uint64_t m_HeaderBytesNeeded;
    std::atomic<uint64_t> m_Processed;
    std::atomic<uint64_t> m_Total;
    std::atomic<bool> m_HeaderRead;
    bool m_DirectoryReported;
    FileAccessor* m_RawOutput;
    ArchiveStorageWriter* m_Writer;
    dynamic_array<uint8_t> m_Transfer;
    uint32_t m_OutputBlockSize;
    Thread m_Worker;
    bool m_Threaded;
    std::atomic<bool> m_Failed;
};
