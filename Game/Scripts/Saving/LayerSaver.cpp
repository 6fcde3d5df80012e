/*
 * Stores an object's layer name or its light's on state in a record and puts it back on load. A
 * layer change from Start, from a call by name or from a record goes through SetLayer, which
 * checks the name before it touches the object and remembers it for the next save. Start applies
 * the authored name, so a record has to be loaded after it or the authored layer would come back.
 */
#include "Game/Scripts/Saving/LayerSaver.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Game/UI/SceneUtil.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LayerSaverState, "", "LayerSaverState") {}
QV_DEFINE_TYPE(Game::LayerSaver, "", "LayerSaver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Savers/Layer Saver");
    t.Method<&LayerSaver::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LayerSaver::SetLayer>("SetLayer");
}
QV_DEFINE_TYPE(Game::LightSaverState, "", "LightSaverState") {}
QV_DEFINE_TYPE(Game::LightSaver, "", "LightSaver")
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Common/Savers/LightSaver");
}

namespace Game
{
void LayerSaver::Start()
{
    SetLayer(layerName);
}

void LayerSaver::SetLayer(qv::Ref<System::String> name)
{
    // An empty name becomes -1, and so shares the refusal below with names the engine does not
    // know. The engine's layers are numbered 0 to 31.
    const int32_t layer = System::String::IsNullOrEmpty(name) ? -1 : TarvoEngine::LayerMask::NameToLayer(name);
    if (layer < 0 || layer > 31)
    {
        std::string text = std::string(Names::kLayerSaverUnknownLayer) + "'" +
                           (name.IsNull() ? std::string() : name->ToUtf8()) + "' on ";
        GameDebug::AssertAndWarn(text.c_str(), get_gameObject());
        return;
    }
    // The name is remembered only after the check, so a refused one leaves both the object and the
    // next saved record at the last layer applied.
    currentLayerName = name;
    if (includeChildren)
        SceneUtil::SetLayerRecursively(get_gameObject(), layer);
    else
        get_gameObject()->set_layer(layer);
}

qv::Ref<SavedState> LayerSaver::CreateState()
{
    return qv::New<State>();
}

void LayerSaver::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        s->layerName = currentLayerName;
}

void LayerSaver::LoadState(qv::Ref<SavedState> record, int32_t)
{
    if (qv::Ref<State> s = qv::As<State>(record); !s.IsNull())
        SetLayer(s->layerName);
}

qv::Ref<SavedState> LightSaver::CreateState()
{
    return qv::New<State>();
}

void LightSaver::SaveState(qv::Ref<SavedState> record)
{
    qv::Ref<State> s = qv::As<State>(record);
    // The light is looked up at each save and load, so one that was added or destroyed in between
    // is taken as it is now.
    qv::Ref<TarvoEngine::Light> light = get_gameObject()->GetComponent<TarvoEngine::Light>();
    if (!s.IsNull() && qv::IsLive(light.get()))
        s->lightEnabled = light->get_enabled();
}

void LightSaver::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    qv::Ref<TarvoEngine::Light> light = get_gameObject()->GetComponent<TarvoEngine::Light>();
    if (!s.IsNull() && qv::IsLive(light.get()))
        light->set_enabled(s->lightEnabled);
}
} // namespace Game
