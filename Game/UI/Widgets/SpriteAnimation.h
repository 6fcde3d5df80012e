#pragma once
// A flip-book on the sprite widget of its object: the atlas's sprite names that begin with a prefix,
// sorted (invariant culture, as names sort everywhere in the widget layer), shown one after another
// at a fixed rate on game time, once or looping. At most one frame advances per update, so a long
// frame never skips frames; below 1 frame a second, or with fewer than two frames, it stands still.
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Platform/ClassLibrary/System/Delegates.h"

namespace Game
{
#define GAME_SPRITE_ANIMATION_FIELDS(F)                                                                                \
    F(public, int32_t, framesPerSecond, 30)                                                                            \
    F(public, qv::Ref<System::String>, namePrefix, System::String::Empty())                                            \
    F(public, bool, loop, true)                                                                                        \
    F(private_nonserialized, qv::Ref<SpriteWidget>, sprite, )                                                          \
    F(private_nonserialized, float, delta, )                                                                           \
    F(private_nonserialized, int32_t, index, )                                                                         \
    F(private_nonserialized, bool, active, true)                                                                       \
    F(private_nonserialized, qv::Ref<StringList>, spriteNames, qv::New<StringList>())
using SpriteNameComparison = System::Comparison<qv::Ref<System::String>>;
#define GAME_SPRITE_ANIMATION_STATICS(F) F(private, qv::Ref<SpriteNameComparison>, nameComparer, )
class SpriteAnimation final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SpriteAnimation, TarvoEngine::GameBehaviour)
    QV_FIELDS(SpriteAnimation, GAME_SPRITE_ANIMATION_FIELDS)
    QV_STATICS(SpriteAnimation, GAME_SPRITE_ANIMATION_STATICS)
  public:
    static constexpr float kRateTolerance = 1.0e-4f;
    int32_t get_Frames() const { return spriteNames->get_Count(); }
    int32_t get_FramesPerSecond() const { return framesPerSecond; }
    void set_FramesPerSecond(int32_t value) { framesPerSecond = value; }
    qv::Ref<System::String> get_NamePrefix() const { return namePrefix; }
    // A different prefix (ordinal) rebuilds the frame list.
    void set_NamePrefix(qv::Ref<System::String> value);
    bool get_Loop() const { return loop; }
    void set_Loop(bool value) { loop = value; }
    bool get_IsPlaying() const { return active; }
    int32_t get_Index() const { return index; }

    // Builds the frame list; a sprite or atlas missing is warned once here.
    void Start();
    void Update();
    // Plays again from the first frame, shown at once.
    void Restart();
    // The names' order: the invariant culture's.
    static int32_t CompareNames(qv::Ref<System::String> a, qv::Ref<System::String> b);

  private:
    void RebuildSpriteList();
    void ShowFrame(int32_t frame);
};
#undef GAME_SPRITE_ANIMATION_FIELDS
#undef GAME_SPRITE_ANIMATION_STATICS
} // namespace Game
