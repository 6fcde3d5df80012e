/*
 * Loads a movie in two halves and then drives its playback. LoadVideo makes the asset and posts a
 * task; PrepareAsset, run by that task, builds the item, hands it to the player and lets
 * ItemStatusChanged raise the ready flag and tell the delegate. Playing, pausing, resuming and
 * setting the volume have no effect until that flag is up, and UnloadPlayer lowers it again.
 * Failures are printed to the console first and then passed to the delegate. One audio-route flag
 * is shared by all players in the process.
 */
#include "Classes/Movie/VideoPlayer.h"

#include "Classes/Shell/LifecycleListeners.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Runtime/Core/Logging/Log.h"

#include <cmath>
#include <memory>

// Through the main queue, whose posters hold its lock until the task is in: a run loop's tasks
// being torn down never receive it. With no run loop running it runs at once.
void PostToMainRunLoop(void (*task)(void*), void* argument, void (*discard)(void*))
{
    // Shared by the queued copies of the task: the last one gone without the task run (its queue
    // destroyed first) frees the argument.
    struct Pending
    {
        Pending(void (*t)(void*), void* a, void (*d)(void*)) : task(t), argument(a), discard(d) {}
        Pending(const Pending&) = delete; // one owner: a copy would discard the argument again
        Pending& operator=(const Pending&) = delete;
        void (*task)(void*);
        void* argument;
        void (*discard)(void*);
        bool ran = false;
        ~Pending()
        {
            if (!ran && discard != nullptr)
                discard(argument);
        }
        void Run()
        {
            // Set before the call because the task may free its argument, as RunPrepare does; the
            // destructor must not discard it a second time.
            ran = true;
            task(argument);
        }
    };
    // The queued lambda and this local share one Pending. If Async refuses the task, the local
    // still keeps it alive to run here.
    auto pending = std::make_shared<Pending>(task, argument, discard);
    if (!DispatchMainQueue().Async([pending] { pending->Run(); }))
        pending->Run();
}

namespace
{
bool g_AudioRouteChanged = false;

// Each player registers itself, so one route change can arrive here several times; setting the
// flag again changes nothing.
void OnAudioRouteChange(void*, const ShellNotification&)
{
    VideoPlayer::AudioRouteChanged();
}

struct PrepareTask
{
    std::weak_ptr<VideoPlayer*> player;
};

void RunPrepare(void* argument)
{
    PrepareTask* task = static_cast<PrepareTask*>(argument);
    // An expired pointer means the player was destroyed before the task's turn came; the task is
    // then only freed.
    if (std::shared_ptr<VideoPlayer*> alive = task->player.lock())
        (*alive)->PrepareAsset();
    delete task;
}

void DiscardPrepare(void* argument)
{
    delete static_cast<PrepareTask*>(argument);
}
} // namespace

VideoPlayer::VideoPlayer() : m_Self(std::make_shared<VideoPlayer*>(this)) {}

VideoPlayer::~VideoPlayer()
{
    // Reset first, so that a preparation still in the queue finds its weak pointer expired and
    // never touches this object.
    m_Self.reset();
    UnloadPlayer();
}

void VideoPlayer::AudioRouteChanged()
{
    g_AudioRouteChanged = true;
}

bool VideoPlayer::AudioRouteHasChanged()
{
    return g_AudioRouteChanged;
}

bool VideoPlayer::CanPlayToTexture(const std::string& url)
{
    return AVURLAsset(url).IsFileURL();
}

bool VideoPlayer::CheckScalingModeAspectFill(double videoWidth, double videoHeight, double screenWidth,
                                             double screenHeight)
{
    if (videoHeight == 0.0 || screenWidth == 0.0 || screenHeight == 0.0)
        return false;
    // The ratio of the two aspect ratios: 1280x720 on a 1334x750 screen gives about 0.9995, and
    // 1279.36 and 719.64 round up to 1280 and 720, so it matches. On 1024x768 it is about 1.33,
    // the width becomes 2560, and it does not.
    const double r = (videoWidth / videoHeight) / (screenWidth / screenHeight);
    return std::ceil(static_cast<float>(videoWidth * r)) == static_cast<float>(videoWidth) &&
           std::ceil(static_cast<float>(videoHeight * r)) == static_cast<float>(videoHeight);
}

bool VideoPlayer::LoadVideo(const std::string& url)
{
    if (url.empty())
        return false;
    m_Asset = std::make_unique<AVURLAsset>(url);
    m_Asset->LoadValues();
    // The task is freed by exactly one of RunPrepare and DiscardPrepare. When it runs at once, the
    // delegate is called before LoadVideo returns, so it has to be set beforehand.
    PostToMainRunLoop(&RunPrepare, new PrepareTask{m_Self}, &DiscardPrepare);
    return true;
}

void VideoPlayer::PrepareAsset()
{
    if (m_Asset == nullptr)
        return;
    if (m_Asset->Status() == 3)
    {
        ReportError("prepareAsset", m_Asset->ErrorText(), m_Asset->FailureReason());
        return;
    }
    if (!m_Asset->IsPlayable())
    {
        ReportErrorWithString("prepareAsset", "Item cannot be played");
        return;
    }
    // The player was given a raw pointer to the old item, which the next assignment destroys, so
    // it has to let go of it first.
    if (m_Player != nullptr)
        m_Player->ReplaceCurrentItem(nullptr);
    m_Item = std::make_unique<AVPlayerItem>(*m_Asset);
    m_AssetReady = false;
    m_PlayerReady = false;
    // Done only for a new player, so that this object is registered as an observer once, however
    // many movies it loads.
    if (m_Player == nullptr)
    {
        m_Player = std::make_unique<AVPlayer>();
        m_Player->SetDidPlayToEnd(
            [this]
            {
                if (m_Delegate != nullptr)
                    m_Delegate->OnPlayerDidFinishPlayingVideo();
            });
        GetDefaultNotificationCenter().AddObserver(this, kAudioRouteChangeNotification, &OnAudioRouteChange);
    }
    m_Player->ReplaceCurrentItem(m_Item.get());
    m_ItemReady = true;
    ItemStatusChanged();
}

