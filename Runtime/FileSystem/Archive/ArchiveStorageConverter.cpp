/*
 * Converts an archive that arrives in pieces into an archive file on disk, copying it byte for
 * byte or recompressing its data. Feed puts bytes into a ring buffer, and Process takes them out,
 * on the caller's thread or on a worker started by the first Feed. Once the header and tables can
 * be read, the listener is called and has to open an output with OpenOutput before Process goes on
 * to move data. Finish drains what is left and completes the output. Process and ReadHeader return
 * 0 when done, 1 when more input is needed and a negative value on failure.
 */
#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/FileSystem/FileAdapter.h"
#include "Runtime/FileSystem/MemoryFileData.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <unistd.h>

namespace
{
constexpr uint64_t kRawTransferSize = 64 * 1024;
constexpr uint64_t kSignatureProbeBytes = 12;
} // namespace

ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Input(TARVO_NEW(RingBufferMemoryFileData, kMemFile)(kMemFile)), m_WritePosition(0),
      m_ConsumedPosition(0), m_InputFile(nullptr), m_Reader(nullptr), m_HeaderBytesNeeded(0), m_Processed(0),
      m_Total(0), m_HeaderRead(false), m_DirectoryReported(false), m_RawOutput(nullptr), m_Writer(nullptr),
      m_Transfer(kMemFile), m_OutputBlockSize(0), m_Threaded(threaded), m_Failed(false)
{
    // Starts unbounded because a useful limit depends on block sizes that are known only after the
    // tables are read. OpenOutput sets a limit, and only for threaded recompression.
    m_Input->SetUnlimited(true);
    m_Input->SetWaiting(threaded);
    m_InputFile = TARVO_NEW(MemoryFile, kMemFile)(kMemFile, m_Input, kFileOpenRead);
    m_InputEntry = CreateFileEntryForFile(kMemFile, m_InputFile, false, "archive download");
    m_Worker.SetName("ArchiveConvert");
}

// Teardown runs from user to used: the worker stops before anything it touches is deleted, the
// reader lets go of the file, the entry is cleared before the file behind it, and the buffer goes
// last.
ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Input->FinishWriting();
    m_Input->SetWaiting(false);
    if (m_Worker.IsRunning())
        m_Worker.WaitForExit(true);
    if (m_RawOutput)
    {
        m_RawOutput->Close();
        TARVO_DELETE(m_RawOutput, kMemFile);
    }
    if (m_Writer)
        TARVO_DELETE(m_Writer, kMemFile);
    if (m_Reader)
    {
        m_Reader->ReleaseFile();
        m_Reader->Release(kMemFile);
    }
    m_InputEntry = FileEntry();
    TARVO_DELETE(m_InputFile, kMemFile);
    m_Input->Release();
}

// A short write returns -1 and leaves the write position alone. Unthreaded, the result is that of
// Process, so 1 means "feed more" and not an error. Threaded, a worker failure shows up only in a
// later Feed or in Finish.
int ArchiveStorageConverter::Feed(const void* data, uint64_t size)
{
    if (m_Input->Write(m_WritePosition, size, data) != size)
        return -1;
    m_WritePosition += size;
    if (!m_Threaded)
        return Process();
    if (m_Failed.load())
        return -1;
    if (!m_Worker.IsRunning() && !m_Worker.IsQuitSignaled())
        m_Worker.Run(&ArchiveStorageConverter::WorkerMain, this);
    return 0;
}

void* ArchiveStorageConverter::WorkerMain(void* data)
{
    ArchiveStorageConverter* self = static_cast<ArchiveStorageConverter*>(data);
    while (!self->m_Worker.IsQuitSignaled())
    {
        const int result = self->Process();
        if (result < 0)
        {
            // Set before the buffer is released, so a feeder woken inside Write finds the flag and
            // returns -1.
            self->m_Failed.store(true);
            // Wake a feeder blocked on the full buffer.
            self->m_Input->ReleaseBefore(self->m_Input->GetSize());
            break;
        }
        // Both 0 and 1 lead here: the worker keeps polling for new input until it is told to quit.
        usleep(1000);
    }
    return nullptr;
}

