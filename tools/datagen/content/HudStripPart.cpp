/*
 * Builds a HUD and a message box in screen pixels, and the item models that go with them. Build
 * sets up an orthographic camera in which one unit is one pixel, puts the panel's parts on the one
 * layer that camera draws, and then wires them into the viewer, the prompt and the HUD.
 * BuildMessageBox makes a separate panel on the same layer, with a grey texture that the caller
 * supplies. Parts are created first, tested for null as a group, and only then given their
 * references, so a failure returns before a null pointer is used.
 */
#include "tools/datagen/content/HudStripPart.h"

#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace HudStripPart
{
// A false return leaves the objects made so far with the sink. `grey` may be null here: its
// widgets then simply have no texture set.
bool Build(const Sink& sink, const Scripts& scripts, const std::string& prefix, Texture2D* grey, const Layout& layout,
           Built& built)
{
    bool ok = true;
    // `ok` stays false after the first failure while later adds still run, so one test can cover a
    // group of them. Results must not be dereferenced before that test.
    auto add = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr made = sink.add(go, index);
        ok = ok && made != nullptr;
        return made;
    };
    auto named = [&](const char* part) { return prefix + "." + part; };
    const float width = float(layout.width), height = float(layout.height);
    const int hudLayer = layout.hudLayer;

    GameObject& uiCamera = CreateGameObject(named("UICamera").c_str(), {"Transform", "Camera"});
    Camera* ui = uiCamera.QueryComponent<Camera>();
    // Keeps the colours already drawn: with depth 1 this camera comes after those of lower depth,
    // and clearing colour as well would wipe out their picture.
    ui->SetClearFlags(kCameraClearDepthOnly);
    ui->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    ui->SetOrthographic(true);
    // Half the height, so a unit is a pixel: at 640 x 360 the view reaches 180 up and down from
    // the camera at (320, 180), which puts (0, 0) in the lower left corner.
    ui->SetOrthographicSize(height / 2.0f);
    // The mask has one bit for a layer: layer 8 gives 256. A part left on another layer would not
    // be drawn by this camera.
    ui->SetCullingMask(1u << hudLayer);
    ui->SetDepth(1.0f);
    sink.place(uiCamera, Vector3f(width / 2.0f, height / 2.0f, -10.0f));
    sink.addComponent(ui);
    add(uiCamera, scripts.eventCamera);
    GameObject& panelObject = CreateGameObject(named("Panel").c_str(), {"Transform"});
    panelObject.SetLayer(hudLayer);
    sink.place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    add(panelObject, scripts.panel);
    // A child of `parent` on the HUD layer, centred at (x, y), w x h pixels.
    auto child = [&](GameObject& parent, const char* part, float x, float y, float w, float h,
                     bool collider) -> GameObject&
    {
        const std::string name = named(part);
        GameObject& go = collider ? CreateGameObject(name.c_str(), {"Transform", "BoxCollider"})
                                  : CreateGameObject(name.c_str(), {"Transform"});
        go.SetLayer(hudLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        // The scale is the size in pixels. Parts that only group others, such as the strip and the
        // prompt, are given 1 x 1 so that they do not enlarge their children.
        go.QueryTransform()->SetLocalScale(Vector3f(w, h, 1.0f));
        // The position is in screen pixels for nested parts too: the prompt's children are given
        // `cx`, `cy` again, not an offset from the prompt.
        sink.place(go, Vector3f(x, y, 0.0f));
        // A collider makes it a control: a touch that begins on it is the HUD's.
        if (collider)
        {
            // Index 1 is the BoxCollider, the second name in the creation list; another component
            // put before it would shift it.
            sink.addComponent(&go.GetComponentAtIndex(1));
            // From the centre to the lower left corner: slot 0 at (60, 40), 64 wide and high,
            // gives (28, 8, 64, 64).
            built.controls.push_back(Rectf{x - w / 2.0f, y - h / 2.0f, w, h});
        }
        return go;
    };
    // A null texture leaves the widget's own unset, as for the slot icons. Higher depths are drawn
    // over lower ones.
    auto texture = [&](GameObject& go, Texture2D* t, int depth) -> Game::TextureWidget*
    {
        auto* w = static_cast<Game::TextureWidget*>(add(go, scripts.texture));
        if (w != nullptr)
        {
            if (t != nullptr)
                w->texture = qv::AsObject<TarvoEngine::Texture>(GetOrCreateScriptingWrapper(t));
            w->set_Depth(depth);
        }
        return w;
    };
    GameObject& stripObject = child(panelObject, "Strip", 0.0f, 0.0f, 1, 1, false);
    qv::Ref<Game::InventorySlotList> slots = qv::New<Game::InventorySlotList>();
    for (int i = 0; i < layout.slots; ++i)
    {
        const std::string part = "Slot" + std::to_string(i);
        GameObject& slotObject = child(stripObject, part.c_str(), 60.0f + kSlotPitch * float(i), 40.0f, 64, 64, true);
        Game::TextureWidget* icon = texture(slotObject, nullptr, 1);
        auto* flash = static_cast<Game::HUDFlash*>(add(slotObject, scripts.flash));
        auto* slot = static_cast<Game::InventorySlot*>(add(slotObject, scripts.slot));
        // Tested inside the loop, because the lines below write through `flash` and `slot`.
        if (!ok)
            return false;
        flash->set_enabled(false);
        slot->Icon = icon;
        slot->Flash = flash;
        slots->Add(slot);
        // The slot starts hidden, but its rectangle is already in `built.controls` and stays
        // there.
        slotObject.SetActive(false);
    }
    // The centre of slot 0; the others follow to the right at kSlotPitch.
    built.slotCentre = Vector3f(60.0f, 40.0f, 0.0f);
    GameObject& dragObject = child(stripObject, "DragIcon", 60.0f, 40.0f, 96, 96, false);
    // Left active: it wakes with the scene, and the strip hides it in its first update.
    Game::TextureWidget* dragIcon = texture(dragObject, nullptr, 10);
    auto* viewer = static_cast<Game::InventoryViewer*>(add(stripObject, scripts.viewer));
    // On a 640 x 360 screen the centre is (600, 320), which leaves 16 pixels to the top and right
    // edges.
    GameObject& back = child(panelObject, "Back", width - 40.0f, height - 40.0f, 48, 48, true);
    texture(back, grey, 1);
    auto* backRelay = static_cast<Game::HUDButton*>(add(back, scripts.hudButton));
    if (!ok)
        return false;
    // The references wait until here, when the strip, the drag icon and the back button are known
    // to exist.
    viewer->Slots = slots;
    viewer->DragIcon = dragIcon;
    viewer->UICamera = qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(ui));
    backRelay->Action = Game::HUDButton::kBack;
    const float cx = width / 2.0f, cy = height / 2.0f;
    built.promptCentre = Vector3f(cx, cy, 0.0f);
    GameObject& promptObject = child(panelObject, "Prompt", cx, cy, 1, 1, false);
    // Ten pixels wider than the picture on every side, so it shows as a frame. Its depth of 2 lies
    // over the slots and the back button at 1 and under the picture at 3; the drag icon at 10 is
    // over them all.
    texture(child(promptObject, "PromptBackdrop", cx, cy, 220, 220, false), grey, 2);
    Game::TextureWidget* picture = texture(child(promptObject, "PromptPicture", cx, cy, 200, 200, false), nullptr, 3);
    auto* nameLabel =
        static_cast<Game::LabelWidget*>(add(child(promptObject, "PromptName", cx, 60.0f, 1, 1, false), scripts.label));
    auto* tapFlash =
        static_cast<Game::HUDFlash*>(add(child(promptObject, "PromptTap", cx, 40.0f, 1, 1, false), scripts.flash));
    auto* prompt = static_cast<Game::ItemPrompt*>(add(promptObject, scripts.prompt));
    // Stands outside the panel and keeps its default layer, as it carries a script but nothing to
    // draw.
    GameObject& hudObject = CreateGameObject(named("HUD").c_str(), {"Transform"});
    sink.place(hudObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* hud = static_cast<Game::HUD*>(add(hudObject, scripts.hud));
    if (!ok)
        return false;
    prompt->NameLabel = nameLabel;
    prompt->PictureTarget = picture;
    prompt->TapIndicator = tapFlash;
    hud->InputHost = qv::AsObject<TarvoEngine::Camera>(GetOrCreateScriptingWrapper(ui));
    // The HUD takes the button's game object, while the button's own script was given its action
    // above.
    hud->BackButton = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&back));
    hud->Viewer = viewer;
    hud->ItemPrompt = prompt;
    hud->HudLayer = hudLayer;
    return true;
}

