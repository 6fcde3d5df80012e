#pragma once
// The process-wide texture identifier -> native texture registry. Loading threads register and
// look up textures while the device's thread reads them. One lock word: 0 free, the number of
// readers while read, -15 while a writer holds it; a reader enters with one compare-and-swap so
// that a writer can never slip in between its test and its increment.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>

class ReadWriteSpinLock
{
  public:
    enum
    {
        kWriterHeld = -15
    };
    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();
    int32_t GetWord() const { return __atomic_load_n(&m_Word, __ATOMIC_ACQUIRE); }

  private:
    int32_t m_Word = 0;
};

struct NativeTextureEntry
{
    intptr_t nativeTexture = 0;
    TextureDimension dimension = kTexDimNone;
};

namespace TextureIdMap
{
// Created by device creation, destroyed with the device; calls without a registry do nothing.
void Initialize();
void Cleanup();
bool IsInitialized();
// Enters or replaces the entry.
void Register(TextureID id, intptr_t nativeTexture, TextureDimension dimension);
void Unregister(TextureID id);
// Copies the entry out; false when the identifier is unknown.
bool Find(TextureID id, NativeTextureEntry& out);
size_t Count();
} // namespace TextureIdMap
