#pragma once
// The hint manager: one per scene (set by its Awake). Providers (faces, puzzle items, hint sources:
// components that answer GetHintInfo) register at Start and offer or withdraw their hints; the
// manager chooses the entry of highest priority (the later of equals), reveals its hints one at a
// time after the entry's delay (scaled time) with the HUD's hint button, its flash and a sound, and
// shows the revealed hint when the button is pressed, starting half the delay for the next. Every
// offer and withdrawal restarts the choice. The offered list is saved by provider object names and
// restored after every other record of the level.
#include "Game/Core/DebugMenu.enums.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class DebugMenuPage;
class DebugMenuItem;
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

using HintEntryList = System::Collections::Generic::List<qv::Ref<HintEntry>>;

#define GAME_HINT_MANAGER_STATE_FIELDS(F)                                                                              \
    F(public, qv::Ref<HintTextList>, AvailableNames, )                                                                 \
    F(public, qv::Ref<System::String>, CurrentName, )                                                                  \
    F(public, int32_t, HintIndex, -1)
// The saved offer: the providers' object names in offering order, the chosen one's, the last
// revealed hint.
class HintManagerState final : public SavedState
{
    QV_CLASS(HintManagerState, SavedState)
    QV_FIELDS(HintManagerState, GAME_HINT_MANAGER_STATE_FIELDS)
};
#undef GAME_HINT_MANAGER_STATE_FIELDS

#define GAME_HINT_MANAGER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>>, Registered,                \
      qv::New<System::Collections::Generic::List<qv::Ref<TarvoEngine::Component>>>())                                  \
    F(public, qv::Ref<HintEntryList>, Available, qv::New<HintEntryList>())                                             \
    F(public, qv::Ref<HintEntry>, Current, )                                                                           \
    F(public, int32_t, HintIndex, -1)                                                                                  \
    F(public, float, Timer, )                                                                                          \
    F(public, qv::Ref<DebugMenuPage>, DebugPage, )                                                                     \
    F(public, qv::Ref<qv::Array<float>>, Delays, DefaultDelays())                                                      \
    F(public, qv::Ref<TarvoEngine::AudioClip>, HintSound, )                                                            \
    F(private_nonserialized, bool, m_HintButtonEnabled, true)
#define GAME_HINT_MANAGER_STATICS(F)                                                                                   \
    F(private, qv::Ref<HintManager>, s_Instance, )                                                                     \
    F(public, bool, ShowDebugOverlay, )
class HintManager final : public SaveableBehaviour
{
    QV_CLASS(HintManager, SaveableBehaviour)
    QV_FIELDS(HintManager, GAME_HINT_MANAGER_FIELDS)
    QV_STATICS(HintManager, GAME_HINT_MANAGER_STATICS)
  public:
    static qv::Ref<HintManager> get_Instance() { return S().s_Instance; }
    static bool get_ShowDebugOverlay() { return S().ShowDebugOverlay; }
    static void set_ShowDebugOverlay(bool on) { S().ShowDebugOverlay = on; }
    void Awake();
    // Adds the manager's developer-menu page when a menu exists.
    void Start();
    void OnDestroy();
    void Update();
    // The developer overlay: the current entry's hints, then the offered providers by priority.
    void OnGUI();

    // Asserts a provider registered twice (and appends it all the same).
    void Register(qv::Ref<TarvoEngine::Component> provider);
    void Unregister(qv::Ref<TarvoEngine::Component> provider);
    // Asks the provider; an unfilled answer is asserted and adds nothing. Offering twice gives two
    // entries. A component that is no provider raises InvalidCastException.
    void AddAvailable(qv::Ref<TarvoEngine::Component> provider);
    // Drops the provider's first entry, if any, and chooses again.
    void RemoveAvailable(qv::Ref<TarvoEngine::Component> provider);
    // Everything withdrawn; the HUD is left as it is.
    void ClearAvailable();
    // Asks the provider of the first matching entry again. An answer without hints withdraws the
    // entry; the current entry's reveal starts over.
    void RefreshProvider(qv::Ref<TarvoEngine::Component> provider);
    void SelectCurrent();
    // The HUD's hint button: the revealed hint with its counter; nothing before a reveal.
    void ShowHint();
    // The player's hints option: the button shows only with the option on and a hint revealed.
    void SetHintButtonEnabled(bool on);
    // The last option handed in (the options screen's).
    bool get_HintButtonEnabled() const { return m_HintButtonEnabled; }
    // By descending priority; equal priorities in reverse offering order.
    qv::Ref<HintEntryList> GetSortedAvailable();
    // The delay of a level; a level outside the table takes the nearest entry, with a warning.
    float DelayFor(int32_t level);

    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    // A restored index is kept within the restored entry's hints (-1 without one), with a warning.
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;

    static qv::Ref<qv::Array<float>> DefaultDelays();

  private:
    static qv::Ref<HintInfo> Ask(qv::Ref<TarvoEngine::Component> provider);
    static void HideHintButton();
    static bool HintsOptionOn();
    void RemoveEntryAt(int32_t index);
    static DebugMenuAction OnShortDelays(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnListHints(qv::Ref<DebugMenuItem> item);
    static DebugMenuAction OnToggleOverlay(qv::Ref<DebugMenuItem> item);
};
#undef GAME_HINT_MANAGER_FIELDS
#undef GAME_HINT_MANAGER_STATICS

#define GAME_HINT_SOURCE_STATE_FIELDS(F)                                                                               \
    F(public, bool, Active, )                                                                                          \
    F(public, bool, Enabled, )
class HintSourceState final : public SavedState
{
    QV_CLASS(HintSourceState, SavedState)
    QV_FIELDS(HintSourceState, GAME_HINT_SOURCE_STATE_FIELDS)
};
#undef GAME_HINT_SOURCE_STATE_FIELDS

#define GAME_HINT_SOURCE_FIELDS(F)                                                                                     \
    F(public, bool, Active, true)                                                                                      \
    F(public, qv::Ref<HintTextList>, Hints, qv::New<HintTextList>())                                                   \
    F(public, int32_t, HintDelayLevel, 1)
// A scene object that offers hints without being a face or a puzzle item. Its subclasses read
// Active; this class only saves it. It keeps no flag of its own for the offer.
class HintSource : public SaveableBehaviour, public HintProvider
{
    QV_CLASS(HintSource, SaveableBehaviour)
    QV_FIELDS(HintSource, GAME_HINT_SOURCE_FIELDS)
  public:
    void Start();
    void SetHintAvailable(bool available);
    void GetHintInfo(qv::Ref<HintInfo> info) override;
    bool get_Active() const { return Active; }
    void set_Active(bool value) { Active = value; }
    qv::Ref<SavedState> CreateState() override;
    void SaveState(qv::Ref<SavedState> state) override;
    void LoadState(qv::Ref<SavedState> state, int32_t version) override;
};
#undef GAME_HINT_SOURCE_FIELDS
} // namespace Game
