#pragma once
// The device's store of shader constant buffers: one buffer per (name ID, size) pair with a CPU
// copy, written with compare-before-write and uploaded whole at commit (swapping in a pooled GL
// buffer when the GPU may still read the old one). Indices are stable handles until Clear.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

class DataBufferGLES;

class UniformBufferSetGLES
{
  public:
    UniformBufferSetGLES() = default;
    ~UniformBufferSetGLES();
    UniformBufferSetGLES(const UniformBufferSetGLES&) = delete;
    UniformBufferSetGLES& operator=(const UniformBufferSetGLES&) = delete;

    int Find(int nameID, int size) const;
    int SetData(int nameID, int size, const void* data);
    int SetBindPoint(int nameID, int bindingPoint, int size);
    void ResetBindPoints();
    void Write(int index, size_t offset, const void* source, size_t length);
    void Commit();
    void MarkUsed();
    void Clear();

    size_t Count() const { return m_Records.size(); }
    bool IsDirty(int index) const { return m_Records[index]->dirty; }
    const uint8_t* GetData(int index) const { return m_Records[index]->data; }
    DataBufferGLES* GetBuffer(int index) const { return m_Records[index]->buffer; }
    int GetBindPoint(int index) const { return m_Records[index]->bindingPoint; }

  private:
    // The full pair is the key: packing the size into the upper bits of the name ID made pairs with
    // large IDs or sizes collide and write into a buffer of another size.
    struct Key
    {
        int32_t nameID;
        int32_t size;
    };
    struct Record
    {
        uint8_t* data;
        int size;
        DataBufferGLES* buffer;
        int16_t bindingPoint;
        bool dirty;
    };
    dynamic_array<Key> m_Keys{kMemGfxDevice};
    dynamic_array<Record*> m_Records{kMemGfxDevice};
};
