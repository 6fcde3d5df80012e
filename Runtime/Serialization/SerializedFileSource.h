#pragma once
// Where a serialized file's bytes come from: a file on disk or a block of memory.
#include <cstddef>
#include <cstdint>

#include "Runtime/Serialization/LabelAllocator.h"

class SerializedFileSource
{
public:
    virtual ~SerializedFileSource() = default;
    virtual uint64_t GetLength() const = 0;
    // Reads exactly `size` bytes at `position`; false when they cannot all be read.
    virtual bool Read(uint64_t position, void* destination, size_t size) = 0;
    virtual const char* GetName() const = 0;
    // The whole contents when they are in memory, else null.
    virtual const uint8_t* GetMemory() const { return nullptr; }
};

// Borrows the bytes; they must outlive the source.
class MemorySerializedFileSource : public SerializedFileSource
{
public:
    MemorySerializedFileSource(const uint8_t* data, size_t size, const char* name);
    uint64_t GetLength() const override { return m_Size; }
    bool Read(uint64_t position, void* destination, size_t size) override;
    const char* GetName() const override { return m_Name.c_str(); }
    const uint8_t* GetMemory() const override { return m_Data; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    LabelString m_Name;
};

class FileSerializedFileSource : public SerializedFileSource
{
public:
    FileSerializedFileSource();
    ~FileSerializedFileSource() override;
    // Opens a regular file for reading.
    bool Open(const char* path);
    uint64_t GetLength() const override { return m_Length; }
    bool Read(uint64_t position, void* destination, size_t size) override;
    const char* GetName() const override { return m_Name.c_str(); }

private:
    int m_Fd;
    uint64_t m_Length;
    LabelString m_Name;
};
