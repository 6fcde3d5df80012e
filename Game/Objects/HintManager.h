#pragma once
// The hint manager, in least form so far: the one instance (set by its Awake), the registered
// providers, the list of offered entries and the player's hints option. A provider is a component
// that answers GetHintInfo.
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
using HintTextList = System::Collections::Generic::List<qv::Ref<System::String>>;

#define GAME_HINT_INFO_FIELDS(F)                                                                                       \
    F(public, bool, Filled, )                                                                                          \
    F(public, qv::Ref<HintTextList>, Hints, )                                                                          \
    F(public, int32_t, DelayLevel, )                                                                                   \
    F(public, int32_t, Priority, )
// The question a provider fills: all zero until a provider with hints answers.
class HintInfo final : public System::Object
{
    QV_CLASS(HintInfo, System::Object)
    QV_FIELDS(HintInfo, GAME_HINT_INFO_FIELDS)
};
#undef GAME_HINT_INFO_FIELDS

class HintProvider
{
    QV_INTERFACE(HintProvider)
  public:
    virtual void GetHintInfo(qv::Ref<HintInfo> info) = 0;

  protected:
    ~HintProvider() = default;
};

#define GAME_HINT_ENTRY_FIELDS(F)                                                                                      \
    F(public, qv::Ref<TarvoEngine::Component>, Provider, )                                                             \
    F(public, qv::Ref<HintTextList>, Hints, )                                                                          \
    F(public, int32_t, DelayLevel, )                                                                                   \
    F(public, int32_t, Priority, )
class HintEntry final : public System::Object
{
    QV_CLASS(HintEntry, System::Object)
    QV_FIELDS(HintEntry, GAME_HINT_ENTRY_FIELDS)
};
#undef GAME_HINT_ENTRY_FIELDS

#define GAME_HINT_MANAGER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>>, Registered,                \
      qv::New<System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>>())                                  \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<HintEntry>>>, Available,                              \
      qv::New<System::Collections::Generic::List<qv::Ref<HintEntry>>>())                                               \
    F(private_nonserialized, bool, m_HintButtonEnabled, true)
#define GAME_HINT_MANAGER_STATICS(F) F(private, qv::Ref<HintManager>, s_Instance, )
class HintManager final : public SaveableBehaviour
{
    QV_CLASS(HintManager, SaveableBehaviour)
    QV_FIELDS(HintManager, GAME_HINT_MANAGER_FIELDS)
    QV_STATICS(HintManager, GAME_HINT_MANAGER_STATICS)
  public:
    static qv::Ref<HintManager> get_Instance() { return S().s_Instance; }
    void Awake();
    void OnDestroy();
    // Asserts a provider registered twice (and appends it all the same).
    void Register(qv::Ref<TarvoEngine::Component> provider);
    // Asks the provider; an unfilled answer is asserted and adds nothing. Offering twice gives two
    // entries. A component that is no provider raises InvalidCastException.
    void AddAvailable(qv::Ref<TarvoEngine::Component> provider);
    // Drops the provider's first entry, if any.
    void RemoveAvailable(qv::Ref<TarvoEngine::Component> provider);
    // Asks the provider of the first matching entry again and copies its answer into the entry.
    void RefreshProvider(qv::Ref<TarvoEngine::Component> provider);
    // The player's hints option. Least form: kept for the HUD's hint button, which is not built yet.
    void SetHintButtonEnabled(bool on) { m_HintButtonEnabled = on; }
    bool get_HintButtonEnabled() const { return m_HintButtonEnabled; }

  private:
    static qv::Ref<HintInfo> Ask(qv::Ref<TarvoEngine::Component> provider);

  public:
    // Least form until its owner completes it: the offered entries go (no hint is current).
    void ClearAvailable() { Available->Clear(); }
};
#undef GAME_HINT_MANAGER_FIELDS
#undef GAME_HINT_MANAGER_STATICS
} // namespace Game