int ArchiveStorageConverter::ReadHeader()
{
    // The probe's answer is kept, so later calls only compare the buffered size with it. It stays
    // 0 while the size is unknown, and the probe then runs again.
    if (m_HeaderBytesNeeded == 0)
    {
        if (m_Input->GetSize() <= kSignatureProbeBytes)
            return 1;
        FileAccessor probe;
        if (!probe.Open(m_InputEntry, kFileOpenRead))
            return -1;
        ArchiveStorageHeader header;
        const int r = ReadArchiveHeaderOnly(probe, 0, header, m_HeaderBytesNeeded);
        if (r == kArchiveReadInvalid)
            ErrorFormat("Unable to read header from archive file: %s", m_InputEntry.GetPath());
        // The archive read codes match this function's own: unreadable is 1 and asks for more
        // input, invalid is -1 and ends the conversion.
        if (r != kArchiveReadOk)
            return r;
    }
    if (m_HeaderBytesNeeded == 0 || m_Input->GetSize() < m_HeaderBytesNeeded)
        return 1;
    ArchiveStorageReader* reader = TARVO_NEW(ArchiveStorageReader, kMemFile)();
    const int r = reader->Initialize(m_InputEntry, 0);
    // A reader that could not initialize is dropped, and after an unreadable result the next call
    // builds a new one.
    if (r != kArchiveReadOk)
    {
        reader->Release(kMemFile);
        return r;
    }
    m_Reader = reader;
    m_ConsumedPosition = 0;
    m_Processed.store(0);
    m_Total.store(reader->GetUncompressedSize());
    // Set last, so that whoever sees the flag also finds the reader and the total in place,
    // including the listener called right after this.
    m_HeaderRead.store(true);
    return 0;
}

