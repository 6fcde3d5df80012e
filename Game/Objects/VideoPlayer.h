#pragma once
// The full-screen movie between fades: the screen and the audio fade to a colour, the platform's
// movie player plays the movie from the wide-screen or the 4:3 folder (by the main camera's
// aspect; without one, the 4:3 folder), only ever the name's file-name part, a pause follows, the screen fades back and
// Finished is raised at the start of that fade. The touch interface's capture is held from the start until the fade
// back has finished, so touches reach nothing else. (The engine's own video component is another class; this one is the
// game's.)
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/MathTypes.h"

namespace Game
{
#define GAME_VIDEO_PLAYER_FIELDS(F)                                                                                    \
    F(public, int32_t, State, )                                                                                        \
    F(public, qv::Ref<System::String>, MoviePath, )                                                                    \
    F(public, float, PostPlayDelay, 1.0f)                                                                              \
    F(public, float, Timer, )                                                                                          \
    F(public, bool, Skippable, )                                                                                       \
    F(public, TarvoEngine::Color, FadeColour, )                                                                        \
    F(public, int32_t, ScalingMode, )                                                                                  \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class VideoPlayer final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(VideoPlayer, TarvoEngine::GameBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(VideoPlayer, GAME_VIDEO_PLAYER_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kFadingOut = 1;
    static constexpr int32_t kPlayed = 2;
    static constexpr int32_t kFadingBack = 3;
    // A 4:3 screen (aspect 1.3333334 or below) plays from the 4:3 folder, a wider one from the wide.
    static constexpr float kStandardAspect = 1.3333334f;

    void Play(qv::Ref<System::String> movie, bool skippable, int32_t scalingMode, int32_t ignored);
    void PlayWithColour(qv::Ref<System::String> movie, bool skippable, int32_t scalingMode, int32_t ignored,
                        TarvoEngine::Color colour);
    void Reset() { State = kIdle; }
    // The fader's completion: after the fade out the movie starts; after the fade back the input is
    // released.
    void OnFaded();
    void OnCapturedTouch(TarvoEngine::Vector2) {}
    void Update();
    // The path the movie player is given for `movie` under the current main camera.
    static qv::Ref<System::String> MoviePathFor(qv::Ref<System::String> movie);
};
#undef GAME_VIDEO_PLAYER_FIELDS
} // namespace Game
