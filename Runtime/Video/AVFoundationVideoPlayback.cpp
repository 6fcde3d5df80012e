/*
 * Carries one movie's frames and sound from the media loader into engine objects. Opening
 * registers the three callbacks and then starts the loader; afterwards Update polls the loader's
 * video output and copies a new frame into a texture made on first use. Sound goes through the
 * track table: SetAudioTrackTarget names a source, SetAudioTrackFormat asks that source for a
 * ring, and PushAudioSamples writes into it. A ring belongs to its source, so it is handed back
 * before the entry changes source or format.
 */
#include "Runtime/Video/AVFoundationVideoPlayback.h"

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Images/ImageBuffer.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/HideFlags.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/AudioSampleRing.h"

#include <cstring>

AVFoundationVideoPlayback::AVFoundationVideoPlayback(bool hasSplitAlpha)
    : m_AudioTracks(kMemVideo), m_LastError(kMemVideo)
{
    // The loader holds a pointer to this record, so the record must stay at this address until the
    // loader is deleted; as a member it outlives the destructor's body.
    m_Priv.playback = this;
    m_Loader = TARVO_NEW(AVFoundationMediaLoader, kMemVideo)(&m_Priv, hasSplitAlpha);
}

AVFoundationVideoPlayback::~AVFoundationVideoPlayback()
{
    // Detaching comes first: the steps below hand back the rings the taps write to and then delete
    // the loader, and neither a tap nor a callback may reach this object meanwhile.
    m_Loader->StopOutput();
    for (VideoAudioTrack& entry : m_AudioTracks)
        ReleaseTrackOutput(entry);
    TARVO_DELETE(m_Loader, kMemVideo);
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
}

void AVFoundationVideoPlayback::SetAudioTrackTarget(uint16_t track, AudioSource* source, bool enabled)
{
    if (track >= m_AudioTracks.size())
        m_AudioTracks.resize_initialized(static_cast<size_t>(track) + 1);
    VideoAudioTrack& entry = m_AudioTracks[track];
    // The release resolves the old source through the entry, so it must run before the source is
    // replaced. Setting the same source again keeps its ring.
    if (entry.audioSource != PPtr<AudioSource>(source))
        ReleaseTrackOutput(entry);
    entry.audioSource = PPtr<AudioSource>(source);
    entry.enabled = enabled;
}

// The track's ring goes back to its source (which frees what is left of it when it goes itself).
void AVFoundationVideoPlayback::ReleaseTrackOutput(VideoAudioTrack& entry)
{
    if (entry.sampleProvider != nullptr)
        if (AudioSource* source = entry.audioSource.Dereference())
            source->DestroyVideoOutput(entry.sampleProvider);
    // Cleared even when the source is gone, so a second release does nothing and no push reaches
    // the old ring.
    entry.sampleProvider = nullptr;
}

void AVFoundationVideoPlayback::SetSampleProviderForTests(uint16_t track, AudioVideoOutput* ring, uint16_t channels)
{
    if (track >= m_AudioTracks.size())
        m_AudioTracks.resize_initialized(static_cast<size_t>(track) + 1);
    m_AudioTracks[track].sampleProvider = ring;
    m_AudioTracks[track].channelCount = channels;
}

void AVFoundationVideoPlayback::RegisterCallbacks()
{
    m_Loader->SetErrorCallback(&OnError, this);
    m_Loader->SetReadyCallback(&OnReady, this);
    m_Loader->SetReachedEndCallback(&OnReachedEnd, this);
}

bool AVFoundationVideoPlayback::OpenURL(const core::string& urlOrPath)
{
    RegisterCallbacks();
    return m_Loader->OpenWithURL(urlOrPath);
}

bool AVFoundationVideoPlayback::OpenFile(const core::string& path, uint64_t offset, uint64_t size)
{
    RegisterCallbacks();
    return m_Loader->OpenWithFile(path, offset, size);
}

void AVFoundationVideoPlayback::OnError(void* target, const core::string& message)
{
    auto* self = static_cast<AVFoundationVideoPlayback*>(target);
    self->m_LastError = message;
    ++self->m_Errors;
    // The message goes in as an argument, so a percent sign in it, such as %20 in a URL, is not
    // read as a format.
    ErrorFormat("%s", message.c_str());
}

void AVFoundationVideoPlayback::OnReady(void* target)
{
    static_cast<AVFoundationVideoPlayback*>(target)->m_Ready = true;
}

