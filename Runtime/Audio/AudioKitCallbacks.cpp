/*
 * Gives the audio kit its memory through the labelled allocator and its file access through
 * FileAccessor objects, and turns kit result codes into log text. An open allocates an accessor,
 * checks the path, opens it and hands the pointer out as the kit's opaque handle. Read and seek
 * cast that handle back, and close destroys it, so a handle is good from a successful open until
 * its one close.
 */
#include "Runtime/Audio/AudioKitCallbacks.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileEntry.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/FileUtilities.h"

#include <climits>
#include <new>
#include <sys/stat.h>

namespace
{
// The kit may read only what the game's data holds: a mounted file system's files, or regular
// files inside the Data folder (the current directory), also through links.
bool IsReadableAudioPath(const char* name, const core::string& resolved)
{
    if (name == nullptr || HasParentPathComponent(name))
        return false;
    FileSystem& fileSystem = GetFileSystem();
    if (name[0] != 0 && fileSystem.IsMountedPath(name))
        return true;
    if (!IsPlainRelativePath(name))
        return false;
    struct stat info;
    // stat follows links, so a link is judged by its target: one that leads to a folder or a
    // device is turned down by the regular-file test below.
    if (stat(resolved.c_str(), &info) != 0)
        return true; // not a local file: only the data archive can serve it
    if (!S_ISREG(info.st_mode))
        return false;
    const core::string dataFolder = fileSystem.GetCurrentDirectory();
    return IsPathInsideFolder(resolved.c_str(), dataFolder.empty() ? "." : dataFolder.c_str());
}

FileAccessor* AccessorOf(void* handle)
{
    return static_cast<FileAccessor*>(handle);
}

// Undoes the placement new in AudioKitFileOpen: the destructor is run by hand, then the block goes
// back under the label it was taken with.
void DestroyAccessor(FileAccessor* accessor)
{
    accessor->~FileAccessor();
    TARVO_FREE(kMemAudio, accessor);
}
} // namespace

MemLabel AudioKitMemoryLabel(FMOD_MEMORY_TYPE type)
{
    // A type of 0x10004 masks to 4 and gets the sample label. A value that combines kinds, such as
    // 3, matches no case and gets the general label.
    switch (type & 0xFFFFu)
    {
    case 1:
    case 2:
        return kMemFMODStream;
    case 4:
        return kMemFMODSample;
    case 8:
        return kMemFMODExtraDSP;
    default:
        return kMemFMOD;
    }
}

void* AudioKitAllocate(unsigned int size, FMOD_MEMORY_TYPE type)
{
    return MallocWithLabel(size, 16, AudioKitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void* AudioKitReallocate(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type)
{
    return ReallocWithLabel(pointer, size, 16, AudioKitMemoryLabel(type), kAllocateOptionReturnNullIfOutOfMemory, "",
                            __LINE__);
}

void AudioKitFree(void* pointer, FMOD_MEMORY_TYPE type)
{
    FreeWithLabel(pointer, AudioKitMemoryLabel(type));
}

FMOD_RESULT AudioKitFileOpen(const char* name, unsigned int* fileSize, void** handle, void**)
{
    // The memory is taken before the path is checked, so each failure from here on has to give the
    // accessor back. *handle is written only on success.
    void* memory = TARVO_MALLOC_NULL(kMemAudio, sizeof(FileAccessor));
    if (memory == nullptr)
        return FMOD_ERR_MEMORY;
    FileAccessor* accessor = new (memory) FileAccessor();
    const core::string resolved = name != nullptr ? ResolvePathThroughFileSystem(name) : core::string();
    // The order matters: a name that fails the path test is never opened, and the entry is looked
    // at only after a successful open.
    if (!IsReadableAudioPath(name, resolved) || !accessor->Open(resolved.c_str(), kFileOpenRead) ||
        IsDirectoryEntry(accessor->GetEntry()))
    {
        DestroyAccessor(accessor);
        return FMOD_ERR_FILE_NOTFOUND;
    }
    const uint64_t size = accessor->GetSize();
    // The kit counts file sizes in 32 bits.
    if (size > UINT_MAX)
    {
        accessor->Close();
        DestroyAccessor(accessor);
        return FMOD_ERR_FILE_BAD;
    }
    if (fileSize != nullptr)
        *fileSize = static_cast<unsigned int>(size);
    *handle = accessor;
    return FMOD_OK;
}

FMOD_RESULT AudioKitFileClose(void* handle, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_FILE_BAD;
    FileAccessor* accessor = AccessorOf(handle);
    // The accessor is destroyed even when closing fails, so the handle is dead after this call
    // whatever the result.
    const bool closed = accessor->Close();
    DestroyAccessor(accessor);
    return closed ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT AudioKitFileRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    uint64_t read = 0;
    if (!AccessorOf(handle)->Read(sizeBytes, buffer, &read))
        return FMOD_ERR_FILE_BAD;
    if (bytesRead != nullptr)
        *bytesRead = static_cast<unsigned int>(read);
    // A short read still delivers its bytes and their count: asking for 4096 with 1000 left gives
    // 1000 and FMOD_ERR_FILE_EOF. A read that stops exactly at the end answers FMOD_OK.
    return read < sizeBytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioKitFileSeek(void* handle, unsigned int position, void*)
{
    if (handle == nullptr)
        return FMOD_ERR_INTERNAL;
    return AccessorOf(handle)->Seek(position, kSeekBegin) ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

const char* GetAudioKitResultText(FMOD_RESULT result)
{
    return result >= 0 && result <= FMOD_RESULT_LAST ? FMOD_ErrorString(result) : "Unknown error.";
}

void LogAudioKitFailure(const char* sourcePath, int line, const char* callText, FMOD_RESULT result)
{
    ErrorFormat("%s(%d) : Error executing %s (%s)", sourcePath, line, callText, GetAudioKitResultText(result));
}