void VideoPlayer::ItemStatusChanged()
{
    const int status = m_Item != nullptr ? m_Item->Status() : 0;
    if (status == 1)
    {
        const MovieInfo& info = m_Item->Asset().Info();
        if (info.hasVideo)
        {
            m_VideoWidth = info.width;
            m_VideoHeight = info.height;
        }
        m_Duration = m_Item->DurationMicroseconds();
        m_AssetReady = true;
        if (m_ItemReady)
        {
            // Raised before the delegate is told, so that OnPlayerReady can start playback
            // directly. It is raised only once a player exists, which is why later code uses
            // m_Player after checking this flag alone.
            m_PlayerReady = true;
            if (m_Delegate != nullptr)
                m_Delegate->OnPlayerReady();
        }
    }
    else if (status == 2)
        ReportError("prepareAsset", m_Item->Asset().ErrorText(), m_Item->Asset().FailureReason());
}

bool VideoPlayer::PlayWithPrepare(const std::function<bool()>& prepare)
{
    // The callback runs only when the player is ready, so a refused PlayToView leaves the view as
    // it was.
    if (!m_PlayerReady || (prepare && !prepare()))
        return false;
    m_CurFrameTimestamp = m_LastFrameTimestamp = 0;
    m_Player->Play();
    return true;
}

bool VideoPlayer::PlayVideoPlayer()
{
    return PlayWithPrepare(nullptr);
}

bool VideoPlayer::PlayToView(VideoPlayerView& view)
{
    return PlayWithPrepare(
        [this, &view]
        {
            // The view borrows the pointer; ownership stays with this object.
            view.player = m_Player.get();
            return true;
        });
}

intptr_t VideoPlayer::CurFrameTexture()
{
    if (g_AudioRouteChanged && m_Player != nullptr && m_Player->Rate() == 0.0f)
        m_Player->Play();
    return 0;
}

bool VideoPlayer::SetAudioVolume(float volume)
{
    if (!m_PlayerReady || m_Item == nullptr)
        return false;
    m_Item->SetAudioMixVolume(volume);
    return true;
}

bool VideoPlayer::PlayToTexture()
{
    if (!m_PlayerReady)
        return false;
    if (!m_Item->Asset().IsFileURL())
    {
        ReportErrorWithString("prepareReader", "non-file url. no video to texture.");
        return false;
    }
    ReportErrorWithString("prepareReader", "no decoder for this movie");
    return false;
}

bool VideoPlayer::IsPlaying() const
{
    return m_PlayerReady && m_Player->Rate() != 0.0f;
}

void VideoPlayer::Pause()
{
    if (m_PlayerReady && m_Player->Rate() != 0.0f)
        m_Player->Pause();
}

void VideoPlayer::Resume()
{
    if (m_PlayerReady && m_Player->Rate() == 0.0f)
        m_Player->Play();
}

void VideoPlayer::Rewind()
{
    SeekToMicroseconds(0);
}

// The product is taken in double and rounded: 2.7f is about 2.70000005, which gives 2700000.
void VideoPlayer::SeekTo(float seconds)
{
    // Microseconds, not whole seconds: 2.7 seeks to 2.7.
    SeekToMicroseconds(static_cast<int64_t>(std::llround(static_cast<double>(seconds) * 1e6)));
}

void VideoPlayer::SeekToMicroseconds(int64_t time)
{
    if (m_Player != nullptr)
        m_Player->SeekToMicroseconds(time);
    m_CurFrameTimestamp = m_LastFrameTimestamp = time;
}

int64_t VideoPlayer::CurrentTimeMicroseconds() const
{
    return m_Player != nullptr ? m_Player->CurrentTimeMicroseconds() : 0;
}

void VideoPlayer::UnloadPlayer()
{
    if (m_Player != nullptr)
    {
        // Registration and player exist together, so the observer is removed only here, before the
        // player goes.
        GetDefaultNotificationCenter().RemoveObserver(this, kAudioRouteChangeNotification);
        m_Player->Pause();
        m_Player.reset();
    }
    // Released after the player, which held a raw pointer to it.
    m_Item.reset();
    m_VideoWidth = m_VideoHeight = 0.0;
    m_Duration = m_CurFrameTimestamp = m_LastFrameTimestamp = 0;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}

void VideoPlayer::ReportError(const char* category, const std::string& description, const std::string& reason)
{
    PrintErrorToConsole("[%s]Error: %s\n", category, description.c_str());
    if (!reason.empty())
        PrintErrorToConsole("%s\n", reason.c_str());
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError(description.c_str());
}

void VideoPlayer::ReportErrorWithString(const char* category, const std::string& text)
{
    PrintErrorToConsole("[%s]Error: %s\n", category, text.c_str());
    if (m_Delegate != nullptr)
        m_Delegate->OnPlayerError("");
}
