#pragma once
// The player's check of the typewriter's parts: at frame typeFrame it types `typed` onto the paper
// (the letters alternating between the two ribbons, the carriage one step a letter, a new line and
// the platen one step after them); at frame saveFrame it asks the checkpoint-save node for a save
// (at `checkpoint`); at each frame of reportFrames it logs "paper 'FIRST' / 'SECOND'" (line feeds as
// "\n"), the carriage's offset, the platen's angle and the spinner's total turn. All through the
// graph runtime's information log, prefixed "typewriter check: ".
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/UI/Typewriter/CarriageFeed.h"
#include "Game/UI/Typewriter/PrintedTextDisplay.h"
#include "Game/UI/Typewriter/SpinnerTextureScroller.h"

namespace Game
{
#define GAME_TYPEWRITER_CHECK_FIELDS(F)                                                                                \
    F(public, qv::Ref<PrintedTextDisplay>, paper, )                                                                    \
    F(public, qv::Ref<CarriageFeed>, carriage, )                                                                       \
    F(public, qv::Ref<SpinnerTextureScroller>, scroller, )                                                             \
    F(public, qv::Ref<System::String>, typed, )                                                                        \
    F(public, int32_t, typeFrame, )                                                                                    \
    F(public, int32_t, saveFrame, )                                                                                    \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, qv::Ref<qv::Array<int32_t>>, reportFrames, )                                                             \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class TypewriterCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TypewriterCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(TypewriterCheck, GAME_TYPEWRITER_CHECK_FIELDS)
  public:
    void Start();
    void Update();
};
#undef GAME_TYPEWRITER_CHECK_FIELDS
} // namespace Game
