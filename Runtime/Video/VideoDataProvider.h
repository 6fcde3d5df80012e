#pragma once
// Movie bytes for the custom-scheme resource loader: the interface and its file-region form over
// the engine file system. Positions are relative to the region's start.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>
#include <memory>

class File;

class VideoDataProvider
{
  public:
    virtual ~VideoDataProvider() = default;
    virtual bool Init(const char* path, uint64_t offset, uint64_t size) = 0;
    // Reads at most what is left of the region at the position; 0 without a file.
    virtual uint64_t Read(uint64_t count, void* buffer) = 0;
    virtual uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t GetSize() const = 0;
    virtual uint64_t GetPosition() const = 0;
};

class VideoDataFileProvider final : public VideoDataProvider
{
  public:
    VideoDataFileProvider();
    ~VideoDataFileProvider() override;
    // Resolves the path, opens it for reading; size 0 runs from the offset to the file's end. A
    // region whose offset or end passes the file's length is refused (nothing is read past it).
    bool Init(const char* path, uint64_t offset, uint64_t size) override;
    uint64_t Read(uint64_t count, void* buffer) override;
    uint64_t ReadAt(uint64_t position, uint64_t count, void* buffer) override;
    bool Seek(uint64_t position) override;
    uint64_t GetSize() const override { return m_Size; }
    uint64_t GetPosition() const override;
    const core::string& GetPath() const { return m_Path; }

  private:
    void CloseFile();
    File* m_File = nullptr;
    core::string m_Path;
    uint64_t m_Size = 0;
    uint64_t m_Offset = 0;
    uint64_t m_Position = 0; // in the file
};
