#pragma once
// What a clip fed from a web download needs of the download (the web layer's download handler
// implements it): whether it finished, its lock, its total size, and the bytes received so far.
// The kit reads it through the four file callbacks below, on its loader and stream threads; each
// access holds the download's own lock.
#include "Platform/FMOD/FMODCommon.h"

#include <cstddef>
#include <cstdint>

class AudioDownloadStream
{
  public:
    virtual ~AudioDownloadStream() = default;
    virtual bool IsFinished() const = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The size the download announced (0 while unknown).
    virtual uint32_t GetTotalSize() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual size_t GetReceivedBytes() const = 0;
};

// The kit's user file callbacks over a download: the download arrives as the file name. Open
// answers FMOD_ERR_NOTREADY before any byte, reads past what was received answer it too; a seek
// past the received bytes or the total size answers FMOD_ERR_FILE_COULDNOTSEEK.
FMOD_RESULT AudioDownloadOpen(const char* name, unsigned int* fileSize, void** handle, void** userData);
FMOD_RESULT AudioDownloadClose(void* handle, void* userData);
FMOD_RESULT AudioDownloadRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                              void* userData);
FMOD_RESULT AudioDownloadSeek(void* handle, unsigned int position, void* userData);
