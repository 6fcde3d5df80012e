#include "tools/datagen/content/ShipRoom.h"

#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Objects/HUD.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"

namespace ShipRoom
{
// The corners, one line each (each Corner is its part file's).
const std::vector<const Corner*>& Corners()
{
    static const std::vector<const Corner*> corners = {&FirstSectionCorner(),  &ChestDarienCorner(),
                                                       &WaterChestCorner(),    &ChestExteriorCorner(),
                                                       &SecondSectionCorner(), &WeightsCorner()};
    return corners;
}

const RoomSet& Set()
{
    static const RoomSet set{"Ship", &Corners};
    return set;
}

bool MessageBoxShapes(SmokeRoom::Content& shapes, const std::string& prefix)
{
    Texture2D* grey = HudStripPart::MakeFilledTexture((prefix + ".Grey").c_str(), 200);
    if (grey == nullptr)
        return false;
    shapes.assets.push_back(grey);
    return true;
}

bool MessageBoxOn(Room& room, const std::string& prefix, size_t script)
{
    auto hudChild = [&](GameObject* parent, const std::string& name, Vector3f at, Vector3f scale) -> GameObject&
    {
        GameObject& go = room.Plain(name.c_str(), at);
        go.SetLayer(kHudLayer);
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        go.QueryTransform()->SetLocalScale(scale);
        return go;
    };
    const Vector3f middle(float(kScreenWidth) / 2.0f, float(kScreenHeight) / 2.0f, 0.0f);
    const Vector3f inBox(0.0f, 0.0f, 0.0f);
    GameObject& root = hudChild(nullptr, prefix, Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1, 1, 1));
    room.Add(root, kPanel);
    GameObject& box = hudChild(&root, prefix + ".Box", middle, Vector3f(1, 1, 1));
    auto* animation = static_cast<Animation*>(room.AddComponent(box, "Animation"));
    GameObject& backdrop = hudChild(&box, prefix + ".Backdrop", inBox, Vector3f(360.0f, 120.0f, 1.0f));
    GameObject& label = hudChild(&box, prefix + ".Label", inBox, Vector3f(20.0f, 20.0f, 1.0f));
    GameObject& prompt = hudChild(&box, prefix + ".Prompt", inBox, Vector3f(1, 1, 1));
    auto* backdropWidget = room.Add<Game::TextureWidget>(backdrop, kTexture);
    auto* labelWidget = room.Add<Game::LabelWidget>(label, kLabel);
    auto* messageBox = room.Add<Game::MessageBox>(root, script);
    Texture2D* grey = room.Texture(prefix + ".Grey");
    if (!room.Ok() || animation == nullptr || grey == nullptr || room.Hud() == nullptr || messageBox == nullptr)
        return room.Fail("the message box cannot be made");
    backdropWidget->texture = qv::AsObject<TarvoEngine::Texture>(GetOrCreateScriptingWrapper(grey));
    backdropWidget->set_Depth(20);
    messageBox->box = qv::AsObject<TarvoEngine::Animation>(GetOrCreateScriptingWrapper(animation));
    messageBox->label = labelWidget;
    messageBox->continuePrompt =
        qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(prompt.QueryTransform()));
    room.Hud()->MessageBox = messageBox;
    return true;
}

std::vector<const qv::TypeInfo*> MessageBoxScripts(std::vector<const qv::TypeInfo*> scripts)
{
    scripts.push_back(&Game::MessageBox::s_Type);
    return scripts;
}

bool CutsceneOn(Room& room, const char* name, Vector3f at, size_t script)
{
    GameObject& go = room.Plain(name, at);
    auto* cutscene = room.Add<Game::Cutscene>(go, script);
    if (cutscene == nullptr)
        return false;
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&go));
    track->duration = 0.5f;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    return true;
}
} // namespace ShipRoom
