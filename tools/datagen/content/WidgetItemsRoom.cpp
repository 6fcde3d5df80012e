#include "tools/datagen/content/WidgetItemsRoom.h"

#include "Game/UI/Widgets/DragAndDrop.h"
#include "Game/UI/Widgets/ItemSlotWidget.h"
#include "Game/UI/Widgets/ItemStorageWidget.h"
#include "Game/UI/Widgets/Items/Items.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetCursor.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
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
};
constexpr int kUiLayer = 5;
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
constexpr int32_t kGemId = 1; // database 0, item 1

template <typename T> T* MakeAsset()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}

// The atlas, measured from the top: "frame" (16 x 16, 4-pixel grey
// borders round a clear centre), "white" (16 x 16) and "gem" (32 x 32 blue).
void PaintAtlas(uint8_t* texels)
{
    for (int row = 32; row < 64; ++row) // data row 0 is the bottom
        for (int x = 0; x < 64; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            const int fy = row - 48;
            if (x >= 32)
            {
                t[2] = t[3] = 255; // the gem
                continue;
            }
            if (fy < 0)
                continue;
            const bool border = x < 4 || (x >= 12 && x < 16) || fy < 4 || fy >= 12;
            const uint8_t v = x >= 16 ? 255 : border ? 128 : 0;
            t[0] = t[1] = t[2] = v;
            t[3] = x >= 16 || border ? 255 : 0;
        }
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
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
                                                             &PlayerCheck::UiMessageCheck::s_Type};
    return classes;
}

bool Build(Sink& sink, std::string& error)
{
    Frame frame;
    if (!BuildFrame(sink, "WidgetItems", "Widget Items Atlas", &PaintAtlas,
                    {{"frame", {0, 0, 16, 16}, {4, 4, 8, 8}},
                     {"white", {16, 0, 16, 16}, {16, 0, 16, 16}},
                     {"gem", {32, 0, 32, 32}, {32, 0, 32, 32}}},
                    frame, error))
        return false;
    Camera* camera = frame.camera;
    GameObject& rootObject = *frame.rootObject;
    Game::WidgetAtlas* atlas = frame.atlas;
    auto script = [&](GameObject& go, size_t index) { return AddScript(sink, go, index, error); };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    auto* database = static_cast<Game::ItemDatabase*>(script(*frame.atlasObject, kDatabase));
    if (database == nullptr)
        return false;
    qv::Ref<Game::ItemTemplate> gem = qv::New<Game::ItemTemplate>();
    gem->id = kGemId;
    gem->name = System::String::FromUtf8("Gem");
    gem->slot = 0;
    gem->color = TarvoEngine::Color{1, 1, 0, 1};
    gem->iconAtlas = atlas;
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
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, Vector3f(0.0f, 0.0f, 0.0f));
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
            s->type = std::strcmp(name, "frame") == 0 ? Game::SpriteType::Sliced : Game::SpriteType::Simple;
            s->set_Depth(depth);
        }
        return s;
    };
    // A slot of 44 x 44 pixels: a collider, the framed background tinted by its item and the icon.
    GameObject* lastSlot = nullptr;
    auto slot = [&](const char* name, GameObject& parent, Vector3f at, size_t kind) -> Game::ItemSlotWidget*
    {
        GameObject& go = object(name, parent, at, Vector3f(1, 1, 1), true, Vector3f(132, 132, 1));
        lastSlot = &go;
        GameObject& back = object("Background", go, Vector3f(0, 0, 0), Vector3f(132, 132, 1), false);
        GameObject& icon = object("Icon", go, Vector3f(0, 0, -1), Vector3f(32, 32, 1), false);
        auto* s = static_cast<Game::ItemSlotWidget*>(script(go, kind));
        Game::SpriteWidget* backSprite = sprite(back, "frame", 2);
        Game::SpriteWidget* iconSprite = sprite(icon, "gem", 3);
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
        auto* made = static_cast<Game::EquipmentSlotWidget*>(slot(s.name, panelObject, s.at, kEquipmentSlot));
        if (made == nullptr)
            return false;
        made->owner = equipment;
        made->slotKind = s.kind;
    }

    // The storage grid and its slot prefab, kept under an inactive holder so that only its copies run.
    GameObject& holder = object("WidgetItems.Prefabs", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    holder.SetActive(false);
    Game::ItemSlotWidget* prefab = slot("WidgetItems.Cell", holder, Vector3f(0, 0, 0), kStorageSlot);
    GameObject& grid = object("WidgetItems.Grid", panelObject, Vector3f(-150, -150, 0), Vector3f(1, 1, 1), false);
    auto* storage = static_cast<Game::ItemStorageWidget*>(script(grid, kStorage));
    if (prefab == nullptr || storage == nullptr)
        return false;
    storage->capacity = 2;
    storage->rows = 1;
    storage->columns = 2;
    storage->cellPitch = 150;
    storage->margin = 0;
    storage->slotPrefab = qv::AsObject<TarvoEngine::GameObject>(wrap(lastSlot));

    // The cursor, drawn above everything.
    GameObject& cursor = object("WidgetItems.Cursor", panelObject, Vector3f(0, 0, 0), Vector3f(1, 1, 1), false);
    GameObject& mark = object("Sprite", cursor, Vector3f(0, 0, -2), Vector3f(24, 24, 1), false);
    auto* follower = static_cast<Game::WidgetCursor*>(script(cursor, kCursor));
    if (follower == nullptr || sprite(mark, "white", 1) == nullptr)
        return false;
    follower->uiCamera = qv::AsObject<TarvoEngine::Camera>(wrap(camera));
    return true;
}
} // namespace WidgetItemsRoom
