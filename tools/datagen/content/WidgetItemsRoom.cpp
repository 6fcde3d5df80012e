/*
 * Builds a scene of item and list widgets on the shared widget frame: equipment slots, a storage
 * grid, a cursor, an image button, a typewriter label, a flip-book, a centring list and a map with
 * its own camera. BuildFrame supplies the camera, root and atlas, and Build adds to them in order,
 * wiring each script to those made before it. The gem in the database ties several parts together,
 * since the equipment asks for its id and its icon comes from the painted atlas. A failed step
 * returns false and leaves the earlier objects in place.
 */
#include "tools/datagen/content/WidgetItemsRoom.h"

#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/DragAndDrop.h"
#include "Game/UI/Widgets/DragPanelContents.h"
#include "Game/UI/Widgets/DraggableCamera.h"
#include "Game/UI/Widgets/DraggablePanelWidget.h"
#include "Game/UI/Widgets/ImageButtonWidget.h"
#include "Game/UI/Widgets/ItemSlotWidget.h"
#include "Game/UI/Widgets/ItemStorageWidget.h"
#include "Game/UI/Widgets/Items/Items.h"
#include "Game/UI/Widgets/LabelTypewriter.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteAnimation.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetCursor.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetGrid.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/PlayerCheck/ComponentsCheck.h"
#include "Managed/PlayerCheck/UiMessageCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace WidgetItemsRoom
{
namespace
{
// The values are positions in ScriptClasses(). The assertions below check only the first four and
// the font, so the rest must be kept in step by hand: a class inserted in one list alone would
// make the casts in Build treat an instance as the wrong type.
enum Script : size_t
{
    kEventCamera,
    kRoot,
    kPanel,
    kAtlas,
    kSprite,
    kDatabase,
    kEquipment,
    kEquipItems,
    kEquipmentSlot,
    kStorageSlot,
    kStorage,
    kCursor,
    kCheck,
    kFont,
    kLabel,
    kTypewriter,
    kImageButton,
    kFlipBook,
    kDraggablePanel,
    kGrid,
    kPanelContents,
    kCenter,
    kDraggableCamera,
    kDragCamera,
    kComponentsCheck,
};
static_assert(size_t(kFont) == kFontScript, "the text font's script class");
constexpr int kUiLayer = 5;
// The map lives on a layer of its own, the only one its camera draws, which keeps the UI out of
// the map view.
constexpr int kMapLayer = 8;
using UiControlsRoom::AddScript;
using UiControlsRoom::BuildFrame;
using UiControlsRoom::Frame;
using UiControlsRoom::kFrameAtlas;
using UiControlsRoom::kFrameEventCamera;
using UiControlsRoom::kFramePanel;
using UiControlsRoom::kFrameRoot;
static_assert(size_t(kEventCamera) == kFrameEventCamera && size_t(kRoot) == kFrameRoot &&
                  size_t(kPanel) == kFramePanel && size_t(kAtlas) == kFrameAtlas,
              "a widget room's first script classes are the shared frame's");
// The template in the database and the equipment's starting list both use this id, and it is how
// the one finds the other.
constexpr int32_t kGemId = 1; // database 0, item 1

template <typename T> T* MakeAsset()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}

// The atlas, measured from the top: "frame" (16 x 16, 4-pixel grey
// borders round a clear centre), "white" (16 x 16) and "gem" (32 x 32 blue) above the flip-book's
// "flip0" red, "flip1" green and "flip2" magenta (16 x 16 each).
void PaintAtlas(uint8_t* texels)
{
    // These data rows are the atlas records at y 32: counted from the bottom, a 16-high sprite
    // there fills rows 64 - 32 - 16 = 16 to 31. Red is on for the first and third squares, green
    // for the second and blue for the third, which gives red, green and magenta. Columns from 48
    // on and rows 0 to 15 stay clear.
    for (int row = 16; row < 32; ++row)
        for (int x = 0; x < 48; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            t[0] = x < 16 || x >= 32 ? 255 : 0;
            t[1] = x >= 16 && x < 32 ? 255 : 0;
            t[2] = x >= 32 ? 255 : 0;
            t[3] = 255;
        }
    for (int row = 32; row < 64; ++row) // data row 0 is the bottom
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            // The frame and the white square take only the top 16 rows, 48 to 63, so fy runs from
            // 0 to 15 inside them and is negative in the rows between them and the flip-book,
            // which are skipped.
            const int fy = row - 48;
            if (x >= 32)
            {
                // Only blue and alpha are written. Red and green stay 0 because the texels arrive
                // cleared.
                t[2] = t[3] = 255; // the gem
                continue;
            }
            if (fy < 0)
                continue;
            // The border is 4 texels on every side, which leaves the 8 x 8 centre that the "frame"
            // record gives as its inner rectangle. The two must change together, or the slices
            // would cut through the border.
            const bool border = x < 4 || (x >= 12 && x < 16) || fy < 4 || fy >= 12;
            // At x 20 this gives opaque white; at x 2, inside the border, grey 128 and opaque; at
            // x 5 with fy 6, the centre, 0 with alpha 0, so whatever lies behind a frame shows
            // through.
            const uint8_t v = x >= 16 ? 255 : border ? 128 : 0;
            t[0] = t[1] = t[2] = v;
            t[3] = x >= 16 || border ? 255 : 0;
        }
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // The list is built once and returned by reference, so its address and order hold for the
    // whole run.
    static const std::vector<const qv::TypeInfo*> classes = {&Game::WidgetEventCamera::s_Type,
                                                             &Game::WidgetRoot::s_Type,
                                                             &Game::WidgetPanel::s_Type,
                                                             &Game::WidgetAtlas::s_Type,
                                                             &Game::SpriteWidget::s_Type,
                                                             &Game::ItemDatabase::s_Type,
                                                             &Game::Equipment::s_Type,
                                                             &Game::EquipItems::s_Type,
                                                             &Game::EquipmentSlotWidget::s_Type,
                                                             &Game::StorageSlot::s_Type,
                                                             &Game::ItemStorageWidget::s_Type,
                                                             &Game::WidgetCursor::s_Type,
                                                             &PlayerCheck::UiMessageCheck::s_Type,
                                                             &Game::WidgetFont::s_Type,
                                                             &Game::LabelWidget::s_Type,
                                                             &Game::LabelTypewriter::s_Type,
                                                             &Game::ImageButtonWidget::s_Type,
                                                             &Game::SpriteAnimation::s_Type,
                                                             &Game::DraggablePanelWidget::s_Type,
                                                             &Game::WidgetGrid::s_Type,
                                                             &Game::DragPanelContents::s_Type,
                                                             &Game::CenterOnChild::s_Type,
                                                             &Game::DraggableCamera::s_Type,
                                                             &Game::DragCamera::s_Type,
                                                             &PlayerCheck::ComponentsCheck::s_Type};
    return classes;
}