// Returns null if a component cannot be made or `grey` is null; the objects made by then remain.
// The font is optional.
Game::MessageBox* BuildMessageBox(const BoxSink& sink, const BoxScripts& scripts, const std::string& root,
                                  Texture2D* grey, const Layout& layout, Game::WidgetFont* font)
{
    // The object is made at `at` and keeps that as its local position when parented, so here,
    // unlike in Build, `at` is an offset from the parent. The box is at the middle of the screen
    // and its parts at or near zero.
    auto hudChild = [&](GameObject* parent, const std::string& name, Vector3f at, Vector3f scale) -> GameObject&
    {
        GameObject& go = sink.plain(name, at);
        go.SetLayer(layout.hudLayer);
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(scale);
        return go;
    };
    const Vector3f middle(float(layout.width) / 2.0f, float(layout.height) / 2.0f, 0.0f);
    GameObject& messageRoot = hudChild(nullptr, root, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1, 1, 1));
    const bool panel = sink.add(messageRoot, scripts.panel) != nullptr;
    // A level of its own between the root and the parts: whatever the Animation does to this
    // transform carries the backdrop, label and prompt along. Its scale of 1 keeps their sizes in
    // pixels.
    GameObject& messageBox = hudChild(&messageRoot, root + ".Box", middle, Vector3f(1, 1, 1));
    auto* boxAnimation = static_cast<Animation*>(sink.component(messageBox, "Animation"));
    const Vector3f inBox(0.0f, 0.0f, 0.0f);
    GameObject& backdrop = hudChild(&messageBox, root + ".Backdrop", inBox, Vector3f(360.0f, 120.0f, 1.0f));
    // A unit nearer the UI camera: the label's and the backdrop's materials are two draw calls, drawn
    // back to front, so at one distance the translucent backdrop could cover the text.
    GameObject& label =
        hudChild(&messageBox, root + ".Label", Vector3f(0.0f, 0.0f, -1.0f), Vector3f(20.0f, 20.0f, 1.0f));
    GameObject& prompt = hudChild(&messageBox, root + ".Prompt", inBox, Vector3f(1, 1, 1));
    auto* backdropWidget = static_cast<Game::TextureWidget*>(sink.add(backdrop, scripts.texture));
    auto* labelWidget = static_cast<Game::LabelWidget*>(sink.add(label, scripts.label));
    auto* box = static_cast<Game::MessageBox*>(sink.add(messageRoot, scripts.box));
    // Everything is tested before the first reference is set, so a box is never returned half
    // wired.
    if (!panel || boxAnimation == nullptr || backdropWidget == nullptr || labelWidget == nullptr || box == nullptr ||
        grey == nullptr)
        return nullptr;
    backdropWidget->texture = qv::AsObject<TarvoEngine::Texture>(GetOrCreateScriptingWrapper(grey));
    // Over the depths that Build gives out, which end at 10.
    backdropWidget->set_Depth(20);
    if (font != nullptr)
    {
        // Over the backdrop.
        labelWidget->font = font;
        labelWidget->set_Depth(21);
    }
    box->box = qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(boxAnimation));
    box->label = labelWidget;
    // A bare transform is enough here: the prompt object has no widget of its own.
    box->continuePrompt = qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(prompt.QueryTransform()));
    return box;
}

