// The natives of the movie check's MoviePlayback (Managed/PlayerCheck/MovieCheck.api): movies the
// check plays through the video owner, by handle.
#include "Managed/PlayerCheck/MovieCheck.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Video/AVFoundationVideoPlayback.h"

#include <string>
#include <vector>

namespace
{
// Main thread only; a closed handle's slot stays empty.
std::vector<AVFoundationVideoPlayback*>& Playbacks()
{
    static std::vector<AVFoundationVideoPlayback*> s_Playbacks;
    return s_Playbacks;
}

AVFoundationVideoPlayback* PlaybackOf(int32_t handle)
{
    std::vector<AVFoundationVideoPlayback*>& all = Playbacks();
    return handle >= 0 && static_cast<size_t>(handle) < all.size() ? all[static_cast<size_t>(handle)] : nullptr;
}

// At the player's quit, while the device and the movies' textures and audio sources still exist (a
// later hook runs after every object is destroyed, the textures with them): a scene that never
// closed its movies would leave them to outlive both.
void CloseMoviesLeftOpen()
{
    GetGlobalCallbacks().playerQuit.Unregister(&CloseMoviesLeftOpen);
    std::vector<AVFoundationVideoPlayback*> open;
    open.swap(Playbacks());
    for (AVFoundationVideoPlayback* playback : open)
        if (playback != nullptr)
            TARVO_DELETE(playback, kMemVideo);
}
} // namespace

int32_t MoviePlayback_Open(qv::Ref<System::String> path, int64_t offset, int64_t size,
                           qv::Ref<TarvoEngine::AudioSource> source)
{
    if (path.IsNull() || offset < 0 || size < 0)
        return -1;
    // The scene names the movie: it must name a file inside the Data folder, links followed.
    const std::string name = path->ToUtf8();
    const core::string dataFolder = GetDataPath();
    const core::string file = dataFolder + "/" + name.c_str();
    if (!IsPlainRelativePath(name.c_str()) ||
        (PathExists(file.c_str()) && !IsPathInsideFolder(file.c_str(), dataFolder.c_str())))
    {
        ErrorFormat("MovieCheck: the movie path '%s' leaves the Data folder", name.c_str());
        return -1;
    }
    auto* playback = TARVO_NEW(AVFoundationVideoPlayback, kMemVideo)(false);
    playback->SetAudioTrackTarget(0, NativeArgumentOrNull<AudioSource>(source));
    if (!playback->OpenFile(file, static_cast<uint64_t>(offset), static_cast<uint64_t>(size)))
    {
        ErrorFormat("MovieCheck: the movie in '%s' cannot be opened", file.c_str());
        TARVO_DELETE(playback, kMemVideo);
        return -1;
    }
    Playbacks().push_back(playback);
    GetGlobalCallbacks().playerQuit.Unregister(&CloseMoviesLeftOpen); // registered once
    GetGlobalCallbacks().playerQuit.Register(&CloseMoviesLeftOpen);
    return static_cast<int32_t>(Playbacks().size() - 1);
}

bool MoviePlayback_Update(int32_t handle)
{
    AVFoundationVideoPlayback* playback = PlaybackOf(handle);
    return playback != nullptr && playback->Update();
}

qv::Ref<TarvoEngine::Texture2D> MoviePlayback_GetTexture(int32_t handle)
{
    AVFoundationVideoPlayback* playback = PlaybackOf(handle);
    return WrapperOf<TarvoEngine::Texture2D>(playback != nullptr ? playback->GetTexture() : nullptr);
}

bool MoviePlayback_IsReady(int32_t handle)
{
    AVFoundationVideoPlayback* playback = PlaybackOf(handle);
    return playback != nullptr && playback->IsReady();
}

void MoviePlayback_Play(int32_t handle)
{
    if (AVFoundationVideoPlayback* playback = PlaybackOf(handle))
        playback->GetLoader().Play();
}

void MoviePlayback_SeekTo(int32_t handle, double seconds)
{
    if (AVFoundationVideoPlayback* playback = PlaybackOf(handle))
        playback->GetLoader().SeekTo(seconds, nullptr, nullptr);
}

double MoviePlayback_GetCurrentTime(int32_t handle)
{
    AVFoundationVideoPlayback* playback = PlaybackOf(handle);
    return playback != nullptr ? playback->GetLoader().GetCurrentTime() : 0.0;
}

int32_t MoviePlayback_GetReachedEndCount(int32_t handle)
{
    AVFoundationVideoPlayback* playback = PlaybackOf(handle);
    return playback != nullptr ? playback->GetReachedEndCount() : 0;
}

void MoviePlayback_Close(int32_t handle)
{
    if (AVFoundationVideoPlayback* playback = PlaybackOf(handle))
    {
        TARVO_DELETE(playback, kMemVideo);
        Playbacks()[static_cast<size_t>(handle)] = nullptr;
    }
}

#include "Managed/PlayerCheck/MovieCheck.natives.inc"
