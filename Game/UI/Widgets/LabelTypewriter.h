#pragma once
// Types the text of the label on its object out letter by letter on game time (so it stops while
// the time scale is 0), with four times the pause after a full stop, line feed, exclamation or
// question mark, and removes itself once the whole text shows. The text is wrapped once, up front,
// so words do not jump lines while they are typed; colour codes and symbols are switched off, so
// every character is printed as it is. Without a label it warns once and removes itself.
#include "Game/UI/Widgets/LabelWidget.h"

namespace Game
{
#define GAME_LABEL_TYPEWRITER_FIELDS(F)                                                                                \
    F(public, int32_t, charsPerSecond, 40)                                                                             \
    F(private_nonserialized, qv::Ref<LabelWidget>, label, )                                                            \
    F(private_nonserialized, qv::Ref<System::String>, fullText, )                                                      \
    F(private_nonserialized, int32_t, shownCount, )                                                                    \
    F(private_nonserialized, float, nextCharTime, )
class LabelTypewriter final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(LabelTypewriter, TarvoEngine::GameBehaviour)
    QV_FIELDS(LabelTypewriter, GAME_LABEL_TYPEWRITER_FIELDS)
  public:
    void Update();
    int32_t get_ShownCount() const { return shownCount; }
    float get_NextCharTime() const { return nextCharTime; }

  private:
    // The first update's preparation; false when there is no label.
    bool Prepare();
};
#undef GAME_LABEL_TYPEWRITER_FIELDS
} // namespace Game
