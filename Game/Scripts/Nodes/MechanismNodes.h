#pragma once
// The small mechanism nodes the graphs call: read an item holder's drive-when-held setting, play or
// stop an audio source, copy one object's pose onto another (local or world values), and switch the
// camera controller's pinch zoom and double-tap focus. Each continues the graph at once.
#include "Game/VisualScripting/Runtime/LogicNode.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
#define GAME_PUZZLE_ITEM_FLAG_NODE_FIELDS(F) F(private_nonserialized, bool, flag, )
class PuzzleItemFlagNode final : public LogicNode
{
    QV_CLASS(PuzzleItemFlagNode, LogicNode)
    QV_FIELDS(PuzzleItemFlagNode, GAME_PUZZLE_ITEM_FLAG_NODE_FIELDS)
  public:
    // The flag of the ItemHolder on the object; an object without one (or none) keeps both outputs.
    void In(qv::Ref<TarvoEngine::GameObject> Object);
    bool get_IsSet() const { return flag; }
    bool get_IsClear() const { return !flag; }
};
#undef GAME_PUZZLE_ITEM_FLAG_NODE_FIELDS

class AudioSourceControlNode final : public LogicNode
{
    QV_CLASS(AudioSourceControlNode, LogicNode)
  public:
    AudioSourceControlNode() = default;
    // A null or destroyed source is skipped; when the graph names the step (`node`), the skip is
    // also asserted once and warned about with that name, and the graph's chain goes on.
    static void Play(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<System::String> node = nullptr);
    static void Stop(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<System::String> node = nullptr);
    bool get_Out() const { return true; }
};

class CopyTransformNode final : public LogicNode
{
    QV_CLASS(CopyTransformNode, LogicNode)
  public:
    CopyTransformNode() = default;
    // Position, then rotation. A missing object is asserted and warned about; nothing is copied.
    void In(qv::Ref<TarvoEngine::GameObject> Source, qv::Ref<TarvoEngine::GameObject> Target, bool Local);
    bool get_Out() const { return true; }
};

class SetZoomGesturesNode final : public LogicNode
{
    QV_CLASS(SetZoomGesturesNode, LogicNode)
  public:
    SetZoomGesturesNode() = default;
    void In(bool Enabled);
    bool get_Out() const { return true; }
};
} // namespace Game
