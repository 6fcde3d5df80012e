#pragma once
// The table of localised texts: every text the game shows is looked up here by key, in the
// language a text asset (object name = language identifier) filled it with. One live instance,
// kept across scene loads and made on demand.
#include "Game/UI/TextLineReader.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/GameObject.h"

namespace Game
{
class TextManager;
using TextAssetArray = qv::Array<qv::Ref<TarvoEngine::TextAsset>>;
} // namespace Game
#include "Game/UI/TextManager.api.h"

namespace Game
{
#define GAME_TEXT_MANAGER_FIELDS(F)                                                                                    \
    F(public, qv::Ref<System::String>, startingLanguage, GraphRuntimeLiterals::DefaultLanguage())                      \
    F(public, qv::Ref<TextAssetArray>, languages, )                                                                    \
    F(private_nonserialized, qv::Ref<TextTable>, table, qv::New<TextTable>())                                          \
    F(private_nonserialized, qv::Ref<System::String>, currentLanguage, )
class TextManager final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TextManager, TarvoEngine::GameBehaviour)
    QV_FIELDS(TextManager, GAME_TEXT_MANAGER_FIELDS)
    QV_API_Game_TextManager public :
        // The registered instance, else the first loaded one, else a new one on its own object kept
        // across scene loads. Never null.
        static qv::Ref<TextManager>
        get_Instance();
    // The instance's text for the key; the key itself when no instance can be had.
    static qv::Ref<System::String> Localize(qv::Ref<System::String> key);

    qv::Ref<System::String> get_CurrentLanguage() const { return currentLanguage; }
    // Loads the language's asset (from the languages, else the resources); the same value again
    // does nothing; an empty or unknown language clears the table.
    void set_CurrentLanguage(qv::Ref<System::String> value);
    // Fills the table from the asset and tells every object (the relocalise message).
    void Load(qv::Ref<TarvoEngine::TextAsset> asset);
    // The test language: each key's longest text over all languages (the earlier on a tie).
    void LoadLongest();
    // key + suffix, else key, else the key itself. ArgumentNullException for a null key.
    qv::Ref<System::String> GetText(qv::Ref<System::String> key);
    qv::Ref<TextTable> get_Table() const { return table; }

    void Awake();
    void OnEnable();
    void OnDestroy();

  private:
    void Broadcast();
};
#undef GAME_TEXT_MANAGER_FIELDS
} // namespace Game
