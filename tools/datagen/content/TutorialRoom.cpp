#include "tools/datagen/content/TutorialRoom.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/HintManager.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Scripts/FadingIndicator.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Scene/RandomClipPlayer.h"
#include "Game/Scripts/ScreenTextDisplay.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "tools/datagen/content/ObjectRename.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <span>

namespace TutorialRoom
{
namespace
{
// The graph's literals: the 102 lookup names (Name001 ... Name102) and the clip names.
const Literal kLiterals[] = {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role},
#include "Game/Graphs/Tutorial/tutorial.literals.inc"
#undef GRAPH_LITERAL
};

const char* LiteralText(const char* id)
{
    for (const Literal& l : kLiterals)
        if (std::strcmp(l.id, id) == 0)
            return l.text;
    return nullptr;
}

// What an object of a lookup name carries (data-folder.md's role list, for what runs in this room).
enum Role : unsigned
{
    kFace = 1u << 0,        // Face with a view camera and fixed limits, a box collider
    kPuzzle = 1u << 1,      // a plain puzzle item (a push button) with a box collider
    kPickup = 1u << 2,      // an inventory pickup with its item
    kReceiver = 1u << 3,    // an inventory receiver
    kItem = 1u << 4,        // an inventory item (with its icon renderer)
    kAnimated = 1u << 5,    // an Animation holding the clips played on it
    kShown = 1u << 6,       // a VisibilityController, visible
    kHidden = 1u << 7,      // a VisibilityController, hidden at start
    kCamera = 1u << 8,      // a disabled camera
    kSpinner = 1u << 9,     // the sound-layer spinner
    kCodeLock = 1u << 10,   // the code lock
    kGoggles = 1u << 11,    // the eyepiece
    kSequence = 1u << 12,   // the goggles view switch (with an Animation)
    kSwitch = 1u << 13,     // a switch target
    kClipPlayer = 1u << 14, // the random clip player
    kCutscene = 1u << 15,   // a cutscene without tracks
    kIndicator = 1u << 16,  // a fading indicator on a renderer with the indicator material
};

unsigned RoleOf(int n)
{
    switch (n)
    {
    case 1:
        return kClipPlayer;
    case 2:
        return kAnimated | kItem;
    case 5:
        return kItem;
    case 4:
    case 15:
    case 20:
    case 27:
    case 31:
        return kPickup;
    case 6:
    case 59:
        return kCamera;
    case 7:
    case 11:
    case 12:
    case 16:
    case 17:
    case 18:
    case 36:
    case 43:
    case 44:
    case 45:
    case 50:
    case 51:
    case 53:
    case 58:
    case 61:
    case 66:
    case 68:
    case 70:
    case 73:
    case 80:
    case 87:
    case 95:
    case 96:
        return kFace;
    case 9:
    case 19:
    case 24:
    case 25:
    case 34:
    case 35:
    case 52:
    case 54:
    case 55:
    case 56:
    case 81:
    case 90:
    case 98:
        return kPuzzle;
    case 10:
        return kAnimated | kPuzzle;
    case 13:
    case 29:
    case 33:
    case 37:
    case 38:
    case 62:
    case 67:
    case 72:
    case 78:
    case 79:
    case 82:
    case 83:
    case 84:
    case 85:
    case 89:
    case 91:
        return kAnimated;
    case 14:
    case 21:
        return kReceiver;
    case 26:
    case 30:
        return kAnimated | kReceiver;
    case 22:
        return kAnimated | kHidden;
    case 28:
    case 32:
    case 46:
        return kHidden;
    case 23:
        return kCodeLock;
    case 39:
        return kSpinner;
    case 57:
        return kGoggles;
    case 63:
    case 64:
    case 65:
        return kAnimated | kShown;
    case 69:
    case 88:
    case 92:
    case 93:
    case 94:
    case 97:
    case 99:
    case 100:
    case 101:
    case 102:
        return kShown;
    case 74:
        return kAnimated | kSwitch;
    case 75:
        return kPuzzle | kSequence | kShown;
    case 77:
        return kSequence;
    case 47:
    case 49:
        return kIndicator;
    case 48:
        return kAnimated | kIndicator;
    case 40:
    case 41:
    case 42:
    case 71:
    case 76:
    case 86:
        return kCutscene;
    default:
        return 0; // the controller, the inventory and the HUD come with the room's services
    }
}

// The clips of the play-animation nodes and the lookup names of their targets (the graph's relays).
struct ClipOnTarget
{
    const char* clip;
    int target;
};
const ClipOnTarget kClips[] = {
    {"Clip01", 10}, {"Clip15", 72}, {"Clip16", 72}, {"Clip02", 13}, {"Clip03", 22}, {"Clip04", 29}, {"Clip05", 33},
    {"Clip06", 37}, {"Clip17", 78}, {"Clip18", 79}, {"Clip19", 82}, {"Clip19", 83}, {"Clip19", 84}, {"Clip10", 89},
    {"Clip23", 89}, {"Clip23", 62}, {"Clip25", 91}, {"Clip26", 91}, {"Clip27", 74}, {"Clip07", 38}, {"Clip08", 10},
    {"Clip09", 85}, {"Clip10", 62}, {"Clip14", 67}, {"Clip11", 63}, {"Clip12", 64}, {"Clip13", 65}, {"Clip28", 2}};

constexpr size_t kPuzzleButton = 0, kFaceScript = 1, kFaceViewScript = 2, kLimitsScript = 3, kPickupScript = 4,
                 kItemScript = 5, kItemRendererScript = 6, kReceiverScript = 7, kVisibilityScript = 8,
                 kSpinnerScript = 9, kCodeLockScript = 10, kGogglesScript = 11, kSequenceScript = 12,
                 kSwitchScript = 13, kClipPlayerScript = 14, kExamineScript = 15, kSaverScript = 16,
                 kInventoryScript = 17, kCutsceneScript = 18, kIndicatorScript = 19;
// The receivers' items (the comparisons' correct objects, by lookup name).
const std::pair<int, int> kReceiverItems[] = {{14, 15}, {21, 20}, {26, 27}, {26, 31}, {30, 31}, {30, 27}};

// The items the inventory holds at the start.
const int kHeldAtStart[] = {2};

// The way the playthrough takes through the level. Each object it reaches stands beside the one
// before (`anchor`, placed first), so that the view of the face it is seen from shows it.
struct Beside
{
    int object;
    int anchor;
    Vector3f offset;
};
const Beside kBeside[] = {{43, kMarkerFace, Vector3f(1.5f, -1.5f, 0.0f)},
                          {9, 43, Vector3f(0.9f, 0.0f, -1.2f)},
                          {50, 7, Vector3f(-1.5f, 1.5f, 0.0f)},
                          {54, 50, Vector3f(0.9f, 0.0f, -1.2f)},
                          {20, 50, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {53, 50, Vector3f(1.5f, 1.5f, -1.0f)},
                          {18, 53, Vector3f(1.5f, 0.5f, -1.0f)},
                          {10, 18, Vector3f(0.9f, 0.0f, -1.2f)},
                          {52, 18, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {55, 12, Vector3f(0.9f, 0.0f, -1.2f)},
                          {27, 12, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {kResumeFace, 12, Vector3f(1.5f, 1.5f, -1.0f)},
                          {31, kResumeFace, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {26, kResumeFace, Vector3f(-0.9f, -1.0f, -1.2f)},
                          {30, kResumeFace, Vector3f(0.9f, -1.0f, -1.2f)},
                          {19, kResumeFace, Vector3f(0.0f, 1.0f, -1.2f)},
                          {21, 11, Vector3f(0.9f, 0.0f, -1.2f)},
                          {23, 11, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {4, 11, Vector3f(0.0f, 1.0f, -1.2f)},
                          {81, 11, Vector3f(0.0f, -1.0f, -1.2f)},
                          {15, 73, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {35, 73, Vector3f(0.9f, 0.0f, -1.2f)},
                          {14, 80, Vector3f(-0.9f, 0.0f, -1.2f)},
                          {39, 16, Vector3f(-0.9f, -1.0f, -1.2f)},
                          {36, 16, Vector3f(1.5f, 1.5f, 0.0f)},
                          {90, 68, Vector3f(0.9f, 0.0f, -1.2f)},
                          {75, 70, Vector3f(0.9f, 0.0f, -1.2f)}};
// The faces a face makes tappable while it is current (face, neighbour): besides the ways the
// playthrough's chains take, the resume's face leads on to the lock face, that to the turned face
// and that to the mechanism face, and the bar face to the face its use unlocks, whose neighbour is
// the staged face (each in view of the one before), so that a game continued on the resume's face
// reaches every later face.
const std::pair<int, int> kNeighbours[] = {{kMarkerFace, 43}, {7, 50},  {53, 18}, {12, kResumeFace}, {36, kMarkerFace},
                                           {kResumeFace, 11}, {11, 80}, {80, 73}, {50, 53}};
// The face a pinch on a face zooms out to (face, its link): from the release's last face back to
// the bar face, and from there to the staged spinner's face; the lock and mechanism faces back the
// way they were reached, the turned face on to the release's last face (out of its view), and the
// resume's face (the face behind it locked) to the bar face.
const std::pair<int, int> kFaceLinks[] = {{45, 50}, {50, kMarkerFace}, {11, kResumeFace},
                                          {73, 80}, {80, 45},          {kResumeFace, 50}};
// Faces open from the start besides the start face: no chain unlocks them (the lock, turned,
// mechanism and release faces are reached by the chains' glides, and by a continued game's ways).
const int kOpenAtStart[] = {50, 11, 80, 73, 45};
// The items a face offers once the camera is on it (face, item, starts active); a locked one waits
// for the chain that sets its state.
struct FaceItem
{
    int face;
    int item;
    bool active;
};
const FaceItem kFaceItems[] = {{43, 9, true},           {50, 54, true},           {50, 20, false},
                               {18, 10, true},          {18, 52, false},          {12, 55, true},
                               {12, 27, false},         {kResumeFace, 31, false}, {kResumeFace, 26, true},
                               {kResumeFace, 30, true}, {kResumeFace, 19, false}, {11, 21, false},
                               {11, 23, false},         {11, 4, false},           {11, 81, true},
                               {73, 15, false},         {73, 35, false},          {80, 14, true},
                               {kMarkerFace, 39, true}, {68, 90, false},          {70, 75, false}};

// An item's hints: texts[0] its default list, each later text a hint set of its own (set 0 first),
// offered only once the graph asks, revealed after the delay of `level`.
void AddHints(Game::PuzzleItem& item, std::span<const char* const> texts, int32_t level)
{
    item.hints->Add(System::String::FromUtf8(texts[0]));
    for (size_t i = 1; i < texts.size(); ++i)
    {
        qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
        set->hints->Add(System::String::FromUtf8(texts[i]));
        item.hintSets->Add(set);
    }
    item.hintAvailable = false;
    item.hintLevel = level;
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {&Game::PuzzleItemButton::s_Type,
                                                             &Game::Face::s_Type,
                                                             &Game::FaceView::s_Type,
                                                             &Game::CameraLimitsFixed::s_Type,
                                                             &Game::InventoryItemPickup::s_Type,
                                                             &Game::InventoryItem::s_Type,
                                                             &Game::InventoryItemRenderer::s_Type,
                                                             &Game::PuzzleItemReceiveInventory::s_Type,
                                                             &Game::VisibilityController::s_Type,
                                                             &Game::SoundLayerItem::s_Type,
                                                             &Game::SymbolCodePuzzle::s_Type,
                                                             &Game::Goggles::s_Type,
                                                             &Game::GogglesViewSwitch::s_Type,
                                                             &Game::SwitchTargetVisibility::s_Type,
                                                             &Game::RandomClipPlayer::s_Type,
                                                             &Game::CameraController::s_Type,
                                                             &Game::AnimationSaver::s_Type,
                                                             &Game::InventoryManager::s_Type,
                                                             &Game::Cutscene::s_Type,
                                                             &Game::FadingIndicator::s_Type,
                                                             &Game::InventoryViewer::s_Type,
                                                             &Game::ScreenTextDisplay::s_Type,
                                                             &Game::LabelWidget::s_Type,
                                                             &Game::MusicManager::s_Type,
                                                             &Game::WidgetAtlas::s_Type,
                                                             &Game::WidgetFont::s_Type,
                                                             &Game::WidgetPanel::s_Type,
                                                             &Game::GraphStateSaver::s_Type,
                                                             &Game::MessageBox::s_Type,
                                                             &Game::ItemPrompt::s_Type,
                                                             &Game::HUDButton::s_Type,
                                                             &Game::HUDFlash::s_Type,
                                                             &Game::WidgetEventCamera::s_Type,
                                                             &Game::InventorySlot::s_Type,
                                                             &Game::TextureWidget::s_Type,
                                                             &Game::HintManager::s_Type};
    return classes;
}

std::span<const Literal> Literals()
{
    return kLiterals;
}

bool Build(Sink& sink, Built& built, std::string& error)
{
    std::map<std::string, int> names; // text -> lookup number
    for (const Literal& l : kLiterals)
        if (std::strcmp(l.role, "object") == 0 && std::strncmp(l.id, "Name", 4) == 0)
            if (!names.emplace(l.text, std::atoi(l.id + 4)).second)
            {
                error = std::string("the lookup name '") + l.text + "' is given twice";
                return false;
            }
    if (names.size() != 102)
    {
        error = "the graph gives " + std::to_string(names.size()) + " lookup names, not 102";
        return false;
    }
    std::map<int, GameObject*> objects;
    std::map<int, Camera*> iconCameras;
    std::map<int, Game::InventoryItem*> items;
    std::map<int, Game::PuzzleItemReceiveInventory*> receivers;
    std::map<int, Game::Face*> faces;
    std::map<int, Game::PuzzleItem*> puzzles;
    Game::InventoryManager* inventory = nullptr;
    bool ok = true;
    auto script = [&](GameObject& go, size_t index)
    {
        ScriptingObjectPtr s = sink.addScript(go, index);
        if (s == nullptr)
        {
            error = std::string("a script cannot be added to '") + go.GetName() + "'";
            ok = false;
        }
        return s;
    };
    int slot = 0;
    for (const auto& [text, n] : names)
    {
        const unsigned role = RoleOf(n);
        const bool touched = (role & (kFace | kPuzzle | kPickup | kReceiver | kSpinner | kCodeLock)) != 0;
        const bool shown = (role & (kShown | kHidden | kIndicator | kFace)) != 0;
        GameObject& go = touched && shown ? CreateGameObject(text.c_str(), {"Transform", "BoxCollider", "MeshRenderer"})
                         : touched        ? CreateGameObject(text.c_str(), {"Transform", "BoxCollider"})
                         : shown          ? CreateGameObject(text.c_str(), {"Transform", "MeshRenderer"})
                                          : CreateGameObject(text.c_str(), {"Transform"});
        // A row of objects far behind the camera's faces, one unit apart.
        sink.place(go, Vector3f(float(slot % 20) * 1.5f, -20.0f - float(slot / 20) * 1.5f, 40.0f));
        ++slot;
        if (role & kFace || n == kHiddenAtStart)
        {
            // A face is seen as a cube (the marker face in its own colour) on its collider, and so is
            // the object hidden at the start.
            if (sink.cubeMesh == nullptr || sink.faceMaterial == nullptr || sink.markerMaterial == nullptr ||
                sink.hiddenMaterial == nullptr)
            {
                error = "the faces have no cube or material";
                return false;
            }
            AddComponent(go, TypeOf<MeshFilter>());
            go.QueryComponent<MeshFilter>()->SetSharedMesh(sink.cubeMesh->GetInstanceID());
            auto* renderer = go.QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            Object* material = n == kMarkerFace      ? sink.markerMaterial
                               : n == kHiddenAtStart ? sink.hiddenMaterial
                                                     : sink.faceMaterial;
            renderer->SetMaterial(0, material->GetInstanceID());
        }
        for (size_t c = 1; c < go.GetComponentCount(); ++c)
            sink.addComponent(&go.GetComponentAtIndex(c));
        objects[n] = &go;
        built.named[text] = &go;
        if (role & kAnimated || role & kSequence)
        {
            AddComponent(go, TypeOf<Animation>());
            sink.addComponent(go.QueryComponent<Animation>());
            script(go, kSaverScript);
        }
        if (role & kFace)
        {
            // The view first: the face looks for it when its script is added.
            GameObject& view = CreateGameObject((text + " View").c_str(), {"Transform", "Camera"});
            view.QueryTransform()->SetParent(go.QueryTransform(), Transform::kLocalPositionStays);
            sink.place(view, go.QueryTransform()->GetPosition() + Vector3f(0.0f, 0.0f, -kViewDistance));
            view.QueryComponent<Camera>()->SetEnabled(false);
            sink.addComponent(view.QueryComponent<Camera>());
            script(view, kLimitsScript);
            script(view, kFaceViewScript);
            auto* face = static_cast<Game::Face*>(script(go, kFaceScript));
            faces[n] = face;
            if (n == 7 && face != nullptr)
            {
                face->Locked = false;
                built.startFace = face;
            }
        }
        if (role & kPuzzle)
        {
            puzzles[n] = static_cast<Game::PuzzleItem*>(script(go, kPuzzleButton));
            // Offered by the graph, at the default delay.
            if (n == kJoinedReceiversHintItem && puzzles[n] != nullptr)
                AddHints(*puzzles[n], kJoinedReceiversHints, 1);
        }
        if (role & kPickup)
            puzzles[n] = static_cast<Game::PuzzleItem*>(script(go, kPickupScript));
        if (role & (kPickup | kItem))
        {
            // The icon rig: the model on the inventory layer with its renderer, an icon camera and an
            // examine camera below it.
            GameObject& model = CreateGameObject((text + " Model").c_str(), {"Transform"});
            model.SetLayer(Game::InventoryItemRenderer::kAuthoredLayer);
            sink.place(model, go.QueryTransform()->GetPosition() + Vector3f(0.0f, -10.0f, 0.0f));
            for (const char* part : {" Icon Camera", " Examine Camera"})
            {
                GameObject& camera = CreateGameObject((text + part).c_str(), {"Transform", "Camera"});
                camera.SetLayer(Game::InventoryItemRenderer::kAuthoredLayer);
                camera.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
                sink.place(camera, go.QueryTransform()->GetPosition() + Vector3f(0.0f, 0.0f, -3.0f));
                camera.QueryComponent<Camera>()->SetEnabled(false);
                sink.addComponent(camera.QueryComponent<Camera>());
                if (part[1] == 'E')
                {
                    // An examined item's view is a target camera: it needs its limits.
                    script(camera, kLimitsScript);
                    script(camera, kExamineScript);
                }
                else
                    iconCameras[n] = camera.QueryComponent<Camera>();
            }
            // The renderer first: a reference is resolved to an object read before it.
            auto* renderer = static_cast<Game::InventoryItemRenderer*>(script(model, kItemRendererScript));
            auto* item = static_cast<Game::InventoryItem*>(script(go, kItemScript));
            if (item != nullptr && renderer != nullptr)
            {
                renderer->IconCamera = WrapperOf<TarvoEngine::Camera>(iconCameras[n]);
                item->Renderer = renderer;
                // The prompt shows a found item's name.
                item->DisplayNameKey = System::String::FromUtf8(text.c_str());
                items[n] = item;
            }
            // The renderer's Awake (run as its script was added) moved the model off its layer.
            model.SetLayer(Game::InventoryItemRenderer::kAuthoredLayer);
        }
        if (role & kReceiver)
            puzzles[n] = receivers[n] = static_cast<Game::PuzzleItemReceiveInventory*>(script(go, kReceiverScript));
        if (role & (kShown | kHidden))
        {
            auto* controller = static_cast<Game::VisibilityController*>(script(go, kVisibilityScript));
            if (controller != nullptr)
                controller->visible = (role & kHidden) == 0;
        }
        if (role & kCamera)
        {
            AddComponent(go, TypeOf<Camera>());
            go.QueryComponent<Camera>()->SetEnabled(false);
            sink.addComponent(go.QueryComponent<Camera>());
        }
        if (role & kSpinner)
            if (auto* spinner = static_cast<Game::SoundLayerItem*>(script(go, kSpinnerScript)))
            {
                // Its three stages' targets, reached by horizontal drags.
                spinner->degreesPerPixel = kSpinnerDegreesPerPixel;
                spinner->targets = Game::SoundLayerTargets::New(int32_t(std::size(kSpinnerTargets)));
                for (size_t i = 0; i < std::size(kSpinnerTargets); ++i)
                    spinner->targets->Data()[i] = kSpinnerTargets[i];
                // Its hints: the default list and the two sets the stages choose, offered only
                // once the graph asks (after the first stage), each revealed after the shortest delay.
                AddHints(*spinner, kSpinnerHints, 0);
                puzzles[n] = spinner;
            }
        if (role & kCodeLock)
            if (auto* lock = static_cast<Game::SymbolCodePuzzle*>(script(go, kCodeLockScript)))
            {
                // Its keys in a row before it, each a small box of its own (moved with the lock);
                // the code is kLockCode.
                for (int k = 0; k < kLockKeys; ++k)
                {
                    const std::string keyName = LockKeyName(k);
                    GameObject& key = CreateGameObject(keyName.c_str(), {"Transform", "BoxCollider"});
                    key.QueryTransform()->SetParent(go.QueryTransform(), Transform::kLocalPositionStays);
                    sink.place(key, go.QueryTransform()->GetPosition() + kLockKeyOffset +
                                        Vector3f(kLockKeyStep * float(k), 0.0f, 0.0f));
                    key.QueryTransform()->SetLocalScale(Vector3f(kLockKeySize, kLockKeySize, kLockKeySize));
                    sink.addComponent(key.QueryComponent<BoxCollider>());
                    lock->keys->Add(WrapperOf<TarvoEngine::Transform>(key.QueryTransform()));
                    built.named[keyName] = &key;
                }
                lock->code = Game::SymbolCode::New(int32_t(std::size(kLockCode)));
                for (size_t i = 0; i < std::size(kLockCode); ++i)
                    lock->code->Data()[i] = kLockCode[i];
                lock->symbols = Game::SymbolCode::New(0);
                puzzles[n] = lock;
            }
        if (role & kGoggles)
            script(go, kGogglesScript);
        if (role & kSequence)
            script(go, kSequenceScript);
        if (role & kSwitch)
        {
            script(go, kSwitchScript);
            // The first receiver's release switches its light on.
            AddComponent(go, TypeOf<Light>());
            go.QueryComponent<Light>()->SetEnabled(false);
            sink.addComponent(go.QueryComponent<Light>());
        }
        if (role & kClipPlayer)
            script(go, kClipPlayerScript);
        if (role & kIndicator)
        {
            if (sink.indicatorMaterial == nullptr)
            {
                error = "the fading indicators have no material";
                return false;
            }
            // Its Awake (run as the script is added) copies the material into the slot and switches
            // the renderer off: the scene keeps the asset and an enabled renderer.
            auto* renderer = go.QueryComponent<MeshRenderer>();
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(0, sink.indicatorMaterial->GetInstanceID());
            script(go, kIndicatorScript);
            renderer->SetMaterial(0, sink.indicatorMaterial->GetInstanceID());
            renderer->SetEnabled(true);
        }
        if (role & kCutscene)
            if (auto* cutscene = static_cast<Game::Cutscene*>(script(go, kCutsceneScript)))
            {
                cutscene->cutsceneName = System::String::FromUtf8(text.c_str());
                cutscene->tracks = Game::CutsceneTrackArray::New(0);
            }
        // The inventory before the items (its start hides their models, whose own start checks them).
        if (n == 8)
            inventory = static_cast<Game::InventoryManager*>(script(go, kInventoryScript));
        if (!ok)
            return false;
    }
    for (const auto& [receiver, item] : kReceiverItems)
    {
        if (receivers[receiver] == nullptr || items[item] == nullptr)
        {
            error = "the receiver " + std::to_string(receiver) + " or its item " + std::to_string(item) + " is missing";
            return false;
        }
        receivers[receiver]->items->Add(items[item]);
    }
    // The items held from the start (the bar's first flash shows one, the first use spends it).
    for (int n : kHeldAtStart)
    {
        if (inventory == nullptr || items[n] == nullptr)
        {
            error = "the inventory or its first item " + std::to_string(n) + " is missing";
            return false;
        }
        inventory->Items->Add(items[n]);
    }
    // The receivers start active: a drop on an inactive one only stores the item.
    for (const auto& [n, receiver] : receivers)
        if (receiver != nullptr)
            receiver->SetState(2);
    // The clips, 0.5 s each, on their targets.
    std::map<std::string, AnimationClip*> clips;
    std::map<int, dynamic_array<PPtr<AnimationClip>>> onTarget;
    for (const ClipOnTarget& c : kClips)
    {
        const char* clipName = LiteralText(c.clip);
        auto target = objects.find(c.target);
        if (clipName == nullptr || target == objects.end() || target->second->QueryComponent<Animation>() == nullptr)
        {
            error = std::string("the clip ") + c.clip + " has no animated target " + std::to_string(c.target);
            return false;
        }
        AnimationClip*& clip = clips[clipName];
        if (clip == nullptr)
        {
            clip = static_cast<AnimationClip*>(
                Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
            clip->ResetDefaults();
            clip->SetName(clipName);
            clip->m_Legacy = true;
            clip->m_WrapMode = 1;
            Vector3Curve still;
            for (float t : {0.0f, 0.5f})
                still.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(t, Vector3f(0.0f, 0.0f, 0.0f)));
            clip->m_PositionCurves.push_back(still);
            sink.addAsset(clip);
        }
        onTarget.try_emplace(c.target, kMemAnimation).first->second.push_back(PPtr<AnimationClip>(clip));
    }
    for (auto& [n, list] : onTarget)
        objects[n]->QueryComponent<Animation>()->SetClips(list);
    // Each clip is on its target's Animation, under the name its node plays.
    for (const ClipOnTarget& c : kClips)
    {
        Animation* animation = objects[c.target]->QueryComponent<Animation>();
        bool found = false;
        for (const PPtr<AnimationClip>& clip : onTarget[c.target])
            found = found || clip.GetInstanceID() == clips[LiteralText(c.clip)]->GetInstanceID();
        found = found && animation->GetClipCount() == int(onTarget[c.target].size());
        if (!found)
        {
            error = std::string("the clip '") + LiteralText(c.clip) + "' is missing on its target";
            return false;
        }
    }
    for (const Beside& b : kBeside)
        objects[b.object]->QueryTransform()->SetPosition(objects[b.anchor]->QueryTransform()->GetPosition() + b.offset);
    // The object hidden at the start stands beside the resume's face, in its view.
    objects[kHiddenAtStart]->QueryTransform()->SetPosition(objects[kResumeFace]->QueryTransform()->GetPosition() +
                                                           Vector3f(1.2f, 0.0f, -1.0f));
    auto transformOf = [&](int n) { return WrapperOf<TarvoEngine::Transform>(objects[n]->QueryTransform()); };
    for (const auto& [face, neighbour] : kNeighbours)
    {
        if (faces[face] == nullptr || faces[neighbour] == nullptr)
        {
            error =
                "the face " + std::to_string(face) + " or its neighbour " + std::to_string(neighbour) + " is missing";
            return false;
        }
        faces[face]->AdjacentFaces->Add(transformOf(neighbour));
    }
    for (const auto& [face, link] : kFaceLinks)
    {
        if (faces[face] == nullptr || faces[link] == nullptr)
        {
            error = "the face " + std::to_string(face) + " or its link " + std::to_string(link) + " is missing";
            return false;
        }
        faces[face]->FaceLink = faces[link];
    }
    for (int n : kOpenAtStart)
    {
        if (faces[n] == nullptr)
        {
            error = "the face " + std::to_string(n) + " is missing";
            return false;
        }
        faces[n]->Locked = false;
    }
    for (const auto& [face, item, active] : kFaceItems)
    {
        if (faces[face] == nullptr || puzzles[item] == nullptr)
        {
            error = "the face " + std::to_string(face) + " or its item " + std::to_string(item) + " is missing";
            return false;
        }
        faces[face]->Items->Add(transformOf(item));
        if (active)
            puzzles[item]->SetState(2);
        if (sink.addScript(*objects[item], sink.touchReceiverScript) == nullptr)
        {
            error = "the item " + std::to_string(item) + " gets no touch receiver";
            return false;
        }
    }
    // The lock waits inactive (not locked) for its receiver's mechanism: a touch before reaches it.
    if (puzzles[23] != nullptr)
        puzzles[23]->SetState(1);
    // A backdrop behind the rows, so that every view shows the room rather than the clear colour.
    if (sink.backdropMaterial != nullptr)
    {
        GameObject& backdrop = CreateGameObject("Tutorial Backdrop", {"Transform", "MeshFilter", "MeshRenderer"});
        sink.place(backdrop, Vector3f(14.0f, -24.0f, 48.0f));
        backdrop.QueryTransform()->SetLocalScale(Vector3f(80.0f, 40.0f, 1.0f));
        backdrop.QueryComponent<MeshFilter>()->SetSharedMesh(sink.cubeMesh->GetInstanceID());
        auto* renderer = backdrop.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, sink.backdropMaterial->GetInstanceID());
        for (size_t c = 1; c < backdrop.GetComponentCount(); ++c)
            sink.addComponent(&backdrop.GetComponentAtIndex(c));
    }
    built.controller = nullptr;
    for (const auto& [text, n] : names)
        if (n == 3)
            built.controller = objects[n];
        else if (n == 8)
            built.inventory = objects[n];
        else if (n == 60)
            built.hud = objects[n];
    if (built.controller == nullptr || built.inventory == nullptr || built.hud == nullptr || built.startFace == nullptr)
    {
        error = "the controller, inventory, HUD or start face is missing";
        return false;
    }
    return true;
}

bool RenamePointerObject(Built& built)
{
    for (const Literal& l : kLiterals)
        if (std::strcmp(l.role, "object") == 0 && std::strncmp(l.id, "Name", 4) == 0 &&
            std::atoi(l.id + 4) == kRenamedPointer)
        {
            auto it = built.named.find(l.text);
            if (it == built.named.end() || it->second == nullptr)
                return false;
            it->second->SetName(ObjectRename::RenamedText(l.text).c_str());
            return true;
        }
    return false;
}
} // namespace TutorialRoom