// The fill goes into all four channels, alpha too: 200 gives a light grey that is also slightly
// see-through. The caller has to put the texture among its assets.
Texture2D* MakeFilledTexture(const char* name, unsigned char fill)
{
    auto* t = static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The comma operator sets the defaults before InitTexture runs, and the test for null before
    // it keeps both from being called on a missing object.
    if (t == nullptr || (t->ResetDefaults(), !t->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0)))
        return nullptr;
    t->SetName(name);
    t->SetIsReadable(true);
    // 4 x 4 texels of 4 bytes, 64 in all; a change of size or format above has to be repeated
    // here.
    std::memset(t->GetCPUImage()->GetData(), fill, 4 * 4 * 4);
    return t;
}

bool MessageBoxGrey(SmokeRoom::Content& shapes, const char* name)
{
    Texture2D* grey = MakeFilledTexture(name, 200);
    if (grey == nullptr)
        return false;
    shapes.assets.push_back(grey);
    return true;
}

// Makes a model object with the drawn box and two switched-off cameras as its children. The box is
// made first, so if that fails no model is left behind.
bool AddItemModel(SmokeRoom::Content& out, const std::string& name, Vector3f at, Vector3f size, const float (&rgb)[3],
                  int modelLayer, int iconLayer)
{
    GameObject* shape = SmokeRoom::AddUnlitBox(out, (name + "Shape").c_str(), at, size, rgb, false);
    if (shape == nullptr)
        return false;
    GameObject& model = CreateGameObject((name + "Model").c_str(), {"Transform"});
    model.SetLayer(modelLayer);
    model.QueryTransform()->SetLocalPosition(at);
    // Objects made by hand are entered into the scene together with their components.
    out.scene.insert(out.scene.end(), {&model, model.QueryTransform()});
    shape->SetLayer(modelLayer);
    shape->QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
    // The box was made at `at`, and parenting kept that as its local position, which would place
    // it at twice `at`. Zero brings it back onto the model.
    shape->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    for (const char* part : {"IconCamera", "ExamineCamera"})
    {
        GameObject& go = CreateGameObject((name + part).c_str(), {"Transform", "Camera"});
        go.SetLayer(modelLayer);
        go.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
        // A world position, three units before the model on the -z side; unturned, the camera
        // looks along +z straight at it.
        go.QueryTransform()->SetPosition(at + Vector3f(0.0f, 0.0f, -3.0f));
        Camera* camera = go.QueryComponent<Camera>();
        if (std::strcmp(part, "IconCamera") == 0)
        {
            // Clears to fully transparent black, so the picture has no background around the item.
            // The examine camera keeps its default clearing.
            camera->SetClearFlags(kCameraClearSolidColor);
            camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
        }
        // These cameras draw `iconLayer`, while the model and its box are on `modelLayer`. If the
        // two differ, the item is not seen by them as long as it stays on its own layer.
        camera->SetCullingMask(1u << iconLayer);
        // Switched off, so that it does not render with the scene's other cameras every frame.
        camera->SetEnabled(false);
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), camera});
    }
    return true;
}
} // namespace HudStripPart