bool Build(Sink& sink, std::string& error)
{
    Frame frame;
    // Each record gives an outer and an inner rectangle as x, y, width and height from the top
    // left. Only "frame" has an inner one smaller than its outer, so it alone has borders; in the
    // others the two are equal. The names are what the sprites, the gem's icon and the flip-book
    // look up later.
    if (!BuildFrame(sink, "WidgetItems", "Widget Items Atlas", &PaintAtlas,
                    {{"frame", {0, 0, 16, 16}, {4, 4, 8, 8}},
                     {"white", {16, 0, 16, 16}, {16, 0, 16, 16}},
                     {"gem", {32, 0, 32, 32}, {32, 0, 32, 32}},
                     {"flip0", {0, 32, 16, 16}, {0, 32, 16, 16}},
                     {"flip1", {16, 32, 16, 16}, {16, 32, 16, 16}},
                     {"flip2", {32, 32, 16, 16}, {32, 32, 16, 16}}},
                    frame, error))
        return false;
    Camera* camera = frame.camera;
    GameObject& rootObject = *frame.rootObject;
    Game::WidgetAtlas* atlas = frame.atlas;
    auto script = [&](GameObject& go, size_t index) { return AddScript(sink, go, index, error); };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    // The database shares the atlas's object, and it is filled before the equipment and the slots
    // that depend on the gem are made.
    auto* database = static_cast<Game::ItemDatabase*>(script(*frame.atlasObject, kDatabase));
    if (database == nullptr)
        return false;
    qv::Ref<Game::ItemTemplate> gem = qv::New<Game::ItemTemplate>();
    gem->id = kGemId;
    gem->name = System::String::FromUtf8("Gem");
    // Slot 0 matches the kind of the first equipment slot below, so the gem belongs in SlotA and
    // SlotB starts empty.
    gem->slot = 0;
    gem->color = TarvoEngine::Color{1, 1, 0, 1};
    gem->iconAtlas = atlas;
    // The icon name must equal a record of the atlas set on the line above.
    gem->iconName = System::String::FromUtf8("gem");
    database->items->Add(gem);

    GameObject& panelObject = CreateGameObject("WidgetItems.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    panelObject.QueryTransform()->SetParent(rootObject.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    if (script(panelObject, kPanel) == nullptr)
        return false;

    // An object on the UI layer under `parent` at a local position in root units, with its scale and
    // a box collider of `size` when asked.
    auto object = [&](const char* name, GameObject& parent, Vector3f at, Vector3f scale, bool collider,
                      Vector3f size = Vector3f(1, 1, 1)) -> GameObject&
    {
        // Three units make a pixel, so a position under the main panel lands at (160 + x / 3, 120
        // + y / 3) from the screen's bottom left. SlotA at (-300, 180) is centred on pixel (60,
        // 180).
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, Vector3f(0.0f, 0.0f, 0.0f));
        // The sink's place call gets the origin; the real local position and scale follow it so
        // that they are what remains.
        go.QueryTransform()->SetLocalPosition(at);
        go.QueryTransform()->SetLocalScale(scale);
        if (collider)
        {
            go.QueryComponent<BoxCollider>()->SetSize(size);
            sink.addComponent(go.QueryComponent<BoxCollider>());
        }
        return go;
    };
    auto sprite = [&](GameObject& go, const char* name, int32_t depth) -> Game::SpriteWidget*
    {
        auto* s = static_cast<Game::SpriteWidget*>(script(go, kSprite));
        if (s != nullptr)
        {
            s->atlas = atlas;
            s->spriteName = System::String::FromUtf8(name);
            // Slicing keeps borders at their own width while the middle stretches, which matters
            // only for "frame". The other sprites have no borders and are simply stretched.
            s->type = std::strcmp(name, "frame") == 0 ? Game::SpriteType::Sliced : Game::SpriteType::Simple;
            s->set_Depth(depth);
        }
        return s;
    };
    // A slot of 44 x 44 pixels: a collider, the framed background tinted by its item and the icon.
    GameObject* lastSlot = nullptr;
    auto slot = [&](const char* name, GameObject& parent, Vector3f at, size_t kind) -> Game::ItemSlotWidget*
    {
        // 132 units are 44 pixels. The slot itself keeps scale 1 and gives the size to its
        // collider, because a scale here would also enlarge the background and the icon below it.
        GameObject& go = object(name, parent, at, Vector3f(1, 1, 1), true, Vector3f(132, 132, 1));
        // The lambda returns the widget, so the game object is kept here for the storage's prefab.
        // Each further call replaces it.
        lastSlot = &go;
        GameObject& back = object("Background", go, Vector3f(0, 0, 0), Vector3f(132, 132, 1), false);
        GameObject& icon = object("Icon", go, Vector3f(0, 0, -1), Vector3f(32, 32, 1), false);
        // The kind must index a class derived from ItemSlotWidget, as the cast does not check; the
        // calls below pass the equipment and storage slots.
        auto* s = static_cast<Game::ItemSlotWidget*>(script(go, kind));
        Game::SpriteWidget* backSprite = sprite(back, "frame", 2);
        Game::SpriteWidget* iconSprite = sprite(icon, "gem", 3);
        // The check script is added last, once the slot and both sprites are known to exist, and a
        // failure of any of them comes back as null.
        if (s == nullptr || backSprite == nullptr || iconSprite == nullptr || script(go, kCheck) == nullptr)
            return nullptr;
        s->backgroundSprite = backSprite;
        s->iconSprite = iconSprite;
        // Authored empty: the slot shows an item's icon from its first change.
        static_cast<Behaviour*>(GetCachedNativePointer(iconSprite))->SetEnabled(false);
        return s;
    };

    // The equipment, its first slot given the gem at start, and its two slots.
    GameObject& owner = object("WidgetItems.Equipment", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    auto* equipment = static_cast<Game::Equipment*>(script(owner, kEquipment));
    auto* equip = static_cast<Game::EquipItems*>(script(owner, kEquipItems));
    if (equipment == nullptr || equip == nullptr)
        return false;
    // One entry, the gem's id, is what the equipment starts with.
    equip->itemIds = Game::ItemIdArray::New(1);
    equip->itemIds->Data()[0] = kGemId;
    const struct
    {
        const char* name;
        Vector3f at;
        int32_t kind;
    } slots[] = {{"WidgetItems.SlotA", Vector3f(-300, 180, 0), 0}, {"WidgetItems.SlotB", Vector3f(300, 180, 0), 1}};
    for (const auto& s : slots)
    {
        // Casting down to the equipment slot holds because the kind passed in is kEquipmentSlot,
        // and a null result stays null through it.
        auto* made = static_cast<Game::EquipmentSlotWidget*>(slot(s.name, panelObject, s.at, kEquipmentSlot));
        if (made == nullptr)
            return false;
        // Both slots point at the same equipment and differ only in the kind they show.
        made->owner = equipment;
        made->slotKind = s.kind;
    }

    // The storage grid and its slot prefab, kept under an inactive holder so that only its copies run.
    GameObject& holder = object("WidgetItems.Prefabs", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    // The holder is switched off before the cell is made under it, so the cell's scripts are never
    // active in the hierarchy, not even during the build.
    holder.SetActive(false);
    Game::ItemSlotWidget* prefab = slot("WidgetItems.Cell", holder, Vector3f(0, 0, 0), kStorageSlot);
    GameObject& grid = object("WidgetItems.Grid", panelObject, Vector3f(-150, -150, 0), Vector3f(1, 1, 1), false);
    auto* storage = static_cast<Game::ItemStorageWidget*>(script(grid, kStorage));
    if (prefab == nullptr || storage == nullptr)
        return false;
    // The capacity equals rows times columns, 1 x 2, so each cell has a place for one item.
    storage->capacity = 2;
    storage->rows = 1;
    storage->columns = 2;
    // Cells are 132 wide, so a pitch of 150 leaves 18 units, or 6 pixels, between neighbours.
    storage->cellPitch = 150;
    storage->margin = 0;
    // The last slot made is still the storage cell, since only plain objects were created after
    // it. Calling the slot lambda between that cell and this line would make the storage copy the
    // wrong object.
    storage->slotPrefab = qv::AsObject<TarvoEngine::GameObject>(wrap(lastSlot));

    // The cursor, drawn above everything.
    GameObject& cursor = object("WidgetItems.Cursor", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    // The mark is a child two units towards the camera, in front of the slot icons, which sit at
    // -1.
    GameObject& mark = object("Sprite", cursor, Vector3f(0, 0, -2), Vector3f(24, 24, 1), false);
    auto* follower = static_cast<Game::WidgetCursor*>(script(cursor, kCursor));
    if (follower == nullptr || sprite(mark, "white", 1) == nullptr)
        return false;
    // The field takes the script-side camera, so the native one is wrapped first.
    follower->uiCamera = qv::AsObject<TarvoEngine::Camera>(wrap(camera));
    auto text = [](const char* t) { return System::String::FromUtf8(t); };

    // The image button (20 x 20 pixels at (160, 200)): its sprite, three units a pixel, shows
    // "frame" idle and the gem while pressed.
    GameObject& button = object("WidgetItems.ImageButton", panelObject, Vector3f(0, 240, 0), Vector3f(3, 3, 1), true,
                                Vector3f(20, 20, 1));
    // The image inherits the button's scale of 3, so its 16 x 16 local units cover 16 x 16 pixels
    // and the idle frame is drawn texel for pixel. The button's collider, 20 local units wide,
    // reaches 2 pixels past it on each side.
    GameObject& image = object("Image", button, Vector3f(0, 0, 0), Vector3f(16, 16, 1), false);
    Game::SpriteWidget* buttonSprite = sprite(image, "frame", 4);
    auto* imageButton = static_cast<Game::ImageButtonWidget*>(script(button, kImageButton));
    if (buttonSprite == nullptr || imageButton == nullptr || script(button, kCheck) == nullptr)
        return false;
    imageButton->sprite = buttonSprite;
    imageButton->idleSpriteName = text("frame");
    // Hovering uses the idle sprite, so the picture changes only when the button is pressed or
    // disabled.
    imageButton->hoverSpriteName = text("frame");
    imageButton->pressedSpriteName = text("gem");
    imageButton->disabledSpriteName = text("white");

    // The typewriter label (block glyphs, one font pixel a pixel, top left at (100, 232)), its
    // components reported as the typewriter removes itself.
    GameObject& typed =
        object("WidgetItems.Typewriter", panelObject, Vector3f(-180, 336, 0), Vector3f(30, 30, 1), false);
    // The label goes on before the typewriter that works on it; the broken preset adds a
    // typewriter with no label. This part also needs a font in the sink, and the build ends here
    // when there is none.
    auto* label = static_cast<Game::LabelWidget*>(script(typed, kLabel));
    if (label == nullptr || sink.font == nullptr || script(typed, kTypewriter) == nullptr ||
        script(typed, kComponentsCheck) == nullptr)
        return false;
    label->font = sink.font;
    label->set_Pivot(Game::WidgetPivot::TopLeft);
    // The position given at creation is set again, so that it marks the top left corner rather
    // than the point of the earlier pivot. The two vectors must stay equal.
    typed.QueryTransform()->SetLocalPosition(Vector3f(-180, 336, 0)); // the pivot setter keeps the drawn place
    label->set_Depth(5);
    label->text = text("Gem found.");

    // The flip-book (16 x 16 pixels at (290, 120)): "flip0" to "flip2" at 4 frames a second, once.
    GameObject& book = object("WidgetItems.FlipBook", panelObject, Vector3f(390, 0, 0), Vector3f(3, 3, 1), false);
    GameObject& pages = object("Frames", book, Vector3f(0, 0, 0), Vector3f(16, 16, 1), false);
    auto* flip = static_cast<Game::SpriteAnimation*>(script(pages, kFlipBook));
    if (sprite(pages, "flip0", 4) == nullptr || flip == nullptr)
        return false;
    // Three frames at 4 a second last 0.25 s each, so the last one, "flip2", comes up after 0.5 s
    // and stays because looping is off.
    flip->framesPerSecond = 4;
    // The prefix picks the animation's frames by name. It matches the three flip sprites and none
    // of "frame", "white" or "gem", so a new sprite whose name begins with "flip" would join the
    // sequence.
    flip->namePrefix = text("flip");
    flip->loop = false;

    // The centring list: a window 120 x 30 pixels centred at (160, 110) over seven items 20 pixels
    // wide every 30 (item 2 centred at start, each its own red), dragged along x only; the item a
    // fling coasts to springs to the window's centre.
    GameObject& list = object("WidgetItems.List", panelObject, Vector3f(0, -30, 0), Vector3f(1, 1, 1), false);
    // A panel of its own lets the list be clipped and dragged without touching the other widgets.
    auto* listPanel = static_cast<Game::WidgetPanel*>(script(list, kPanel));
    auto* draggable = static_cast<Game::DraggablePanelWidget*>(script(list, kDraggablePanel));
    if (listPanel == nullptr || draggable == nullptr)
        return false;
    listPanel->SetClipMode(int32_t(Game::PanelClipMode::Hard));
    // The region is centred on the list and measured in root units: 360 x 90 is 120 x 30 pixels.
    listPanel->SetClipRegion(TarvoEngine::Vector4{0, 0, 360, 90});
    draggable->dragAxes = TarvoEngine::Vector3{1, 0, 0};
    // Starting at -180 with a step of 90, item j is centred at -180 + 90 * j, which puts item 2 at
    // 0. Items 0 and 4 lie on the window's edges at -180 and 180, so half of each shows.
    GameObject& items = object("WidgetItems.List.Items", list, Vector3f(-180, 0, 0), Vector3f(1, 1, 1), false);
    auto* line = static_cast<Game::WidgetGrid*>(script(items, kGrid));
    if (line == nullptr || script(items, kCenter) == nullptr)
        return false;
    line->stepX = 90.0f;
    for (int32_t j = 0; j < 7; ++j)
    {
        char name[32];
        std::snprintf(name, sizeof name, "WidgetItems.Item %d", j);
        // The items are created at one point, as the grid lays them out. A scale of 60 gives 20
        // pixels, and the unit collider grows with it to the same size.
        GameObject& item = object(name, items, Vector3f(0, 0, 0), Vector3f(60, 60, 1), true);
        Game::SpriteWidget* face = sprite(item, "white", 1);
        if (face == nullptr || script(item, kPanelContents) == nullptr)
            return false;
        // Red is 100 + 20 * j, from 100 to 220, so the centred item can be told from its colour:
        // item 2 shows 140.
        face->SetColor(TarvoEngine::Color{float(100 + 20 * j) / 255.0f, 0.0f, 0.0f, 1.0f});
    }

    // The map: a world of its own on the map layer (160 x 160 units, one a pixel, green with a red
    // strip 10 wide along its left edge), seen by a camera of 80 x 80 pixels from (10, 30) with its
    // left and bottom edges on the map's; a drag on the UI over it pans it, springing back inside.
    GameObject& mapCameraObject = CreateGameObject("WidgetItems.MapCamera", {"Transform", "Camera"});
    Camera* mapCamera = mapCameraObject.QueryComponent<Camera>();
    mapCamera->SetClearFlags(kCameraClearSolidColor);
    mapCamera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.25f, 1.0f));
    // The viewport is given as fractions of a 320 x 240 screen, measured from the bottom left.
    // Another screen size would move and stretch it.
    mapCamera->SetNormalizedViewportRect(Rectf{10.0f / 320.0f, 30.0f / 240.0f, 80.0f / 320.0f, 80.0f / 240.0f});
    mapCamera->SetOrthographic(true);
    // The orthographic size is half the height seen, so 40 shows 80 units in 80 pixels, one unit a
    // pixel.
    mapCamera->SetOrthographicSize(40.0f);
    mapCamera->SetCullingMask(1u << kMapLayer);
    mapCamera->SetDepth(1.0f);
    // From (10040, 40) the camera sees 40 units each way: x 10000 to 10080 and y 0 to 80, the
    // map's lower left quarter.
    sink.place(mapCameraObject, Vector3f(10040.0f, 40.0f, -10.0f));
    sink.addComponent(mapCamera);
    // The map is not parented to the widget root, so the root's scaling does not reach it and its
    // units stay world units.
    GameObject& mapObject = CreateGameObject("WidgetItems.Map", {"Transform"});
    mapObject.SetLayer(kMapLayer);
    sink.place(mapObject, Vector3f(10000.0f, 0.0f, 0.0f));
    GameObject& content = CreateGameObject("WidgetItems.Map.Content", {"Transform"});
    content.SetLayer(kMapLayer);
    content.QueryTransform()->SetParent(mapObject.QueryTransform(), Transform::kLocalPositionStays);
    // The content is given the same position as its parent, so the tiles' coordinates start at the
    // map's lower left corner.
    sink.place(content, Vector3f(10000.0f, 0.0f, 0.0f));
    auto* mapDragger = static_cast<Game::DraggableCamera*>(script(mapCameraObject, kDraggableCamera));
    if (script(mapObject, kPanel) == nullptr || mapDragger == nullptr)
        return false;
    // The content's transform, not the map object's, is what the dragger gets as the area to keep
    // in view.
    mapDragger->contentRoot = qv::AsObject<TarvoEngine::Transform>(wrap(content.QueryTransform()));
    // Positions are centres. The ground at 80 with size 160 covers 0 to 160 both ways, and the
    // edge at 5 with width 10 covers 0 to 10; its higher depth puts it over the ground.
    const struct
    {
        const char* name;
        Vector3f at, size;
        TarvoEngine::Color colour;
        int32_t depth;
    } tiles[] = {{"Ground", Vector3f(80, 80, 0), Vector3f(160, 160, 1), TarvoEngine::Color{0, 0.625f, 0, 1}, 1},
                 {"Edge", Vector3f(5, 80, 0), Vector3f(10, 160, 1), TarvoEngine::Color{1, 0, 0, 1}, 2}};
    for (const auto& t : tiles)
    {
        GameObject& tile = object(t.name, content, t.at, t.size, false);
        // The object lambda puts everything on the UI layer, so each tile has to be moved to the
        // map layer or the map camera would leave it out.
        tile.SetLayer(kMapLayer);
        Game::SpriteWidget* s = sprite(tile, "white", t.depth);
        if (s == nullptr)
            return false;
        s->SetColor(t.colour);
    }
    // This collider lies on the UI over the map's view: centred at pixel (160 - 110, 120 - 50) =
    // (50, 70) and 80 pixels wide, it covers x 10 to 90 and y 30 to 110. It must move along with
    // the camera's viewport, or drags would no longer start on the visible map.
    GameObject& mapTouch = object("WidgetItems.MapTouch", panelObject, Vector3f(-330, -150, 0), Vector3f(1, 1, 1), true,
                                  Vector3f(240, 240, 1));
    auto* forward = static_cast<Game::DragCamera*>(script(mapTouch, kDragCamera));
    if (forward == nullptr)
        return false;
    // Drags on the touch area are passed to the map camera's dragger, which sits on a different
    // object and layer.
    forward->draggableCamera = mapDragger;

    if (!sink.broken)
        return true;
    // Scene data a designer got wrong: each gives one warning and the rest runs on.
    GameObject& flat = object("WidgetItems.FlatStorage", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    // This storage keeps its default sizes and is given no slot prefab.
    GameObject& bare = object("WidgetItems.BareStorage", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject& lone = object("WidgetItems.LoneTypewriter", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject& blank = object("WidgetItems.BlankFlipBook", panelObject, Vector3f(0, 0, 0), Vector3f(16, 16, 1), false);
    // The object has only a transform, so the camera dragger added to it finds no camera beside
    // it.
    GameObject& lost = object("WidgetItems.LostMapCamera", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    auto* flatStorage = static_cast<Game::ItemStorageWidget*>(script(flat, kStorage));
    auto* blankSprite = static_cast<Game::SpriteWidget*>(script(blank, kSprite));
    if (flatStorage == nullptr || script(bare, kStorage) == nullptr || script(lone, kTypewriter) == nullptr ||
        blankSprite == nullptr || script(blank, kFlipBook) == nullptr || script(lost, kDraggableCamera) == nullptr)
        return false;
    // Zero rows and columns are the single mistake here; the prefab is the good one from the
    // working storage, so no second warning mixes in.
    flatStorage->rows = 0;
    flatStorage->columns = 0;
    flatStorage->slotPrefab = storage->slotPrefab;
    // The sprite has a name but no atlas, which leaves the flip-book on the same object without
    // any frames to collect.
    blankSprite->spriteName = text("flip0");
    return true;
}
} // namespace WidgetItemsRoom
