/*
 * Looks up texts by key in a table that belongs to one registered instance. Localize finds the
 * instance and asks its GetText; Load swaps in the pairs of one asset, LoadLongest a merge of them
 * all, and both then broadcast so that shown texts can be fetched again. Awake and OnEnable fill
 * the static instance slot and OnDestroy empties it.
 */
#include "Game/UI/TextManager.h"

#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::TextManager, "", "TextManager")
{
    t.Method<&TextManager::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&TextManager::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&TextManager::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&TextManager::GetText>("GetText");
    t.Method<&TextManager::Localize>("Localize");
}

namespace Game
{
qv::Ref<TextManager> TextManager::get_Instance()
{
    // This getter does not write the slot itself; an instance found or created here is registered
    // by its own Awake or OnEnable.
    Statics& s = S();
    if (s.s_Instance)
        return s.s_Instance;
    qv::Ref<TextManager> found = TarvoEngine::Object::FindObjectOfType<TextManager>();
    if (found)
        return found;
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(GraphRuntimeLiterals::TextManagerObject());
    TarvoEngine::Object::DontDestroyOnLoad(go);
    return go->AddComponent<TextManager>();
}

qv::Ref<System::String> TextManager::Localize(qv::Ref<System::String> key)
{
    qv::Ref<TextManager> manager = get_Instance();
    return manager ? manager->GetText(key) : key;
}

void TextManager::set_CurrentLanguage(qv::Ref<System::String> value)
{
    if (qv::StringEquals(value, currentLanguage))
        return;
    // The request is recorded even when no asset matches it, while currentLanguage changes only
    // when a table is loaded.
    startingLanguage = value;
    if (!System::String::IsNullOrEmpty(value))
    {
        if (!languages.IsNull())
        {
            // Listed assets take precedence over the resources, and the first one with a matching
            // name wins.
            for (int32_t i = 0; i < languages->Length(); ++i)
            {
                qv::Ref<TarvoEngine::TextAsset> asset = (*languages)[i];
                if (asset && qv::StringEquals(asset->get_name(), value))
                {
                    Load(asset);
                    return;
                }
            }
        }
        qv::Ref<TarvoEngine::TextAsset> asset = TarvoEngine::Resources::Load<TarvoEngine::TextAsset>(value);
        if (asset)
        {
            Load(asset);
            return;
        }
    }
    // Empties the current table object in place, where Load puts a new one in its stead. GetText
    // then hands back the keys, and no broadcast is sent.
    table->Clear();
}

void TextManager::Load(qv::Ref<TarvoEngine::TextAsset> asset)
{
    // The asset must not be null, and its name becomes the current language. The broadcast comes
    // last because listeners that call GetText must already see the new table.
    currentLanguage = asset->get_name();
    table = qv::New<TextLineReader>(asset)->ReadKeyValues();
    Broadcast();
}

void TextManager::LoadLongest()
{
    if (languages.IsNull())
        return;
    // Merged aside, so the current table stays whole until the merge is done.
    qv::Ref<TextTable> merged = qv::New<TextTable>();
    for (int32_t i = 0; i < languages->Length(); ++i)
    {
        qv::Ref<TarvoEngine::TextAsset> asset = (*languages)[i];
        if (!asset)
            continue;
        qv::New<TextLineReader>(asset)->ReadKeyValues()->ForEach(
            [&](const qv::Ref<System::String>& key, const qv::Ref<System::String>& value)
            {
                qv::Ref<System::String> held;
                // Length counts UTF-16 units, and the strict comparison keeps the first of equals:
                // from "Save", "Sichern" and "Guardar" (4, 7, 7) the entry ends as "Sichern".
                if (!merged->TryGetValue(key, held) || held->Length() < value->Length())
                    merged->set_Item(key, value);
            });
    }
    table = merged;
    currentLanguage = GraphRuntimeLiterals::TestLanguage();
    Broadcast();
}

qv::Ref<System::String> TextManager::GetText(qv::Ref<System::String> key)
{
    if (key.IsNull())
        qv::ThrowArgumentNull("key");
    qv::Ref<System::String> value;
    if (table->get_Count() == 0)
        return key;
    // The suffixed entry is tried first, so it overrides a plain entry for the same key.
    if (table->TryGetValue(System::String::Concat(key, GraphRuntimeLiterals::TextKeySuffix()), value))
        return value;
    if (table->TryGetValue(key, value))
        return value;
    return key;
}

void TextManager::Broadcast()
{
    // Every object hears the relocalise message (labels, lists), with the manager as argument.
    SceneUtil::SendToAll(GraphRuntimeLiterals::LocalizeMessage(), this);
}

void TextManager::Awake()
{
    Statics& s = S();
    // An instance that finds another one registered destroys its whole game object and loads
    // nothing. If it is already registered itself, it returns with its state untouched.
    if (s.s_Instance)
    {
        if (s.s_Instance != qv::Ref<TextManager>(this))
            TarvoEngine::Object::Destroy(get_gameObject());
        return;
    }
    // Registered before any loading, because Load broadcasts and a listener that calls Localize
    // has to reach this instance.
    s.s_Instance = this;
    TarvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    set_CurrentLanguage(System::String::Empty());
    if (System::String::IsNullOrEmpty(currentLanguage) && !languages.IsNull() && languages->Length() > 0)
        Load((*languages)[0]);
}

void TextManager::OnEnable()
{
    Statics& s = S();
    // Takes only a vacant slot, for example after the previous holder was destroyed.
    if (!s.s_Instance)
        s.s_Instance = this;
}

void TextManager::OnDestroy()
{
    Statics& s = S();
    // Only the holder may empty the slot; otherwise a duplicate destroyed by Awake would
    // unregister the live manager.
    if (s.s_Instance.get() == this)
        s.s_Instance = nullptr;
}
} // namespace Game

#include "Game/UI/TextManager.api.inc"
