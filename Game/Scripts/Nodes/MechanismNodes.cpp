/*
 * Carries out small scene operations for graphs: reading a holder's setting, controlling a sound,
 * copying a pose and switching zoom gestures. Only the flag node keeps a result between calls; the
 * others act on their arguments or on the camera controller and are done when the call returns.
 * Missing objects end the step without an exception, and the sound and pose nodes can report them
 * through GameDebug.
 */
#include "Game/Scripts/Nodes/MechanismNodes.h"

#include "Game/Camera/CameraController.h"
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemFlagNode, "", "PuzzleItemFlagNode")
{
    t.Method<&PuzzleItemFlagNode::In>("In");
    t.Method<&PuzzleItemFlagNode::get_IsSet>("get_IsSet");
    t.Method<&PuzzleItemFlagNode::get_IsClear>("get_IsClear");
}
QV_DEFINE_TYPE(Game::AudioSourceControlNode, "", "AudioSourceControlNode")
{
    t.Method<&AudioSourceControlNode::Play>("Play");
    t.Method<&AudioSourceControlNode::Stop>("Stop");
    t.Method<&AudioSourceControlNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::CopyTransformNode, "", "CopyTransformNode")
{
    t.Method<&CopyTransformNode::In>("In");
    t.Method<&CopyTransformNode::get_Out>("get_Out");
}
QV_DEFINE_TYPE(Game::SetZoomGesturesNode, "", "SetZoomGesturesNode")
{
    t.Method<&SetZoomGesturesNode::In>("In");
    t.Method<&SetZoomGesturesNode::get_Out>("get_Out");
}

namespace Game
{
void PuzzleItemFlagNode::In(qv::Ref<TarvoEngine::GameObject> Object)
{
    if (!qv::IsLive(Object.get()))
        return;
    qv::Ref<ItemHolder> holder = Object->GetComponent<ItemHolder>();
    // The flag is written only when a holder is found, so a failed read leaves the outputs of the
    // last good one, or the initial value if there was none.
    if (qv::IsLive(holder.get()))
        flag = holder->get_DriveWhenHeld();
}

namespace
{
// A sound step without its source: scene data at fault, reported under the step's name.
bool SourcePresent(const qv::Ref<TarvoEngine::AudioSource>& source, const qv::Ref<System::String>& node)
{
    if (qv::IsLive(source.get()))
        return true;
    // A null name means the graph did not ask for a report, so the step is skipped silently.
    if (!node.IsNull())
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(QV_STR(u"Audio source control: no audio source in "), node), nullptr);
    return false;
}
} // namespace

void AudioSourceControlNode::Play(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<System::String> node)
{
    if (SourcePresent(source, node))
        source->Play();
}

void AudioSourceControlNode::Stop(qv::Ref<TarvoEngine::AudioSource> source, qv::Ref<System::String> node)
{
    if (SourcePresent(source, node))
        source->Stop();
}

void CopyTransformNode::In(qv::Ref<TarvoEngine::GameObject> Source, qv::Ref<TarvoEngine::GameObject> Target, bool Local)
{
    const bool present = qv::IsLive(Source.get()) && qv::IsLive(Target.get());
    GameDebug::Assert(present, QV_STR(u"Copy Transform: a missing source or target"));
    if (!present)
    {
        // Picks whichever object is live so the warning can point at something in the scene, the
        // source first. With a dead source and a live target called Door the text ends in ",
        // beside Door"; with both dead it has no suffix and no context object.
        qv::Ref<TarvoEngine::GameObject> named = qv::IsLive(Source.get()) ? Source : Target;
        GameDebug::Warn(System::String::Concat(QV_STR(u"Copy Transform: a missing source or target, nothing copied"),
                                               qv::IsLive(named.get())
                                                   ? System::String::Concat(QV_STR(u", beside "), named->get_name())
                                                   : System::String::Empty()),
                        qv::IsLive(named.get()) ? named : nullptr);
        return;
    }
    qv::Ref<TarvoEngine::Transform> from = Source->get_transform();
    qv::Ref<TarvoEngine::Transform> to = Target->get_transform();
    // For unrotated, unscaled parents, a source at local (1,0,0) under a parent at (10,0,0) gives
    // the target local (1,0,0) under its own parent when Local is set, and world (11,0,0)
    // otherwise. Scale is left alone in both cases.
    if (Local)
    {
        to->set_localPosition(from->get_localPosition());
        to->set_localRotation(from->get_localRotation());
    }
    else
    {
        to->set_position(from->get_position());
        to->set_rotation(from->get_rotation());
    }
}

void SetZoomGesturesNode::In(bool Enabled)
{
    // The setting is static on the controller, so it is not tied to one camera object and stays
    // until something sets it again.
    CameraController::set_ZoomGesturesEnabled(Enabled);
}
} // namespace Game
