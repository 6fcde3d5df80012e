/*
 * Builds a form scene in one downward pass: camera, root and panel, then a text field, a popup,
 * and a clipped list with its scroll bar. Small lambdas create the objects, sprites and labels,
 * and Build then wires the script instances to each other. A null instance ends the build with
 * false before its fields are touched, leaving what was already placed. The font in the sink must
 * exist beforehand, since its atlas supplies the sprites. The faulty extras come after everything
 * else, so the regular objects are built alike in both presets.
 */
#include "tools/datagen/content/UiFormsRoom.h"

#include "Game/UI/Widgets/DragPanelContents.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/PopupListWidget.h"
#include "Game/UI/Widgets/ScrollBarWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetEventListener.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/PlayerCheck/UiMessageCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "tools/datagen/content/BlockFontAtlas.h"

#include <limits>

namespace UiFormsRoom
{
namespace
{
// Each value is the position of its class in ScriptClasses(), and the casts in Build trust that
// match. The atlas and font are pinned to the header's 2 and 3 because the caller has already made
// those two scripts by these numbers; kPanel then carries on at 4. Insert a class in both lists at
// the same place, after the font.
enum Script : size_t
{
    kEventCamera,
    kRoot,
    kAtlas = kAtlasScript,
    kFont = kFontScript,
    kPanel,
    kSprite,
    kLabel,
    kSavedInput,
    kValidator,
    kPopup,
    kDraggable,
    kGrid,
    kContents,
    kBar,
    kForward,
    kCheck,
};
// The camera's culling mask is this one bit, so an object left on another layer would not be
// drawn.
constexpr int kUiLayer = 5;
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::WidgetEventCamera::s_Type,    &Game::WidgetRoot::s_Type,           &Game::WidgetAtlas::s_Type,
        &Game::WidgetFont::s_Type,           &Game::WidgetPanel::s_Type,          &Game::SpriteWidget::s_Type,
        &Game::LabelWidget::s_Type,          &Game::SavedTextInputWidget::s_Type, &Game::InputValidator::s_Type,
        &Game::PopupListWidget::s_Type,      &Game::DraggablePanelWidget::s_Type, &Game::WidgetGrid::s_Type,
        &Game::DragPanelContents::s_Type,    &Game::ScrollBarWidget::s_Type,      &Game::ForwardEvents::s_Type,
        &PlayerCheck::UiMessageCheck::s_Type};
    return classes;
}

