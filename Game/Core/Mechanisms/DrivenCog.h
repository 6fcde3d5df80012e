#pragma once
// A cog in a gear train: a driven element that drives elements of its own, so trains of any length
// can be built. A move of n teeth turns it by n teeth about its axis (through a pivot just off its
// origin) and moves its own elements by -n; its tooth position stays within [0, teeth] (exactly
// `teeth` stays). It raises PassedHome on every move that leaves it near tooth 0 and FullTurn after
// `fullTurnCount` teeth in one direction, snaps into mesh with a partner (one-shot) and saves its
// pose. Bad scene data is reported once: teeth of 0 or less (no move is taken), and a train that
// leads back to a cog already in the current limit or move (a gear loop), which is cut there; a
// loop is found at Start already, once for all the cogs in it.
#include "Game/Objects/DrivenElement.h"
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Managed/TarvoEngine/Transform.h"

namespace Game
{
#define GAME_DRIVEN_COG_STATE_FIELDS(F)                                                                                \
    F(public, TarvoEngine::Quaternion, localRotation, (TarvoEngine::Quaternion::get_identity()))                       \
    F(public, float, position, )                                                                                       \
    F(public, float, accumulatedTurn, )
class DrivenCogState final : public DrivenElementState
{
    QV_CLASS(DrivenCogState, DrivenElementState)
    QV_FIELDS(DrivenCogState, GAME_DRIVEN_COG_STATE_FIELDS)
};
#undef GAME_DRIVEN_COG_STATE_FIELDS

struct DrivenCogPassedHomeHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
{
    QV_DELEGATE(DrivenCogPassedHomeHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
};
struct DrivenCogFullTurnHandler final : qv::DelegateOf<void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>)>
{
    QV_DELEGATE(DrivenCogFullTurnHandler, void(qv::Ref<System::Object>, qv::Ref<System::EventArgs>))
};

class DrivenCog;
#define GAME_DRIVEN_COG_FIELDS(F)                                                                                      \
    F(public, qv::Ref<DrivenElementList>, drivenElements, qv::New<DrivenElementList>())                                \
    F(public, int32_t, teeth, 12)                                                                                      \
    F(public, TarvoEngine::Vector3, localAxis, (TarvoEngine::Vector3{0.0f, 0.0f, 1.0f}))                               \
    F(public, float, pivotScale, 1.0f)                                                                                 \
    F(public, float, startTooth, )                                                                                     \
    F(public, float, homeTolerance, 0.5f)                                                                              \
    F(public, float, fullTurnCount, 12.0f)                                                                             \
    F(private_nonserialized, qv::Ref<DrivenCogPassedHomeHandler>, PassedHome, )                                        \
    F(private_nonserialized, qv::Ref<DrivenCogFullTurnHandler>, FullTurn, )                                            \
    F(private_nonserialized, float, position, )                                                                        \
    F(public, qv::Ref<DrivenCog>, partner, )                                                                           \
    F(public, float, snapSpeed, 80.0f)                                                                                 \
    F(private_nonserialized, TarvoEngine::Quaternion, initialLocalRotation, (TarvoEngine::Quaternion::get_identity())) \
    F(private_nonserialized, float, accumulatedTurn, )                                                                 \
    F(private_nonserialized, bool, m_BadTeeth, )                                                                       \
    F(private_nonserialized, bool, m_InChain, )                                                                        \
    F(private_nonserialized, bool, m_LoopReported, )                                                                   \
    F(private_nonserialized, int32_t, m_WalkStamp, )
class DrivenCog final : public DrivenElement
{
    QV_CLASS(DrivenCog, DrivenElement)
    QV_FIELDS(DrivenCog, GAME_DRIVEN_COG_FIELDS)
  public:
    using State = DrivenCogState;
    using PassedHomeHandler = DrivenCogPassedHomeHandler;
    using FullTurnHandler = DrivenCogFullTurnHandler;
    // The pivot's offset from the origin, in local units before the pivot scale.
    static constexpr float kPivotOffset = 0.0014f;

    void Start();
    void Update();
    // The cog itself never limits; its own driving elements do.
    float Limit(float teeth) override;
    void Move(float teeth) override;

    void set_Partner(qv::Ref<DrivenCog> value) { partner = value; }
    qv::Ref<DrivenCog> get_Partner() const { return partner; }
    float get_Position() const { return position; }
    float get_AccumulatedTurn() const { return accumulatedTurn; }
    TarvoEngine::Vector3 GetWorldAxis();

    QV_EVENT_ACCESSORS(PassedHome, PassedHomeHandler)
    QV_EVENT_ACCESSORS(FullTurn, FullTurnHandler)

    qv::Ref<SavedState> CreateState() override;
    // A rotation with a non-finite part (or no length) is reported and the initial one used; a
    // non-finite position is reported and becomes 0; a non-finite accumulated turn keeps the current.
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    // Into [0, teeth] by whole turns, in one step whatever the size (exactly `teeth` stays).
    static float WrapTooth(float position, int32_t teeth);

  private:
    void Turn(float degrees);
    // Entering a limit or move: false (reported once) when the cog is already in it.
    bool EnterChain();
    // Whether the cogs driven from here lead back to `origin`; the cogs of that loop are marked as
    // reported. Each cog is walked once per search (`stamp`).
    bool LeadsBackTo(const DrivenCog* origin, int32_t stamp);
};
#undef GAME_DRIVEN_COG_FIELDS
} // namespace Game
