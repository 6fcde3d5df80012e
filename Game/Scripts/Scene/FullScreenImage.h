#pragma once
// One picture over the whole screen between two fades: Show fades the screen to a colour, the
// picture shows and the fade clears; the player's touch fades to the colour again, the picture goes,
// Finished is raised (the touch input still held) and the fade clears, which releases the input.
// The touch input is held for the whole sequence, so touches reach nothing else. The picture is
// drawn only while it shows (state 2), at the fader's GUI depth plus one so the fader covers it.
// Disabled or destroyed mid-sequence, the component releases the input and clears the fade.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
#define GAME_FULL_SCREEN_IMAGE_FIELDS(F)                                                                               \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Texture>>>, images, )                                             \
    F(private_nonserialized, int32_t, state, )                                                                         \
    F(private_nonserialized, int32_t, imageIndex, )                                                                    \
    F(private_nonserialized, float, fadeDuration, )                                                                    \
    F(private_nonserialized, TarvoEngine::Color, fadeColour, )                                                         \
    F(private_nonserialized, qv::Ref<Handler>, Finished, )
class FullScreenImage final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(FullScreenImage, TarvoEngine::GameBehaviour)
    GAME_NODE_HANDLER
    QV_FIELDS(FullScreenImage, GAME_FULL_SCREEN_IMAGE_FIELDS)
    GAME_NODE_EVENT(Finished)
  public:
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kFadingIn = 1;
    static constexpr int32_t kShowing = 2;
    static constexpr int32_t kFadingOut = 3;

    // Refused (asserted, nothing changes) while a sequence runs or for an index past the images.
    void Show(int32_t index, float red, float green, float blue, float alpha, float duration);
    void Awake();
    void OnDisable() { Abandon(); }
    void OnDestroy() { Abandon(); }
    void OnGUI();

    int32_t get_State() const { return state; }
    int32_t get_ImageIndex() const { return imageIndex; }

    // The fader's and the touch interface's callbacks.
    void OnFadedToColour();
    void OnCleared();
    void OnTouch(TarvoEngine::Vector2 position);

  private:
    void Abandon();
};
#undef GAME_FULL_SCREEN_IMAGE_FIELDS
} // namespace Game