bool Build(Sink& sink, std::string& error)
{
    // The font must not be null, as it is read right after this call. The sprite goes in before
    // anything refers to the atlas, because each sprite and both popup sprite names below ask for
    // "white".
    if (!BlockFontAtlas::AddWhiteSprite(sink.font, error))
        return false;
    qv::Ref<Game::WidgetAtlas> atlas = sink.font->spriteAtlas;

    auto script = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr instance = sink.addScript(go, index);
        // Only an empty error is filled, so a more exact reason set by the sink, or an earlier
        // failure, is not overwritten.
        if (instance == nullptr && error.empty())
            error = std::string("a script cannot be added to ") + go.GetName();
        return instance;
    };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    auto text = [](const char* s) { return System::String::FromUtf8(s); };

    GameObject& cameraObject = CreateGameObject("UiForms.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetCullingMask(1u << kUiLayer);
    sink.place(cameraObject, Vector3f(0.0f, 0.0f, -10.0f));
    sink.addComponent(camera);
    GameObject& rootObject = CreateGameObject("UiForms.Root", {"Transform"});
    rootObject.SetLayer(kUiLayer);
    sink.place(rootObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* root = static_cast<Game::WidgetRoot*>(script(rootObject, kRoot));
    if (script(cameraObject, kEventCamera) == nullptr || root == nullptr)
        return false;
    root->scalingStyle = 1;
    // A height of 240 on a 240-pixel screen makes one unit a pixel, with y upwards from the
    // centre. The name field at (-80, 90) is therefore centred 160 - 80 = 80 from the left and 120
    // - 90 = 30 from the top.
    root->manualHeight = 240;

    GameObject& panelObject = CreateGameObject("UiForms.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    panelObject.QueryTransform()->SetParent(rootObject.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    if (script(panelObject, kPanel) == nullptr)
        return false;

    // An object on the UI layer under `parent` at a local position (pixels from the centre) with its
    // scale, and a box collider of `size` (local units) when asked.
    auto object = [&](const std::string& name, GameObject& parent, Vector3f at, Vector3f scale, bool collider,
                      Vector3f size = Vector3f(1, 1, 1)) -> GameObject&
    {
        GameObject& go = collider ? CreateGameObject(name.c_str(), {"Transform", "BoxCollider"})
                                  : CreateGameObject(name.c_str(), {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, Vector3f(0.0f, 0.0f, 0.0f));
        // Position and scale are written after the sink's place call, which is handed the origin,
        // so these local values are the ones that last.
        go.QueryTransform()->SetLocalPosition(at);
        go.QueryTransform()->SetLocalScale(scale);
        if (collider)
        {
            // The size is multiplied by the object's scale. A row passes scale 110 x 20 with size
            // 1, while the field keeps scale 1 and passes 140 x 20, so that its background and
            // label children are not stretched with it.
            go.QueryComponent<BoxCollider>()->SetSize(size);
            sink.addComponent(go.QueryComponent<BoxCollider>());
        }
        return go;
    };
    auto sprite = [&](GameObject& go, int32_t depth, TarvoEngine::Color colour) -> Game::SpriteWidget*
    {
        auto* s = static_cast<Game::SpriteWidget*>(script(go, kSprite));
        if (s != nullptr)
        {
            s->atlas = atlas;
            s->spriteName = text("white");
            s->set_Depth(depth);
            s->SetColor(colour);
        }
        return s;
    };
    // A white label at its top left, one font pixel a pixel.
    auto label = [&](GameObject& go, int32_t depth) -> Game::LabelWidget*
    {
        auto* l = static_cast<Game::LabelWidget*>(script(go, kLabel));
        if (l != nullptr)
        {
            // The position is saved before the pivot changes and written back after it. Without
            // this the label would stay drawn where its old pivot had it, and the given point
            // would not be its top left corner.
            const Vector3f at = go.QueryTransform()->GetLocalPosition();
            l->font = sink.font;
            l->set_Pivot(Game::WidgetPivot::TopLeft);
            go.QueryTransform()->SetLocalPosition(at); // the pivot setter keeps the drawn place
            l->set_Depth(depth);
        }
        return l;
    };
    const TarvoEngine::Color grey{0.25f, 0.25f, 0.25f, 1.0f};

    // The saved name field.
    GameObject& field =
        object("UiForms.Name", panelObject, Vector3f(-80, 90, 0), Vector3f(1, 1, 1), true, Vector3f(140, 20, 1));
    GameObject& fieldBack = object("UiForms.Name.Back", field, Vector3f(0, 0, 0), Vector3f(140, 20, 1), false);
    // The field is 140 wide, so its left edge is at -70 and the text starts 4 pixels inside.
    // Glyphs 8 high from a top at 4 reach down to -4, which centres the line.
    GameObject& fieldText = object("UiForms.Name.Label", field, Vector3f(-66, 4, 0), Vector3f(10, 10, 1), false);
    Game::LabelWidget* fieldLabel = label(fieldText, 2);
    // The validator goes on the same object as the input; the broken preset's lone validator shows
    // the case where no field is beside it.
    auto* input = static_cast<Game::SavedTextInputWidget*>(script(field, kSavedInput));
    auto* validator = static_cast<Game::InputValidator*>(script(field, kValidator));
    if (sprite(fieldBack, 1, grey) == nullptr || fieldLabel == nullptr || input == nullptr || validator == nullptr ||
        script(field, kCheck) == nullptr)
        return false;
    input->textLabel = fieldLabel;
    input->prefsKey = text("playerName");
    input->defaultText = text("Name");
    validator->rule = Game::InputValidator::kName;

    // The popup.
    GameObject& choice =
        object("UiForms.Choice", panelObject, Vector3f(80, 90, 0), Vector3f(1, 1, 1), true, Vector3f(100, 20, 1));
    GameObject& choiceBack = object("UiForms.Choice.Back", choice, Vector3f(0, 0, 0), Vector3f(100, 20, 1), false);
    GameObject& choiceText = object("UiForms.Choice.Label", choice, Vector3f(-46, 4, 0), Vector3f(10, 10, 1), false);
    Game::LabelWidget* choiceLabel = label(choiceText, 2);
    auto* popup = static_cast<Game::PopupListWidget*>(script(choice, kPopup));
    if (sprite(choiceBack, 1, grey) == nullptr || choiceLabel == nullptr || popup == nullptr ||
        script(choice, kCheck) == nullptr)
        return false;
    popup->atlas = atlas;
    popup->font = sink.font;
    popup->textLabel = choiceLabel;
    popup->backgroundSprite = text("white");
    popup->highlightSprite = text("white");
    popup->position = 2;
    popup->isAnimated = false;
    popup->backgroundColor = TarvoEngine::Color{0.1f, 0.1f, 0.5f, 1.0f};
    // The popup reports to its own object, which is where its UiMessageCheck was added.
    popup->eventReceiver = qv::AsObject<TarvoEngine::GameObject>(wrap(&choice));
    // The items are appended in the order they are listed, to a list the new instance must already
    // hold; none is created here.
    for (const char* item : {"Red", "Green", "Blue"})
        popup->items->Add(text(item));

    // The list, its rows and its bar.
    GameObject& list = object("UiForms.List", panelObject, Vector3f(-80, -40, 0), Vector3f(1, 1, 1), false);
    // The list gets a panel of its own inside the main one, so the clipping applies to its rows
    // and leaves the field, the popup and the bar whole.
    auto* listPanel = static_cast<Game::WidgetPanel*>(script(list, kPanel));
    auto* draggable = static_cast<Game::DraggablePanelWidget*>(script(list, kDraggable));
    if (listPanel == nullptr || draggable == nullptr)
        return false;
    listPanel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
    // The first two numbers are the centre and the last two the full size. Around the list's (-80,
    // -40), 120 x 120 covers x -140 to -20 and y -100 to 20, which is 20 to 140 across and 100 to
    // 220 down in pixels.
    listPanel->SetClipRegion(TarvoEngine::Vector4{0, 0, 120, 120});
    draggable->dragAxes = TarvoEngine::Vector3{0, 1, 0};
    // With its centre at 50 and a height of 20, the first row's top edge meets the clip's top at
    // 60. Steps of 24 put row 4 at -46, still inside, and row 5 at -70, whose top of -60 is just
    // out of view.
    GameObject& rows = object("UiForms.List.Rows", list, Vector3f(0, 50, 0), Vector3f(1, 1, 1), false);
    auto* grid = static_cast<Game::WidgetGrid*>(script(rows, kGrid));
    if (grid == nullptr)
        return false;
    grid->perLine = 1;
    grid->stepY = 24.0f;
    for (int32_t j = 0; j < 20; ++j)
    {
        char name[32];
        // The number is padded to two digits, so sorting the rows by name gives the order they
        // were built in.
        std::snprintf(name, sizeof name, "UiForms.Row %02d", j + 1);
        // Every row is made at the origin, as the grid is what spreads them out.
        GameObject& row = object(name, rows, Vector3f(0, 0, 0), Vector3f(110, 20, 1), true);
        // Red runs from 10 for the first row to 200 for the last, so a pixel's colour tells which
        // row is there.
        if (sprite(row, 1, TarvoEngine::Color{float((j + 1) * 10) / 255.0f, 0.75f, 0.3f, 1.0f}) == nullptr ||
            script(row, kContents) == nullptr || script(row, kCheck) == nullptr)
            return false;
    }
    GameObject& barObject = object("UiForms.Bar", panelObject, Vector3f(-10, 20, 0), Vector3f(1, 1, 1), false);
    GameObject& track = object("UiForms.Bar.Track", barObject, Vector3f(0, 0, 0), Vector3f(6, 120, 1), false);
    // The thumb lies one unit nearer the camera than the track and has the higher depth. Both
    // start at the full 120.
    GameObject& thumb = object("UiForms.Bar.Thumb", barObject, Vector3f(0, 0, -1), Vector3f(6, 120, 1), false);
    Game::SpriteWidget* trackSprite = sprite(track, 1, grey);
    Game::SpriteWidget* thumbSprite = sprite(thumb, 2, TarvoEngine::Color{1, 1, 1, 1});
    auto* bar = static_cast<Game::ScrollBarWidget*>(script(barObject, kBar));
    if (trackSprite == nullptr || thumbSprite == nullptr || bar == nullptr)
        return false;
    bar->background = trackSprite;
    bar->foreground = thumbSprite;
    bar->direction = Game::ScrollBarWidget::kVertical;
    // The list learns of its bar only here, because the bar's script did not exist when the list
    // was made.
    draggable->verticalBar = bar;

    if (!sink.broken)
        return true;
    // Scene data a designer got wrong: each gives one clear message and the rest runs on.
    GameObject& bare = object("UiForms.Bare", panelObject, Vector3f(0, -110, 0), Vector3f(1, 1, 1), false);
    GameObject& pages = object("UiForms.Pages", panelObject, Vector3f(100, -110, 0), Vector3f(1, 1, 1), false);
    GameObject& lone = object("UiForms.LoneValidator", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject& self = object("UiForms.SelfRelay", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject& odd = object("UiForms.OddGrid", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    // This object does get a panel, so the one thing its paging lacks is a grid. The bare object
    // above gets the draggable script alone.
    auto* pagesDraggable = script(pages, kPanel) != nullptr
                               ? static_cast<Game::DraggablePanelWidget*>(script(pages, kDraggable))
                               : nullptr;
    auto* relay = static_cast<Game::ForwardEvents*>(script(self, kForward));
    auto* oddGrid = static_cast<Game::WidgetGrid*>(script(odd, kGrid));
    if (script(bare, kDraggable) == nullptr || pagesDraggable == nullptr || script(lone, kValidator) == nullptr ||
        relay == nullptr || oddGrid == nullptr)
        return false;
    pagesDraggable->snapToChildren = true;
    // The relay's receiver is the object it sits on, so a click it forwards comes back to itself.
    relay->receiver = qv::AsObject<TarvoEngine::GameObject>(wrap(&self));
    relay->relayClick = true;
    oddGrid->stepX = std::numeric_limits<float>::quiet_NaN();
    return true;
}
} // namespace UiFormsRoom
