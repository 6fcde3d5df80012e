/*
 * Draws one inventory model on its own into a texture by moving objects between a shown and a
 * hidden layer. Initialise, reached from this class's Awake or from the manager's, registers the
 * renderer, boosts its lights and creates the icon texture. RenderInto then goes through the
 * manager's list to hide whatever is shown, draws with the icon camera and puts the earlier layers
 * back. The layer of each renderer's own object is therefore shared state: IsShown reads it, and
 * the manager changes it through ShowLayer and HideLayer.
 */
#include "Game/Objects/InventoryItemRenderer.h"

#include "Game/Objects/GameDebug.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::InventoryItemRenderer, "", "InventoryItemRenderer")
{
    t.Method<&InventoryItemRenderer::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&InventoryItemRenderer::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&InventoryItemRenderer::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
    t.Method<&InventoryItemRenderer::RenderIcon>("RenderIcon");
    t.Method<&InventoryItemRenderer::RenderInto>("RenderInto");
    t.Method<&InventoryItemRenderer::get_Texture>("get_Texture");
    t.Method<&InventoryItemRenderer::get_ExamineTarget>("get_ExamineTarget");
}

namespace Game
{
namespace
{
// Asserted (and warned about, for the player's log) with the renderer's object named.
void RendererCheck(bool ok, const char16_t* what, qv::Ref<TarvoEngine::GameObject> object)
{
    if (ok)
        return;
    qv::Ref<System::String> text = System::String::Concat(System::String::FromUtf16(what), object->get_name());
    GameDebug::AssertAndWarnWithContext(text, object);
}
} // namespace

qv::Ref<System::String> InventoryItemRenderer::get_ShownLayerName()
{
    return GraphRuntimeLiterals::InventoryShownLayer();
}

qv::Ref<System::String> InventoryItemRenderer::get_HiddenLayerName()
{
    return GraphRuntimeLiterals::InventoryHiddenLayer();
}

void InventoryItemRenderer::Awake()
{
    // Scene objects wake in no fixed order: one that wakes before the manager is initialised by the
    // manager's Awake.
    if (qv::IsLive(InventoryManager::get_Instance().get()))
        Initialise();
}

void InventoryItemRenderer::Start()
{
    CheckSetup();
}

void InventoryItemRenderer::OnDestroy()
{
    // The manager may be destroyed before its renderers; then there is no list left to leave.
    if (qv::Ref<InventoryManager> manager = InventoryManager::get_Instance(); qv::IsLive(manager.get()))
        manager->UnregisterRenderer(this);
}

void InventoryItemRenderer::Initialise()
{
    // The light boost compounds: it must happen once per renderer.
    if (m_Initialised)
        return;
    // The flag is set before the manager is looked up, so a call made without one would use up the
    // single run and leave the renderer unregistered. Awake and the manager's Awake both call this
    // only once an instance exists.
    m_Initialised = true;
    qv::Ref<InventoryManager> manager = InventoryManager::get_Instance();
    GameDebug::Assert(qv::IsLive(manager.get()), QV_STR(u"InventoryItemRenderer: there is no inventory manager"));
    if (qv::IsLive(manager.get()))
        manager->RegisterRenderer(this);
    RendererCheck(qv::IsLive(IconCamera.get()), u"InventoryItemRenderer: no icon camera on ", get_gameObject());
    if (qv::IsLive(IconCamera.get()))
        IconCamera->set_enabled(false);
    // Inactive lights are included, so one switched on later is already boosted. An intensity of 2
    // becomes 3.5; a second pass would make it 6.125.
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Light>>> lights =
        get_gameObject()->GetComponentsInChildren<TarvoEngine::Light>(true);
    for (int32_t i = 0; lights && i < lights->get_Length(); ++i)
        (*lights)[i]->set_intensity((*lights)[i]->get_intensity() * kLightBoost);
    CreateTexture();
}

void InventoryItemRenderer::CreateTexture()
{
    // Later renders draw into this same object, so a reference handed out by get_Texture stays
    // good when the icon is redrawn.
    Texture = TarvoEngine::RenderTexture::Create(kIconSize, kIconSize, kDepthBuffer);
}

void InventoryItemRenderer::CheckSetup()
{
    // get_ExamineTarget gives null until this has run. The search includes inactive children, so
    // the controller may sit on an object that is switched off.
    ExamineTarget = get_gameObject()->GetComponentInChildren<CameraController>(true);
    qv::Ref<TarvoEngine::GameObject> object = get_gameObject();
    RendererCheck(qv::IsLive(IconCamera.get()), u"InventoryItemRenderer: no icon camera on ", object);
    RendererCheck(qv::IsLive(ExamineTarget.get()), u"InventoryItemRenderer: no examine camera controller on ", object);
    RendererCheck(object->get_layer() == kAuthoredLayer, u"InventoryItemRenderer: not on the inventory layer: ",
                  object);
}

void InventoryItemRenderer::ShowLayer()
{
    SetLayer(get_ShownLayerName());
}

void InventoryItemRenderer::HideLayer()
{
    SetLayer(get_HiddenLayerName());
}

bool InventoryItemRenderer::IsShown()
{
    return get_gameObject()->get_layer() == TarvoEngine::LayerMask::NameToLayer(get_ShownLayerName());
}

void InventoryItemRenderer::SetLayer(qv::Ref<System::String> layerName)
{
    const int32_t layer = TarvoEngine::LayerMask::NameToLayer(layerName);
    // A culling mask has 32 bits, one per layer, so only 0 to 31 can be shifted into it. The check
    // comes before anything is moved, which keeps models and lights on the same layer.
    if (layer < 0 || layer > 31)
    {
        qv::Ref<System::String> text = System::String::Concat(QV_STR(u"InventoryItemRenderer: no layer named "),
                                                              layerName.IsNull() ? System::String::Empty() : layerName);
        GameDebug::Assert(false, text);
        GameDebug::Warn(text, get_gameObject());
        return;
    }
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> parts =
        get_gameObject()->GetComponentsInChildren<TarvoEngine::Transform>(false);
    for (int32_t i = 0; parts && i < parts->get_Length(); ++i)
        (*parts)[i]->get_gameObject()->set_layer(layer);
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Light>>> lights =
        get_gameObject()->GetComponentsInChildren<TarvoEngine::Light>(false);
    // The mask holds a single layer: layer 9 gives 1 << 9 = 512. The shift is unsigned so that
    // layer 31 can use the top bit.
    for (int32_t i = 0; lights && i < lights->get_Length(); ++i)
        (*lights)[i]->set_cullingMask(int32_t(1u << uint32_t(layer)));
}

void InventoryItemRenderer::RenderIcon()
{
    RendererCheck(qv::IsLive(Texture.get()), u"InventoryItemRenderer: no icon texture on ", get_gameObject());
    if (qv::IsLive(Texture.get()))
        RenderInto(Texture);
}

void InventoryItemRenderer::RenderInto(qv::Ref<TarvoEngine::RenderTexture> texture)
{
    // A missing camera is reported but does not end the method: the layers are still switched and
    // put back, and only the drawing is skipped.
    RendererCheck(qv::IsLive(IconCamera.get()), u"InventoryItemRenderer: no icon camera on ", get_gameObject());
    qv::Ref<InventoryItemRendererList> shown = qv::New<InventoryItemRendererList>();
    if (qv::Ref<InventoryManager> manager = InventoryManager::get_Instance(); qv::IsLive(manager.get()))
    {
        qv::Ref<InventoryItemRendererList> all = manager->get_Renderers();
        for (int32_t i = 0; i < all->get_Count(); ++i)
        {
            qv::Ref<InventoryItemRenderer> r = all->get_Item(i);
            if (qv::IsLive(r.get()) && r->IsShown())
            {
                // This renderer is in the manager's list too, so if it was shown it is recorded
                // here like the others.
                shown->Add(r);
                r->HideLayer();
            }
        }
    }
    ShowLayer();
    // These objects are active just for the drawing; whatever their state before, they end up
    // inactive.
    for (int32_t i = 0; i < RenderOnlyObjects->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::GameObject> o = RenderOnlyObjects->get_Item(i); qv::IsLive(o.get()))
            o->SetActive(true);
    if (qv::IsLive(IconCamera.get()))
    {
        IconCamera->set_enabled(true);
        IconCamera->set_targetTexture(texture);
        IconCamera->Render();
        IconCamera->set_enabled(false);
    }
    for (int32_t i = 0; i < RenderOnlyObjects->get_Count(); ++i)
        if (qv::Ref<TarvoEngine::GameObject> o = RenderOnlyObjects->get_Item(i); qv::IsLive(o.get()))
            o->SetActive(false);
    // The order matters: this model is hidden first and the recorded ones are shown after, so if
    // it was shown before the call it ends up shown again. The other way round it would stay
    // hidden.
    HideLayer();
    for (int32_t i = 0; i < shown->get_Count(); ++i)
        shown->get_Item(i)->ShowLayer();
}
} // namespace Game
