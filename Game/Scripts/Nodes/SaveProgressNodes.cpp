/*
 * Lets a graph ask for a progress save, record a checkpoint or flash the screen. Both save nodes
 * end in AskForSave, which goes through the GameProgress instance. The flash takes two steps: In
 * starts the fade to white with OnFadedIn as its callback, and OnFadedIn starts the fade back. The
 * two steps share only the duration field.
 */
#include "Game/Scripts/Nodes/SaveProgressNodes.h"

#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::SaveProgressNode, "", "SaveProgressNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Save Progress");
    t.Attr(&MetaDescription::s_Type, "Save the state of the current level");
    t.Method<&SaveProgressNode::In>("In");
}
QV_DEFINE_TYPE(Game::SaveProgressAndCheckpointNode, "", "SaveProgressAndCheckpointNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Save Progress and Checkpoint");
    t.Attr(&MetaDescription::s_Type, "Save the state of the current level and checkpoint to TestFlight");
    t.Method<&SaveProgressAndCheckpointNode::In>("In");
}
QV_DEFINE_TYPE(Game::ScreenFlashNode, "", "ScreenFlashNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Screen flash");
    t.Attr(&MetaDescription::s_Type, "Flash the screen");
    t.Method<&ScreenFlashNode::In>("In");
    t.Method<&ScreenFlashNode::OnFadedIn>("OnFadedIn", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
// Without a GameProgress instance the request is dropped silently, so the graph goes on as usual.
void AskForSave()
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    if (!progress.IsNull())
        progress->RequestSave();
}
} // namespace

void SaveProgressNode::In()
{
    AskForSave();
}

void SaveProgressAndCheckpointNode::In(qv::Ref<System::String> withCheckpoint)
{
    qv::Ref<GameProgress> progress = GameProgress::get_Instance();
    // A null or empty name skips only the checkpoint; the save below is still asked for.
    if (!progress.IsNull() && !withCheckpoint.IsNull() && withCheckpoint->Length() > 0)
        progress->AddCheckpoint(withCheckpoint);
    AskForSave();
}

void ScreenFlashNode::In(float flashDuration)
{
    // Kept in a field because the callback takes no arguments and needs the time later. A duration
    // of 0.4 gives 0.2 for each fade. Another In before the callback runs also changes the time of
    // the fade back still to come.
    duration = flashDuration;
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (fader.IsNull())
        return;
    fader->FadeTo(qv::MakeDelegate<ScreenFader::Callback, &ScreenFlashNode::OnFadedIn>(this), false,
                  TarvoEngine::Color{1, 1, 1, 1}, duration * 0.5f);
}

void ScreenFlashNode::OnFadedIn()
{
    // Looked up again rather than kept from In, since the fader may be gone by the time the
    // callback runs.
    qv::Ref<ScreenFader> fader = ScreenFader::get_Instance();
    if (!fader.IsNull())
        fader->FadeClear(nullptr, false, duration * 0.5f);
}
} // namespace Game
