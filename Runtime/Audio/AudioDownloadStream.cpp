/*
 * Lets the kit open a sound straight from a download that may still be arriving.
 * CreateSoundFromStream passes the stream pointer where a file name normally goes, together with
 * the four callbacks. Open turns that pointer back into the stream and makes a handle with its own
 * read position; read and seek move that position under the stream's lock, and close frees the
 * handle. The stream is not owned here, so it has to outlive the sound's file access.
 */
#include "Runtime/Audio/AudioDownloadStream.h"

#include "Platform/FMOD/FMODSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
// The kit's handle on a download: where it reads next.
struct DownloadHandle
{
    uint64_t position;
    AudioDownloadStream* stream;
    uint32_t totalSize;
};
} // namespace

FMOD_RESULT AudioDownloadOpen(const char* name, unsigned int* fileSize, void** handle, void** userData)
{
    AudioDownloadStream* stream = reinterpret_cast<AudioDownloadStream*>(const_cast<char*>(name));
    if (stream == nullptr || fileSize == nullptr || handle == nullptr || userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // The lock is not scoped, so each return below has to unlock first.
    stream->Lock();
    if (stream->GetReceivedBytes() == 0)
    {
        stream->Unlock();
        return FMOD_ERR_NOTREADY;
    }
    *fileSize = stream->GetTotalSize();
    *handle = TARVO_NEW(DownloadHandle, kMemAudio)(DownloadHandle{0, stream, stream->GetTotalSize()});
    *userData = stream;
    stream->Unlock();
    return FMOD_OK;
}

FMOD_RESULT AudioDownloadClose(void* handle, void* userData)
{
    if (userData == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    // Only the handle made by open goes; the stream stays.
    TARVO_DELETE(static_cast<DownloadHandle*>(handle), kMemAudio);
    return FMOD_OK;
}

FMOD_RESULT AudioDownloadRead(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead,
                              void* userData)
{
    if (userData == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DownloadHandle& download = *static_cast<DownloadHandle*>(handle);
    AudioDownloadStream& stream = *download.stream;
    stream.Lock();
    const uint64_t received = stream.GetReceivedBytes();
    // Seek refuses positions past the received bytes and read advances only over bytes it copied,
    // so this is met only when the received count went down.
    if (received < download.position)
    {
        stream.Unlock();
        return FMOD_ERR_NOTREADY;
    }
    const uint64_t available = received - download.position;
    // Compared in 64 bits before narrowing. With 1000 bytes received, position 900 and a request
    // for 256, available is 100: 100 bytes are copied, the position becomes 1000, and the answer
    // is FMOD_ERR_FILE_EOF with bytesRead 100.
    const unsigned int count = available < sizeBytes ? static_cast<unsigned int>(available) : sizeBytes;
    if (count > 0)
        std::memcpy(buffer, stream.GetData() + download.position, count);
    download.position += count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    stream.Unlock();
    return count < sizeBytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT AudioDownloadSeek(void* handle, unsigned int position, void* userData)
{
    if (userData == nullptr || handle == nullptr)
        return FMOD_ERR_INVALID_PARAM;
    DownloadHandle& download = *static_cast<DownloadHandle*>(handle);
    AudioDownloadStream& stream = *download.stream;
    stream.Lock();
    if (stream.GetReceivedBytes() < position || stream.GetTotalSize() < position)
    {
        stream.Unlock();
        return FMOD_ERR_FILE_COULDNOTSEEK;
    }
    download.position = position;
    stream.Unlock();
    return FMOD_OK;
}

SoundHandle::Instance* AudioManager::CreateSoundFromStream(AudioDownloadStream* stream, int type, int format,
                                                           int frequency, int channels, bool realtime, bool compressed,
                                                           SampleClip* clip)
{
    if (GetFMODSystem() == nullptr || m_SoundManager == nullptr)
        return nullptr;
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    info.format = static_cast<FMOD_SOUND_FORMAT>(format);
    info.decodebuffersize = 16384;
    info.suggestedsoundtype = static_cast<FMOD_SOUND_TYPE>(type);
    info.numchannels = channels;
    info.defaultfrequency = frequency;
    info.useropen = &AudioDownloadOpen;
    info.userclose = &AudioDownloadClose;
    info.userread = &AudioDownloadRead;
    info.userseek = &AudioDownloadSeek;
    info.userdata = stream;
    FMOD_MODE mode = type == FMOD_SOUND_TYPE_MPEG ? FMOD_MPEGSEARCH | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF
                                                  : FMOD_IGNORETAGS | FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF;
    // Realtime wins over compressed: with both set the sound is a stream, decoded as it plays.
    // With neither it is decoded into a sample up front.
    mode |= realtime ? FMOD_CREATESTREAM : compressed ? FMOD_CREATECOMPRESSEDSAMPLE : FMOD_CREATESAMPLE;
    // Raw data has no header, so the kit relies on the format, channel count and frequency set in
    // the info above.
    if (type == FMOD_SOUND_TYPE_RAW)
        mode |= FMOD_OPENRAW;
    SoundHandle::Instance* instance = nullptr;
    const FMOD_RESULT result =
        m_SoundManager->CreateFMODSound(&instance, reinterpret_cast<const char*>(stream), mode, clip, 0, 0, &info);
    if (result != FMOD_OK)
    {
        m_LastErrorString = FMOD_ErrorString(result);
        m_LastErrorResult = result;
        return nullptr;
    }
    return instance;
}