int ArchiveStorageConverter::Process()
{
    if (!m_HeaderRead.load())
    {
        const int r = ReadHeader();
        if (r != 0)
            return r;
        if (m_Listener == nullptr || !m_Listener->OnHeaderRead(*this, *m_Reader))
            return -1;
    }
    // Tested on each call because a legacy web archive has its node table inside the first block,
    // so the directory can complete well after the header.
    if (!m_DirectoryReported && m_Reader->IsDirectoryComplete())
    {
        m_DirectoryReported = true;
        if (m_Listener && !m_Listener->OnDirectoryRead(*this, *m_Reader))
            return -1;
    }
    // Loaded after the callbacks, since OpenOutput changes the total to the archive size for a raw
    // copy.
    const uint64_t total = m_Total.load();
    if (m_RawOutput)
    {
        m_Transfer.resize_uninitialized(kRawTransferSize);
        // Progress here counts stored archive bytes. A total of 150000 is requested as 65536,
        // 65536 and 18928 if no read comes up short.
        for (uint64_t processed = m_Processed.load(); processed < total; processed = m_Processed.load())
        {
            uint64_t got = 0;
            const uint64_t want = std::min(total - processed, kRawTransferSize);
            if (!m_InputFile->ReadAt(processed, want, m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            uint64_t written = 0;
            if (!m_RawOutput->Write(got, m_Transfer.data(), &written) || written != got)
                return -1;
            m_Processed.store(processed + got);
            m_ConsumedPosition = processed + got;
            m_Input->ReleaseBefore(m_ConsumedPosition);
        }
        return 0;
    }
    if (m_Writer)
    {
        m_Transfer.resize_uninitialized(m_OutputBlockSize);
        // Progress here counts uncompressed bytes, so it can't serve as an input position the way
        // it does in the raw copy.
        for (uint64_t processed = m_Processed.load(); processed < total; processed = m_Processed.load())
        {
            uint64_t got = 0;
            const uint64_t want = std::min<uint64_t>(total - processed, m_OutputBlockSize);
            if (!m_Reader->Read(processed, want, m_Transfer.data(), &got))
                return -1;
            if (got == 0)
                return 1;
            if (!m_Writer->AddData(m_Transfer.data(), got))
                return -1;
            m_Processed.store(processed + got);
            // Not the input's read position: a read that came up short may have moved it past
            // bytes the next read still needs.
            m_ConsumedPosition = m_Reader->GetFilePositionNeededFrom(processed + got);
            m_Input->ReleaseBefore(m_ConsumedPosition);
        }
        return 0;
    }
    // No output was opened by the time data has to move.
    return -1;
}

bool ArchiveStorageConverter::NeedsRecompression(uint32_t type) const
{
    if (m_Reader == nullptr)
        return true;
    // LZ4HC blocks satisfy a request for LZ4, but LZ4 blocks don't satisfy one for LZ4HC.
    auto same = [type](uint32_t t) { return t == type || (type == kCompressionLz4 && t == kCompressionLz4HC); };
    for (const StorageBlock& b : m_Reader->GetBlocksInfo().blocks)
    {
        const uint32_t t = b.flags & kBlockFlagCompressionMask;
        // A compressed streamed block forces recompression even if its type matches. An empty
        // block table gives false, hence a raw copy.
        if (((b.flags & kBlockFlagStreamed) && t != kCompressionNone) || !same(t))
            return true;
    }
    return false;
}

// Works once per converter and only after the header is read, so OnHeaderRead is the place to call
// it.
bool ArchiveStorageConverter::OpenOutput(const char* path, uint32_t type, uint32_t blockSize)
{
    if (m_RawOutput || m_Writer || !m_HeaderRead.load())
        return false;
    if (!NeedsRecompression(type))
    {
        FileAccessor* output = TARVO_NEW(FileAccessor, kMemFile)();
        if (!output->Open(path, kFileOpenWrite))
        {
            ErrorFormat("Unable to open archive file for writing: '%s'", path);
            TARVO_DELETE(output, kMemFile);
            return false;
        }
        m_RawOutput = output;
        m_Total.store(m_Reader->GetHeader().archiveSize);
        return true;
    }
    const bool streamed = type == kCompressionNone;
    // Uncompressed output ignores blockSize and moves 131072 bytes at a time; for compressed
    // output a blockSize of 0 is refused.
    m_OutputBlockSize = streamed ? 0x20000 : blockSize;
    if (m_OutputBlockSize == 0)
        return false;
    ArchiveStorageWriter* writer = TARVO_NEW(ArchiveStorageWriter, kMemFile)();
    if (!writer->Open(path, false) || !writer->BeginBlock(streamed, type, 1, streamed ? 0xFFFFFFFF : blockSize))
    {
        TARVO_DELETE(writer, kMemFile);
        return false;
    }
    m_Writer = writer;
    if (m_Threaded)
    {
        // Bound what the feeder may buffer: enough for the largest input block a few times over.
        const uint64_t bytes = std::max<uint64_t>(3ull * m_Reader->GetLargestBlockEstimate(), blockSize) * 2;
        const uint64_t ringBlock = RingBufferMemoryFileData::kBlockSize;
        m_Input->SetUnlimited(false);
        m_Input->SetBlockLimit(uint32_t(std::min<uint64_t>(bytes / ringBlock + 2, UINT32_MAX)));
    }
    return true;
}

bool ArchiveStorageConverter::Finish(uint32_t* checksum)
{
    m_Input->FinishWriting();
    m_Input->SetWaiting(false);
    if (m_Worker.IsRunning())
        m_Worker.WaitForExit(true);
    // The worker has ended, so this call has the state to itself and handles what was still
    // buffered. A result of 1 also fails: the input stopped before the archive was complete.
    if (m_Failed.load() || Process() != 0)
        return false;
    if (m_RawOutput)
    {
        const bool closed = m_RawOutput->Close();
        TARVO_DELETE(m_RawOutput, kMemFile);
        // Cleared so that the destructor doesn't close and delete it again.
        m_RawOutput = nullptr;
        if (!closed)
        {
            ErrorString("Failed to close archive file after conversion");
            return false;
        }
        // A raw copy computes no checksum and reports 0.
        if (checksum)
            *checksum = 0;
        return true;
    }
    // Nodes keep their offsets and sizes, because recompression changes how the uncompressed
    // stream is stored but not its contents.
    if (m_Writer == nullptr || !m_Reader->IsDirectoryComplete())
        return false;
    // Every input node must reach the output: a refused node would be silent data loss.
    for (const ArchiveNode& node : m_Reader->GetNodes())
        if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
        {
            ErrorFormat("Archive conversion failed: node '%s' could not be added", node.path.c_str());
            return false;
        }
    return m_Writer->Finalize(checksum);
}

const dynamic_array<ArchiveNode>* ArchiveStorageConverter::GetNodes() const
{
    return m_Reader && m_Reader->IsDirectoryComplete() ? &m_Reader->GetNodes() : nullptr;
}

uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    return m_HeaderRead.load() ? m_Reader->GetHeader().archiveSize : 0;
}

// An estimate built on the input's block count, which grows once the directory is known. Two
// blocks and one node with a 10-byte path add 24 + 20 + 31 = 75 bytes to the total and header
// size.
uint64_t ArchiveStorageConverter::GetExpectedOutputSize() const
{
    if (!m_HeaderRead.load())
        return 0;
    uint64_t size = m_Total.load() + m_Reader->GetHeader().GetHeaderSize() + 24 +
                    10 * uint64_t(m_Reader->GetBlocksInfo().blocks.size());
    if (m_Reader->IsDirectoryComplete())
        for (const ArchiveNode& node : m_Reader->GetNodes())
            size += 21 + node.path.size();
    return size;
}

float ArchiveStorageConverter::GetProgress() const
{
    const uint64_t total = m_Total.load();
    if (!m_HeaderRead.load() || total == 0)
        return 0.0f;
    return float(double(m_Processed.load()) / double(total));
}
