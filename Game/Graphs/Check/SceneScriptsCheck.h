#pragma once
// The player's check of the scene scripts' room: the doorway's solve makes the second zone's object
// active (that zone becomes current), shakes the lamp (its first shake) and shows the picture; it
// logs the picture's Finished and the bell's solves with their frames, saves at saveFrame (at
// `checkpoint`) and at each of reportFrames logs ("frame N: ...") the rack's and the slide's local
// positions, the gear's local angles, the current zone, each zone's lights, the picture's state, the
// title's progress and clip width, the lamp's place (and whether it shakes), the marker's place,
// the vector the sphere's driver last fed its first material, the cushion's deepest dent and each
// of `others`' place and angles ("NAME at (x, y, z) turned (x, y, z)"). At the doorway it also
// shows badPicture and shakes badLamp, when set.
// All through the graph runtime's information log, prefixed "scene scripts check: ".
#include "Game/Graphs/Check/MachinePartsCheck.h"
#include "Game/Scripts/Nodes/SaveProgressNodes.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemPointSlider.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTouch.h"
#include "Game/Scripts/Scene/DrivenTransforms.h"
#include "Game/Scripts/Scene/EnvironmentZone.h"
#include "Game/Scripts/Scene/FullScreenImage.h"
#include "Game/Scripts/Scene/ShaderUtilities.h"
#include "Game/Scripts/Scene/SmallSceneScripts.h"
#include "Game/UI/Widgets/RealtimeReveal.h"

namespace Game
{
#define GAME_SCENE_SCRIPTS_CHECK_FIELDS(F)                                                                             \
    F(public, qv::Ref<PuzzleItemPointSlider>, rack, )                                                                  \
    F(public, qv::Ref<TranslationDrivenRotation>, gear, )                                                              \
    F(public, qv::Ref<TranslationDrivenTranslation>, slide, )                                                          \
    F(public, qv::Ref<PuzzleItemTouch>, doorway, )                                                                     \
    F(public, qv::Ref<PuzzleItemTouch>, bell, )                                                                        \
    F(public, qv::Ref<EnvironmentZone>, firstZone, )                                                                   \
    F(public, qv::Ref<TarvoEngine::GameObject>, secondZone, )                                                          \
    F(public, qv::Ref<FullScreenImage>, picture, )                                                                     \
    F(public, qv::Ref<ClipRevealTitle>, title, )                                                                       \
    F(public, qv::Ref<RealtimeFollower>, marker, )                                                                     \
    F(public, qv::Ref<ShakeTrigger>, lamp, )                                                                           \
    F(public, qv::Ref<ShaderTransformDriver>, sphereFeed, )                                                            \
    F(public, qv::Ref<TouchDentMesh>, cushion, )                                                                       \
    F(public, qv::Ref<FullScreenImage>, badPicture, )                                                                  \
    F(public, qv::Ref<ShakeTrigger>, badLamp, )                                                                        \
    F(public, qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>>, others, )                                           \
    F(public, float, fadeSeconds, 0.25f)                                                                               \
    F(public, qv::Ref<System::String>, checkpoint, )                                                                   \
    F(public, int32_t, saveFrame, -1)                                                                                  \
    F(public, qv::Ref<qv::Array<int32_t>>, reportFrames, qv::Array<int32_t>::New(0))                                   \
    F(private_nonserialized, qv::Ref<SaveProgressAndCheckpointNode>, m_Save, )
class SceneScriptsCheck final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SceneScriptsCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(SceneScriptsCheck, GAME_SCENE_SCRIPTS_CHECK_FIELDS)
  public:
    void Start();
    void Update();

  private:
    void OnDoorway(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnBell(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void OnFinished(qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args);
    void Report(int32_t frame);
};
#undef GAME_SCENE_SCRIPTS_CHECK_FIELDS
} // namespace Game