void AVFoundationVideoPlayback::OnReachedEnd(void* target)
{
    ++static_cast<AVFoundationVideoPlayback*>(target)->m_ReachedEnds;
}

bool AVFoundationVideoPlayback::Update()
{
    AVPlayerItemVideoOutput* output = m_Loader->GetPlayerOutput();
    if (!m_Loader->IsReady() || output == nullptr)
        return false;
    const CMTime now = m_Loader->GetCurrentCMTime();
    const int64_t time = CMTimeToMicroseconds(now);
    if (!output->HasNewPixelBufferForItemTime(time))
        return false;
    std::shared_ptr<CVPixelBuffer> frame = output->CopyPixelBufferForItemTime(time);
    if (frame == nullptr)
        return false;
    if (m_Texture == nullptr)
    {
        m_Texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (m_Texture == nullptr)
            return false;
        m_Texture->ResetDefaults();
        m_Texture->SetHideFlags(kHideFlagsHideAndDontSave);
    }
    if (m_Texture->GetDataWidth() != static_cast<int>(frame->width) ||
        m_Texture->GetDataHeight() != static_cast<int>(frame->height))
        m_Texture->InitTexture(static_cast<int>(frame->width), static_cast<int>(frame->height), kTexFormatBGRA32, 0, 1,
                               1, 0);
    ImageReference image;
    if (!m_Texture->GetImageReference(image, 0, 0))
        return false;
    // The pixel buffer's rows run top first; textures keep their bottom row first.
    const size_t row = static_cast<size_t>(frame->width) * 4;
    // With four rows, texture row 0 takes buffer row 3 and texture row 3 takes buffer row 0. Each
    // side steps by its own row length and only width * 4 bytes are copied, so padding at the end
    // of a row stays out.
    for (uint32_t y = 0; y < frame->height; ++y)
        std::memcpy(image.GetImageData() + static_cast<size_t>(y) * image.GetRowBytes(),
                    frame->bytes.data() + static_cast<size_t>(frame->height - 1 - y) * frame->bytesPerRow, row);
    m_Texture->UpdateImageDataDontTouchMipmap();
    return true;
}

bool AVFoundationVideoPlayback::HasAudioTrackOutput(uint16_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].audioSource.Dereference() != nullptr;
}

bool AVFoundationVideoPlayback::IsAudioTrackEnabled(uint16_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].enabled;
}

bool AVFoundationVideoPlayback::SetAudioTrackFormat(uint16_t track, uint16_t channels, uint32_t sampleRate)
{
    // A zero format or a track outside the table changes nothing, yet the answer is still true.
    if (channels == 0 || sampleRate == 0 || track >= m_AudioTracks.size())
        return true;
    VideoAudioTrack& entry = m_AudioTracks[track];
    entry.channelCount = channels;
    ReleaseTrackOutput(entry);
    // Without a live source the ring stays null and PushAudioSamples returns false for this track.
    if (AudioSource* source = entry.audioSource.Dereference())
        entry.sampleProvider = source->CreateVideoOutput(channels, static_cast<int>(sampleRate));
    return true;
}

bool AVFoundationVideoPlayback::PushAudioSamples(uint16_t track, const float* samples, uint32_t frames)
{
    if (track >= m_AudioTracks.size())
        return false;
    VideoAudioTrack& entry = m_AudioTracks[track];
    // A destroyed source has freed its ring along with itself.
    if (entry.sampleProvider != nullptr && !entry.audioSource.IsNull() && entry.audioSource.Dereference() == nullptr)
        entry.sampleProvider = nullptr;
    if (entry.sampleProvider == nullptr || entry.sampleProvider->removed)
        return false;
    const uint32_t count = entry.channelCount * frames;
    // Also keeps a channel count of zero out of the division below.
    if (count == 0)
        return true;
    const uint32_t written = AudioSampleRing::Write(*entry.sampleProvider, samples, count, entry.channelCount);
    // A full ring drops the rest of the block and the call still returns true. With 2 channels and
    // 512 frames, count is 1024; if 1000 samples fit, (1024 - 1000) / 2 = 12 frames are reported.
    if (written < count)
        WarningFormat("VideoPlayback audio buffer overflow.  %u sample frames discarded.",
                      (count - written) / entry.channelCount);
    return true;
}
