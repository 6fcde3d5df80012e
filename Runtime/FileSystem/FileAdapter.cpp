/*
 * Puts a single IFile behind the handler interface, so that entries and accessors can work on a
 * file no mounted handler serves. Creating an entry binds it to a new IFileAdapter, and copies of
 * that entry attach to the same one. Open marks the entry with the file, reads and writes check
 * that mark before forwarding, and Close only removes the mark. The adapter counts its attached
 * entries and deletes itself when the last one detaches.
 */
#include "Runtime/FileSystem/FileAdapter.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryFileData.h"
#include "Runtime/FileSystem/MemoryFileSystem.h"

#include <atomic>

// All attached entries forward to the same m_File, so whatever position it keeps for Read, Write
// and Seek is shared between their accessors.
class IFileAdapter final : public FileSystemHandler
{
  public:
    IFileAdapter(MemLabel label, IFile* file, bool ownsFile)
        : m_File(file), m_Label(label), m_Owns(ownsFile), m_Entries(0)
    {
    }
    ~IFileAdapter() override
    {
        // An owned file must have been allocated under m_Label, because it is freed under that
        // label here.
        if (m_Owns && m_File)
        {
            m_File->Close();
            TARVO_DELETE(m_File, m_Label);
        }
    }

    bool Open(FileEntry& entry, FileOpenMode, uint32_t) override
    {
        entry.SetOpenFile(m_File);
        entry.SetError(kFileErrorNone);
        return true;
    }
    bool ReadAt(FileEntry& e, uint64_t p, uint64_t s, void* b, uint64_t* r) override
    {
        return Opened(e) && m_File->ReadAt(p, s, b, r);
    }
    bool Read(FileEntry& e, uint64_t s, void* b, uint64_t* r) override { return Opened(e) && m_File->Read(s, b, r); }
    bool WriteAt(FileEntry& e, uint64_t p, uint64_t s, const void* d, uint64_t* w) override
    {
        return Opened(e) && m_File->WriteAt(p, s, d, w);
    }
    bool Write(FileEntry& e, uint64_t s, const void* d, uint64_t* w) override
    {
        return Opened(e) && m_File->Write(s, d, w);
    }
    bool Close(FileEntry& entry) override
    {
        entry.SetOpenFile(nullptr);
        return true;
    }
    bool Seek(FileEntry& e, int64_t o, FileSeekOrigin origin) override { return Opened(e) && m_File->Seek(o, origin); }
    uint64_t GetPosition(FileEntry& e) override { return Opened(e) ? m_File->GetPosition() : 0; }
    bool SetLength(FileEntry& e, uint64_t s) override { return Opened(e) && m_File->SetLength(s); }
    uint64_t GetSize(FileEntry&) override { return m_File->GetSize(); }

    // No path search can find the adapter; entries reach it only through BindToHandler or by being
    // copied.
    bool HandlesPath(const char*) override { return false; }
    core::string ToAbsolutePath(const char* path) override { return path; }
    bool IsAbsolutePath(const char*) override { return true; }
    const char* GetName() const override { return "FileAdapter"; }
    bool Exists(FileEntry&) override { return true; }

    void Attach(FileEntry& entry) override
    {
        m_Entries.fetch_add(1, std::memory_order_relaxed);
        entry.SetHandlers(this, this);
    }
    void Detach(FileEntry&) override
    {
        // fetch_sub returns the count before the decrement, so 1 means the last entry is leaving.
        // The acquire-release order makes other threads' earlier work visible before the delete.
        if (m_Entries.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            // m_Label dies with the object, so the delete works from a copy.
            const MemLabel label = m_Label;
            TARVO_DELETE(this, label);
        }
    }

  private:
    bool Opened(FileEntry& entry) const { return entry.GetOpenFile() == m_File; }

    IFile* m_File;
    MemLabel m_Label;
    bool m_Owns;
    std::atomic<int> m_Entries;
};

FileEntry CreateFileEntryForFile(MemLabel label, IFile* file, bool ownsFile, const char* name)
{
    FileEntry entry;
    entry.BindToHandler(name, TARVO_NEW(IFileAdapter, label)(label, file, ownsFile));
    return entry;
}

FileEntry MakeMemoryFileEntry(MemLabel label, FileOpenMode mode, void* buffer, uint64_t size, bool takeOwnership)
{
    MemoryFileData* data = TARVO_NEW(SingleBlockMemoryFileData, label)(label, buffer, size, takeOwnership);
    MemoryFile* file = TARVO_NEW(MemoryFile, label)(label, data, mode);
    // Gives up the reference held here, once the file has been built over the data.
    data->Release();
    return CreateFileEntryForFile(label, file, true);
}
