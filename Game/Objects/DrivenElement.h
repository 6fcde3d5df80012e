#pragma once
// The base of the parts a gear train moves (slides, cogs): the driving flag (the wheel skips a part
// whose flag is off: neither moved nor asked), the limit test that says how much of a move in teeth
// the part can take, and the move itself. Its record keeps the component's enabled flag and the
// driving flag; the parts append their own fields.
#include "Game/Scripts/Saving/SaveableBehaviour.h"

namespace Game
{
#define GAME_DRIVEN_ELEMENT_STATE_FIELDS(F)                                                                            \
    F(public, bool, enabled, )                                                                                         \
    F(public, bool, driving, )
class DrivenElementState : public SavedState
{
    QV_CLASS(DrivenElementState, SavedState)
    QV_FIELDS(DrivenElementState, GAME_DRIVEN_ELEMENT_STATE_FIELDS)
};
#undef GAME_DRIVEN_ELEMENT_STATE_FIELDS

using GameObjectList = System::Collections::Generic::List<qv::Ref<TarvoEngine::GameObject>>;

// The list and the second flag are scene data the parts carry; nothing reads them yet.
#define GAME_DRIVEN_ELEMENT_FIELDS(F)                                                                                  \
    F(public, bool, driving, true)                                                                                     \
    F(public, qv::Ref<GameObjectList>, linkedObjects, qv::New<GameObjectList>())                                       \
    F(public, bool, linked, true)
class DrivenElement : public SaveableBehaviour
{
    QV_CLASS(DrivenElement, SaveableBehaviour)
    QV_FIELDS(DrivenElement, GAME_DRIVEN_ELEMENT_FIELDS)
  public:
    using State = DrivenElementState;

    // The part of the move (teeth, signed) the element can take; the base takes all of it.
    virtual float Limit(float teeth);
    virtual void Move(float teeth);

    bool get_Driving() const { return driving; }
    void set_Driving(bool value) { driving = value; }

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

  protected:
    // "<class>: <text> on <object>", asserted (with the object as context) and warned about.
    void Report(const char* text);
};
#undef GAME_DRIVEN_ELEMENT_FIELDS

using DrivenElementList = System::Collections::Generic::List<qv::Ref<DrivenElement>>;

// Whether the element is there and takes part in driving.
inline bool IsDriving(const qv::Ref<DrivenElement>& element)
{
    return qv::IsLive(element.get()) && element->driving;
}
} // namespace Game
