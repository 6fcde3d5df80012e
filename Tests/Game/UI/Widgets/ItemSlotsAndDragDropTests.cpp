// Item storage (the default grid and frame, a cell at the capacity, bad grids and no prefab), item
// slots (pick up, swap, a refused drop keeps the item held, a storage slot without storage), drag
// and drop of widget items (the right button, a release over nothing, a drop surface standing the
// prefab on its normal) and the equipment helpers (an unknown id).
#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/DragAndDrop.h"
#include "Game/UI/Widgets/ItemSlotWidget.h"
#include "Game/UI/Widgets/ItemStorageWidget.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Tests/Game/ScopedInternalCall.h"
#include "Tests/Game/UI/Widgets/EventCameraTestSupport.h"

#include <algorithm>
#include <optional>
#include <string>

namespace GameTest
{
namespace
{
using Game::EquipmentItem;
using Game::ItemSlotWidget;
using Game::ItemStorageWidget;
using TarvoEngine::Vector2;
using TarvoEngine::Vector3;

// The engine's copy of a prefab, as far as the storage needs it: a fresh object with the prefab's
// storage slot (the test world has no scene cloning).
qv::Ref<TarvoEngine::Object> CloneSlotPrefab(qv::Ref<TarvoEngine::Object>)
{
    qv::Ref<TarvoEngine::GameObject> go = TarvoEngine::GameObject::Create(System::String::FromUtf8("Slot"));
    go->AddComponent<Game::StorageSlot>();
    return go;
}

class ItemSlotsTest : public EventCameraFixture
{
  protected:
    void SetUp() override
    {
        EventCameraFixture::SetUp();
        m_Clone.emplace(TarvoEngine::icall::Object_Internal_CloneSingle, &CloneSlotPrefab);
    }
    void TearDown() override
    {
        m_Clone.reset();
        ItemSlotWidget::set_HeldItem(nullptr);
        Game::DragRoot::S().root = nullptr;
        EventCameraFixture::TearDown();
    }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Object_Internal_CloneSingle)>> m_Clone;
    static qv::Ref<EquipmentItem> Item(const char* name, int32_t slot = 0)
    {
        qv::Ref<Game::ItemTemplate> t = qv::New<Game::ItemTemplate>();
        t->name = System::String::FromUtf8(name);
        t->slot = slot;
        return EquipmentItem::Make(1, t);
    }
    // A storage of the given grid over a prefab holding a storage slot, started.
    qv::Ref<ItemStorageWidget> Storage(int32_t capacity, int32_t rows, int32_t columns, bool prefab = true)
    {
        qv::Ref<ItemStorageWidget> s = Add<ItemStorageWidget>(Make("Storage"));
        s->capacity = capacity;
        s->rows = rows;
        s->columns = columns;
        if (prefab)
        {
            s->slotPrefab = Make("Slot Prefab");
            Add<Game::StorageSlot>(s->slotPrefab);
        }
        s->frame = Add<QuadWidget>(Make("Frame"));
        s->Start();
        return s;
    }
};

TEST_F(ItemSlotsTest, TheDefaultGridMakesTwoRowsOfFourAndTheFrameFitsThem)
{
    qv::Ref<ItemStorageWidget> s = Storage(8, 4, 4);
    qv::Ref<TarvoEngine::Transform> t = s->get_transform();
    ASSERT_EQ(t->get_childCount(), 8);
    for (int32_t n = 0; n < 8; ++n)
    {
        qv::Ref<TarvoEngine::Transform> c = t->GetChild(n);
        const Vector3 p = c->get_localPosition();
        EXPECT_FLOAT_EQ(p.x, 10.0f + (float(n % 4) + 0.5f) * 128.0f) << n;
        EXPECT_FLOAT_EQ(p.y, -10.0f - (float(n / 4) + 0.5f) * 128.0f) << n;
        qv::Ref<Game::StorageSlot> slot = c->get_gameObject()->GetComponent<Game::StorageSlot>();
        EXPECT_EQ(slot->storage.get(), s.get());
        EXPECT_EQ(slot->slot, n);
    }
    const Vector3 scale = s->frame->get_transform()->get_localScale();
    EXPECT_TRUE(scale == (Vector3{532, 276, 0})) << scale.x << " " << scale.y << " " << scale.z;

    // Cells: padded to the capacity; one at the capacity hands the item back and stores nothing.
    EXPECT_EQ(s->GetContents()->get_Count(), 8);
    qv::Ref<EquipmentItem> sword = Item("Sword");
    EXPECT_EQ(s->PutItem(8, sword).get(), sword.get());
    EXPECT_EQ(s->GetContents()->get_Count(), 8);
    EXPECT_TRUE(s->ItemAt(8).IsNull());
    EXPECT_TRUE(s->PutItem(3, sword).IsNull());
    EXPECT_EQ(s->ItemAt(3).get(), sword.get());
}

TEST_F(ItemSlotsTest, BadGridsAndAMissingPrefabBuildNoSlotsWithOneWarningEach)
{
    struct Case
    {
        int32_t capacity, rows, columns;
        bool prefab;
        const char* warning;
    };
    for (const Case& c :
         {Case{8, 0, 0, true, Game::Names::kItemStorageBadGrid}, Case{8, 4, -1, true, Game::Names::kItemStorageBadGrid},
          Case{-1, 4, 4, true, Game::Names::kItemStorageBadGrid},
          Case{8, 4, 4, false, Game::Names::kItemStorageNoPrefab}})
    {
        LogLines().clear();
        qv::Ref<ItemStorageWidget> s = Storage(c.capacity, c.rows, c.columns, c.prefab);
        EXPECT_EQ(s->get_transform()->get_childCount(), 0) << c.rows << " x " << c.columns;
        EXPECT_EQ(Warnings(c.warning), 1u) << c.rows << " x " << c.columns << ", capacity " << c.capacity;
        EXPECT_EQ(s->GetContents()->get_Count(), std::max(0, c.capacity));
    }
}

TEST_F(ItemSlotsTest, SlotsPickUpSwapAndKeepARefusedItemHeld)
{
    qv::Ref<ItemStorageWidget> s = Storage(2, 1, 2);
    qv::Ref<Game::StorageSlot> first =
        s->get_transform()->GetChild(0)->get_gameObject()->GetComponent<Game::StorageSlot>();
    qv::Ref<Game::StorageSlot> second =
        s->get_transform()->GetChild(1)->get_gameObject()->GetComponent<Game::StorageSlot>();
    qv::Ref<EquipmentItem> sword = Item("Sword"), shield = Item("Shield");
    s->PutItem(0, sword);
    s->PutItem(1, shield);
    // The slot's widgets follow its item: the name, else the label's own text; the icon is off
    // without an icon atlas; the background takes the item's colour.
    first->nameLabel = Add<Game::LabelWidget>(Make("Name"));
    first->nameLabel->SetText(Text("(empty)"));
    first->iconSprite = Add<Game::SpriteWidget>(Make("Icon"));
    first->backgroundSprite = Add<QuadWidget>(Make("Back"));
    sword->baseItem->color = TarvoEngine::Color{1, 0, 0, 1};
    first->Update();
    EXPECT_EQ(first->nameLabel->GetText()->ToUtf8(), "Sword");
    EXPECT_FALSE(first->iconSprite->get_enabled());
    EXPECT_FLOAT_EQ(first->backgroundSprite->get_Colour().g, 0.0f);
    first->OnClick();
    first->Update();
    EXPECT_EQ(first->nameLabel->GetText()->ToUtf8(), "(empty)");
    EXPECT_FLOAT_EQ(first->backgroundSprite->get_Colour().g, 1.0f);
    EXPECT_EQ(ItemSlotWidget::get_HeldItem().get(), sword.get()) << "picked up (no cursor: nothing else)";
    EXPECT_TRUE(s->ItemAt(0).IsNull());
    second->OnDrop(nullptr);
    EXPECT_EQ(s->ItemAt(1).get(), sword.get());
    EXPECT_EQ(ItemSlotWidget::get_HeldItem().get(), shield.get()) << "swapped";
    first->OnClick();
    EXPECT_EQ(s->ItemAt(0).get(), shield.get());
    EXPECT_TRUE(ItemSlotWidget::get_HeldItem().IsNull());

    // Refused drops hand the item back: a storage slot without storage, an equipment slot without
    // owner. The item stays held.
    qv::Ref<Game::StorageSlot> loose = Add<Game::StorageSlot>(Make("Loose"));
    qv::Ref<Game::EquipmentSlotWidget> unowned = Add<Game::EquipmentSlotWidget>(Make("Unowned"));
    ItemSlotWidget::set_HeldItem(sword);
    for (qv::Ref<ItemSlotWidget> slot : {qv::Ref<ItemSlotWidget>(loose), qv::Ref<ItemSlotWidget>(unowned)})
    {
        slot->OnDrop(nullptr);
        EXPECT_EQ(ItemSlotWidget::get_HeldItem().get(), sword.get());
        EXPECT_TRUE(slot->GetSlotItem().IsNull());
    }

    // An equipment slot puts the item in its owner's slot kind.
    qv::Ref<Game::Equipment> owner = Add<Game::Equipment>(Make("Owner"));
    unowned->owner = owner;
    unowned->slotKind = 2;
    unowned->OnDrop(nullptr);
    EXPECT_EQ(owner->GetItem(2).get(), sword.get());
    EXPECT_TRUE(ItemSlotWidget::get_HeldItem().IsNull());

    // Scene data stores an equipment without items as an empty array: it still takes items, and a
    // short array keeps what it held.
    qv::Ref<EquipmentItem> ring = qv::New<EquipmentItem>();
    for (int32_t length : {0, 3})
    {
        qv::Ref<Game::Equipment> stored = Add<Game::Equipment>(Make("Stored"));
        stored->items = Game::EquipmentItemArray::New(length);
        if (length > 0)
            stored->items->Data()[0] = sword;
        EXPECT_TRUE(stored->Replace(5, ring).IsNull()) << length;
        EXPECT_EQ(stored->GetItem(5).get(), ring.get()) << length;
        EXPECT_EQ(stored->GetItem(0).get(), length > 0 ? sword.get() : nullptr) << length;
    }
}

TEST_F(ItemSlotsTest, DraggedItemsFollowATouchOrTheLeftButtonAndFallBackWhereReleased)
{
    qv::Ref<TarvoEngine::GameObject> dragRoot = Make("Drag Root");
    Add<Game::DragRoot>(dragRoot)->Awake();
    qv::Ref<TarvoEngine::GameObject> shelf = Make("Shelf");
    qv::Ref<TarvoEngine::GameObject> go = Make("Item");
    go->get_transform()->SetParent(shelf->get_transform(), false);
    qv::Ref<Game::DraggableItem> item = Add<Game::DraggableItem>(go);
    item->Awake();
    auto& s = Game::WidgetEventCamera::S();
    struct Case
    {
        int32_t pointer;
        bool moves;
    };
    for (const Case& c : {Case{-2, false}, Case{-3, false}, Case{-1, true}, Case{0, true}})
    {
        go->get_transform()->set_localPosition(Vector3{0, 0, 0});
        s.activePointerId = c.pointer;
        s.latestHit = TarvoEngine::RaycastHit{};
        item->OnPress(true);
        item->OnDrag(Vector2{5, 5});
        item->OnDrag(Vector2{30, 20});
        EXPECT_EQ(go->get_transform()->get_parent().get(),
                  c.moves ? dragRoot->get_transform().get() : shelf->get_transform().get())
            << c.pointer;
        item->OnPress(false);
        // Released over nothing: back under the shelf where it was dragged.
        EXPECT_EQ(go->get_transform()->get_parent().get(), shelf->get_transform().get()) << c.pointer;
        EXPECT_FLOAT_EQ(go->get_transform()->get_position().x, c.moves ? 30.0f : 0.0f) << c.pointer;
    }
}

TEST_F(ItemSlotsTest, ADropSurfaceStandsThePrefabOnItsNormalAndRemovesTheItem)
{
    qv::Ref<TarvoEngine::GameObject> prefab = Make("Statue");
    qv::Ref<TarvoEngine::GameObject> go = Make("Carried");
    Add<Game::DraggableItem>(go)->prefab = prefab;
    qv::Ref<Game::DropSurface> surface = Add<Game::DropSurface>(Make("Wall"));
    surface->rotatePlacedObject = true;
    auto& s = Game::WidgetEventCamera::S();
    s.latestHit = TarvoEngine::RaycastHit{};
    s.latestHit.m_Point = Vector3{3, 4, 5};
    s.latestHit.m_Normal = Vector3{1, 0, 0};
    surface->OnDrop(go);
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(go.get())) << "the dragged item is gone";
    ASSERT_EQ(surface->get_transform()->get_childCount(), 1);
    qv::Ref<TarvoEngine::Transform> placed = surface->get_transform()->GetChild(0);
    EXPECT_NEAR((placed->get_position() - Vector3{3, 4, 5}).get_magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((placed->get_up() - Vector3{1, 0, 0}).get_magnitude(), 0.0f, 1e-4f) << "up along the normal";

    // Anything else dropped is ignored.
    qv::Ref<TarvoEngine::GameObject> stone = Make("Stone");
    surface->OnDrop(stone);
    EndOfFrame();
    EXPECT_TRUE(qv::IsLive(stone.get()));
    EXPECT_EQ(surface->get_transform()->get_childCount(), 1);
}

TEST_F(ItemSlotsTest, EquipItemsWarnsOnceForAnUnknownIdEquipsTheRestAndIsGone)
{
    qv::Ref<Game::ItemDatabase> db = Add<Game::ItemDatabase>(Make("Database"));
    db->databaseId = 1;
    for (int32_t i = 0; i < 2; ++i)
    {
        qv::Ref<Game::ItemTemplate> t = qv::New<Game::ItemTemplate>();
        t->id = i;
        t->slot = i;
        t->minItemLevel = 3;
        t->maxItemLevel = 5;
        db->items->Add(t);
    }
    qv::Ref<TarvoEngine::GameObject> hero = Make("Hero");
    qv::Ref<Game::EquipItems> equip = Add<Game::EquipItems>(hero);
    equip->itemIds = Game::ItemIdArray::New(3);
    equip->itemIds->Data()[0] = (1 << 16) | 1;
    equip->itemIds->Data()[1] = (7 << 16) | 0;
    equip->itemIds->Data()[2] = (1 << 16) | 0;
    LogLines().clear();
    equip->Start();
    EndOfFrame();
    EXPECT_FALSE(qv::IsLive(equip.get()));
    EXPECT_EQ(Warnings(Game::Names::kEquipItemsUnknownId), 1u);
    EXPECT_EQ(Warnings(std::to_string(7 << 16).c_str()), 1u) << "naming the id";
    qv::Ref<Game::Equipment> equipment = hero->GetComponent<Game::Equipment>();
    ASSERT_TRUE(qv::IsLive(equipment.get()));
    for (int32_t slot : {0, 1})
    {
        qv::Ref<EquipmentItem> it = equipment->GetItem(slot);
        ASSERT_TRUE(it) << slot;
        EXPECT_TRUE(it->itemLevel >= 3 && it->itemLevel <= 5) << it->itemLevel;
        EXPECT_TRUE(it->quality >= 0 && it->quality <= 11) << it->quality;
    }
    db->set_enabled(false);
}
} // namespace
} // namespace GameTest
