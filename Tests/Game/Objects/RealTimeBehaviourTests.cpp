// Real-time behaviours: whole-millisecond deltas with the fraction carried, the first call and a
// reset, a long gap capped at 1 s and a clock that runs backwards; the examine camera restorer
// against its own item's examine events and those of another item, and after its destruction.
#include "Game/Objects/ExamineCameraRestore.h"
#include "Game/Objects/RealTimeBehaviour.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/TypeInfo.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/ScopedRealTime.h"

#include <cmath>
#include <memory>

namespace GameTest::RealTimeSuite
{
class RealTimeTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        m_RealTime = std::make_unique<ScopedRealTime>(5.0f);
        behaviour = Add<Game::RealTimeBehaviour>(Make("Ticker"));
    }
    void TearDown() override
    {
        GameFixture::TearDown();
        m_RealTime.reset();
    }
    float After(float seconds)
    {
        ScopedRealTime::Now() += seconds;
        return behaviour->UpdateRealTimeDelta();
    }
    qv::Ref<Game::RealTimeBehaviour> behaviour;

  private:
    std::unique_ptr<ScopedRealTime> m_RealTime;
};

TEST_F(RealTimeTest, DeltasAreWholeMillisecondsAndTheirSumFollowsRealTime)
{
    EXPECT_EQ(After(0), 0.0f);
    struct Case
    {
        float frame;
        float delta;
    };
    double real = 0, handed = 0;
    for (const Case& c : {Case{0.0164f, 0.016f}, Case{0.0167f, 0.017f}, Case{0.0169f, 0.017f}})
    {
        const float d = After(c.frame);
        EXPECT_NEAR(d, c.delta, 1e-6f) << c.frame;
        EXPECT_EQ(d, behaviour->get_RealTimeDelta());
        real += c.frame;
        handed += d;
        EXPECT_LE(std::fabs(handed - real), 0.0005) << c.frame;
    }
    // A long run of odd frames never drifts.
    for (int i = 0; i < 600; ++i)
    {
        const float frame = 0.0161f + 0.0003f * float(i % 7);
        real += frame;
        handed += After(frame);
    }
    EXPECT_LE(std::fabs(handed - real), 0.0006);
}

TEST_F(RealTimeTest, TheFirstCallAndAResetGiveZeroAGapGivesOneAndABackwardClockNothing)
{
    ScopedRealTime::Now() = 40.0f;
    EXPECT_EQ(behaviour->UpdateRealTimeDelta(), 0.0f);
    EXPECT_EQ(behaviour->get_RealTime(), 40.0f);
    EXPECT_EQ(After(3.0f), 1.0f);
    // The excess of the gap is dropped, not handed out later.
    EXPECT_NEAR(After(0.02f), 0.02f, 1e-6f);
    EXPECT_EQ(After(-2.0f), 0.0f);
    EXPECT_NEAR(After(0.01f), 0.01f, 1e-6f);
    After(5.0f);
    behaviour->ResetRealTime();
    EXPECT_EQ(behaviour->get_RealTimeDelta(), 0.0f);
    EXPECT_EQ(After(0), 0.0f);
}

class ExamineRestoreTest : public GameFixture
{
  protected:
    void SetUp() override
    {
        GameFixture::SetUp();
        camera = Make("Main Camera");
        camera->set_tag(QV_STR(u"MainCamera"));
        Add<TarvoEngine::Camera>(camera);
        inventory = Add<Game::InventoryManager>(Make("Inventory"));
        if (Game::InventoryManager::get_Instance().get() != inventory.get())
            inventory->Awake();
        own = Item("Key", "Key Icon");
        other = Item("Coin", "Coin Icon");
        restore = Add<Game::ExamineCameraRestore>(own->Renderer->get_gameObject());
        restore->Start();
    }
    qv::Ref<Game::InventoryItem> Item(const char* name, const char* icon)
    {
        qv::Ref<Game::InventoryItem> item = Add<Game::InventoryItem>(Make(name));
        item->Renderer = Add<Game::InventoryItemRenderer>(Make(icon));
        return item;
    }
    // What the inventory raises: the handlers on the named event list, with the item's object.
    void Raise(const char* event, const qv::Ref<Game::InventoryItem>& item)
    {
        const qv::FieldInfo* field = Game::InventoryManager::s_Type.FindField(event);
        ASSERT_NE(field, nullptr) << event;
        auto& list = *reinterpret_cast<qv::Ref<Game::InventoryManager::ExamineHandler>*>(
            reinterpret_cast<char*>(inventory.get()) + field->offset);
        qv::Ref<Game::InventoryEventArgs> args = qv::New<Game::InventoryEventArgs>();
        args->Item = item->get_gameObject();
        if (!list.IsNull())
            list->Invoke(inventory, args);
    }
    void Pose(TarvoEngine::Vector3 p, float yaw)
    {
        camera->get_transform()->set_position(p);
        camera->get_transform()->set_rotation(TarvoEngine::Quaternion::Euler(0, yaw, 0));
    }
    TarvoEngine::Vector3 Position() const { return camera->get_transform()->get_position(); }
    float Yaw() const { return camera->get_transform()->get_rotation().get_eulerAngles().y; }

    qv::Ref<TarvoEngine::GameObject> camera;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::InventoryItem> own, other;
    qv::Ref<Game::ExamineCameraRestore> restore;
};

TEST_F(ExamineRestoreTest, ExaminingItsItemAndLeavingPutsTheMainCameraBackOtherItemsLeaveIt)
{
    // A restoring event before any recording does nothing.
    Pose({4, 0, 0}, 10);
    Raise("ExitExamined", own);
    EXPECT_EQ(Position().x, 4.0f);
    // The player's path: the inventory's selection examines, deselecting leaves.
    Pose({1, 2, 3}, 30);
    inventory->SelectItem(own);
    ASSERT_EQ(inventory->get_Selected().get(), own.get());
    EXPECT_TRUE(restore->get_Saved());
    Pose({9, 9, 9}, 90); // the examine view moves the camera
    inventory->DeselectItem();
    EXPECT_NEAR(Position().x, 1.0f, 1e-5f);
    EXPECT_NEAR(Position().z, 3.0f, 1e-5f);
    EXPECT_NEAR(Yaw(), 30.0f, 1e-3f);
    // Another item's examine neither records nor restores.
    inventory->SelectItem(other);
    ASSERT_EQ(inventory->get_Selected().get(), other.get());
    Pose({7, 7, 7}, 50);
    inventory->DeselectItem();
    EXPECT_EQ(Position().x, 7.0f);
    EXPECT_FALSE(Game::ExamineCameraRestore::IsOwnItem(restore, nullptr));
    EXPECT_FALSE(Game::ExamineCameraRestore::IsOwnItem(restore, Make("Plain")));
}

TEST_F(ExamineRestoreTest, ADestroyedRestorerNoLongerHearsTheInventory)
{
    Pose({1, 2, 3}, 0);
    inventory->SelectItem(own);
    TarvoEngine::Object::DestroyImmediate(restore);
    Pose({5, 5, 5}, 0);
    // Its handler would fail on the destroyed component and end the raise for later listeners.
    int later = 0;
    inventory->add_ExitExamined(qv::MakeDelegateFromLambda<Game::InventoryManager::ExamineHandler>(
        [&later](qv::Ref<System::Object>, qv::Ref<Game::InventoryEventArgs>) { ++later; }));
    inventory->DeselectItem();
    EXPECT_EQ(later, 1);
    EXPECT_EQ(Position().x, 5.0f);
}
} // namespace GameTest::RealTimeSuite
