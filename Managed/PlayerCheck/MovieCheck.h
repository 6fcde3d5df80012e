#pragma once
// MovieCheck, of the movie data: at its start sets the target frame rate to 30 and opens the movie stored at [offset,
// offset + size) of the Data folder's `path` (MoviePlayback, the check's natives), its audio through `source`; plays it
// once ready, seeks to 1.0 s at its 40th Update and reports every Update ("MovieCheck: frame F time T", T the movie's
// time whose frame the texture then holds) and each end
// ("MovieCheck: reached the end"). OnGUI draws the movie's texture over the whole screen.
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// MoviePlayback, from MovieCheck.api.
#include "Managed/PlayerCheck/MovieCheck.api.h"

namespace PlayerCheck
{
// What the movie data and its player case share: the movie (kMovieFrames frames of
// kMovieWidth x kMovieHeight at kMovieFramesPerSecond, frame n filled with (n/20, 1 - n/20, 0.5);
// a kMovieToneHertz stereo tone of amplitude kMovieToneLevel at kMovieSampleRate) stored at
// kMovieOffset of the Data folder's kMovieBundle, with kMovieTail bytes after it.
namespace MovieCheckData
{
constexpr const char* kMovieBundle = "movie.bundle";
constexpr uint32_t kMovieOffset = 4096, kMovieTail = 1000;
constexpr uint32_t kMovieWidth = 64, kMovieHeight = 32, kMovieFramesPerSecond = 10, kMovieFrames = 20;
constexpr uint32_t kMovieSampleRate = 48000;
constexpr double kMovieToneHertz = 440.0;
constexpr float kMovieToneLevel = 0.5f, kMovieSourceVolume = 0.5f;
} // namespace MovieCheckData

#define TARVO_MOVIE_CHECK_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, path, )                                                                         \
    F(public, int64_t, offset, 0)                                                                                      \
    F(public, int64_t, size, 0)                                                                                        \
    F(public, qv::Ref<TarvoEngine::AudioSource>, source, )                                                             \
    F(private, int32_t, m_Handle, -1)                                                                                  \
    F(private, int32_t, m_Frame, 0)                                                                                    \
    F(private, int32_t, m_Ends, 0)                                                                                     \
    F(private, bool, m_Playing, false)
class MovieCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(MovieCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(MovieCheck, TARVO_MOVIE_CHECK_FIELDS)
  public:
    void Start();
    void Update();
    void OnGUI();
    void OnDestroy();
};
#undef TARVO_MOVIE_CHECK_FIELDS
} // namespace PlayerCheck
