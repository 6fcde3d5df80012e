#pragma once
// The inventory suites' room: the puzzle world (sounds counted by clip, a main camera at
// (0, 0, -10) on a 1000 x 500 screen) with physics, the touch interface, the game controller, the
// eyepiece, the inventory manager, a HUD with a three-slot strip and a drag icon, a face whose
// receiver (a unit box at the origin) accepts the red item, and two items with icon rigs (camera
// and a light of intensity 2 on layer 9). Camera renders are recorded instead of drawn: for each
// render, the names of the models on the shown layer.
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Managed/TarvoEngine/Light.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace GameTest
{
class InventoryFixture : public PuzzleFixture
{
  public:
    static constexpr int32_t kShownLayer = 10, kHiddenLayer = 11;
    // Per render: the shown models' object names, joined by spaces.
    static std::vector<std::string>& Renders();

  protected:
    InventoryFixture();
    ~InventoryFixture() override;
    void SetUp() override;
    void TearDown() override;
    // An item named `name` whose model (named name + " Model") carries the renderer, its camera and
    // a light of intensity `light`.
    qv::Ref<Game::InventoryItem> MakeItem(const char* name, float light = 2.0f);
    // The main camera's controller focused on a target camera (fixed limits).
    void FocusCamera();
    // A screen point over the receiver, and one over nothing.
    TarvoEngine::Vector2 OverReceiver();
    TarvoEngine::Vector2 OverNothing();
    qv::Ref<System::String> Name(const qv::Ref<Game::InventoryItem>& item)
    {
        return item->get_gameObject()->get_name();
    }
    std::vector<std::string> EntryNames();

    qv::Ref<Game::TouchInterface> touches;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::InventoryManager> manager;
    qv::Ref<Game::HUD> hud;
    qv::Ref<Game::InventoryViewer> viewer;
    qv::Ref<Game::Face> face;
    qv::Ref<Game::PuzzleItemReceiveInventory> receiver;
    qv::Ref<Game::InventoryItem> red, blue;
    qv::Ref<TarvoEngine::GameObject> cameraObject;

  private:
    struct Scopes;
    std::unique_ptr<Scopes> m_InventoryScopes;
    Object* m_PreviousPhysics = nullptr;
    Object* m_Physics = nullptr;
};
} // namespace GameTest
