/*
 * Generates the front-end scene: a camera, a menu object and one root object a screen place,
 * filled with controls made of colliders, click messages, boxes and labels, which go to the
 * caller's sink as they are made. Build adds the white sprite to the font's atlas first, then the
 * camera whose event script the menu refers to, then the menu and the bare screens, and last the
 * controls, which point back at the menu or their screen. ControlPoint answers from the same
 * layout constants with y turned to run down, so a replay can touch what Build placed; a move in
 * one needs the same move in the other.
 */
#include "tools/datagen/content/FrontEndScene.h"

#include "Game/Scripts/Screens/CreditsScreen.h"
#include "Game/Scripts/Screens/MainMenu.h"
#include "Game/Scripts/Screens/SelectGameScreen.h"
#include "Game/Scripts/Screens/SelectLevelScreen.h"
#include "Game/Scripts/Screens/SelectSlotScreen.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/CenterOnChild.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/TextInputWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "tools/datagen/content/BlockFontAtlas.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>

namespace FrontEndScene
{
namespace
{
// Controls in world pixels (y up): the slot rows from the top, the name field, the back buttons,
// and the game screen's stack from the bottom, 50 apart.
constexpr float kCentreX = 320.0f;
constexpr float kRowY[3] = {260.0f, 200.0f, 140.0f};
constexpr float kNameY = 200.0f;
constexpr float kBackY = 60.0f;
// With kBackY at 60 the stack's places are 60, 110, 160 and 210. The step has to stay above
// kButtonHeight: 50 against 40 leaves 10 pixels between neighbouring colliders, so a touch hits
// one button.
constexpr float kStackStep = 50.0f;
constexpr float kTitleY = 320.0f;
constexpr float kButtonWidth = 300.0f, kButtonHeight = 40.0f;
// A font pixel is two screen pixels (the font's size is 10).
constexpr float kLabelScale = 20.0f;
// The place whose "delete" deletes the current slot.
constexpr int32_t kDeleteSlotScreen = 9;
// The level screen: its row of entries, then the centred level's title and description.
constexpr float kLevelRowY = 260.0f, kLevelTitleY = 210.0f, kLevelDescriptionY = 170.0f;
constexpr float kLevelRowWidth = 600.0f, kLevelGap = 10.0f;

// The entries share the row's 600 pixels, each giving up one gap: two entries are 600 / 2 - 10 =
// 290 wide, three are 190. Counts of 0 and 1 take the plain button width, which also keeps 0 out
// of the division. From 60 entries on nothing is left for the width.
float LevelEntryWidth(int32_t count)
{
    return count <= 1 ? kButtonWidth : std::min(kButtonWidth, kLevelRowWidth / float(count) - kLevelGap);
}

// Centres the row on the screen by measuring each index from the middle one, (count - 1) / 2. With
// two entries the step is 290 + 10 = 300, so they stand at 320 - 150 = 170 and 320 + 150 = 470; a
// single entry stands at 320.
float LevelEntryX(int32_t i, int32_t count)
{
    return kCentreX + (float(i) - float(count - 1) / 2.0f) * (LevelEntryWidth(count) + kLevelGap);
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // The position in this list is the index that Build passes to addScript, so it has to follow
    // the Script enum entry by entry; an insertion in one alone would attach the wrong class, and
    // the casts in Build are unchecked static_casts.
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::WidgetAtlas::s_Type,      &Game::WidgetFont::s_Type,       &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,      &Game::PanelGroupAlpha::s_Type,  &Game::SpriteWidget::s_Type,
        &Game::LabelWidget::s_Type,      &Game::ButtonMessage::s_Type,    &Game::TextInputWidget::s_Type,
        &Game::MainMenu::s_Type,         &Game::SelectSlotScreen::s_Type, &Game::SlotNameScreen::s_Type,
        &Game::SelectGameScreen::s_Type, &Game::CreditsScreen::s_Type,    &Game::SelectLevelScreen::s_Type,
        &Game::LevelListEntry::s_Type,   &Game::CenterOnChild::s_Type,
    };
    return classes;
}

// Pass the count of levels that Build was given, as the entries' places depend on it: "level0" is
// at x 170 in a list of two but at 120 in a list of three. On an unknown name x has already been
// overwritten with the centre, while y is left as it was.
bool ControlPoint(const std::string& control, float& x, float& y, int32_t levelCount)
{
    x = kCentreX;
    // Only indices below levelCount match, so "level2" in a list of two falls through to false,
    // and so do "level-play" and "level-start" here, which are matched further down.
    for (int32_t i = 0; i < levelCount; ++i)
        if (control == "level" + std::to_string(i))
        {
            x = LevelEntryX(i, levelCount);
            y = kHeight - kLevelRowY;
            return true;
        }
    // A negative height marks a name not matched yet; this works because each real control lies at
    // a positive world y.
    float worldY = -1.0f;
    for (int r = 0; r < 3; ++r)
        if (control == "slot" + std::to_string(r))
            worldY = kRowY[r];
    if (control == "name")
        worldY = kNameY;
    if (control == "back" || control == "screen-back")
        worldY = kBackY;
    if (control == "options")
        worldY = kBackY + kStackStep;
    // The place above options: the levels item when shown, else continue or new game.
    if (control == "levels" || control == "new-game" || control == "continue" || control == "credits" ||
        control == "delete")
        worldY = kBackY + 2 * kStackStep;
    if (control == "delete-slot")
        worldY = kBackY + 3 * kStackStep;
    if (control == "credits-tap")
        worldY = kHeight / 2;
    if (control == "level-play")
        worldY = kBackY + kStackStep;
    if (control == "level-start")
        worldY = kBackY + 2 * kStackStep;
    if (worldY < 0)
        return false;
    // World y runs up from the bottom edge and the replay's y down from the top, so the back
    // buttons at 60 come out at 360 - 60 = 300.
    y = kHeight - worldY;
    return true;
}

// Objects reach the sink while the scene is being built and nothing is taken back on failure, so
// after false the caller holds a partial scene and should not use it. The steps depend on each
// other: the lambdas below need the atlas, and the controls need the menu and the screens.
bool Build(Sink& sink, const std::vector<std::string>& levelNames, std::string& error, int32_t missing)
{
    // These three screens are dereferenced below without a null check, so leaving one of them out
    // has to be refused before anything is made. The other places are tested for null where they
    // are filled.
    if (missing == Game::MainMenu::kSlotScreen || missing == Game::MainMenu::kCreateSlotScreen ||
        missing == Game::MainMenu::kGameMenuScreen)
    {
        error = "the place " + std::to_string(missing) + " holds the controls the scene is built around";
        return false;
    }
    // Comes before any control, since each box looks up the sprite "white" in this font's atlas by
    // name.
    if (!BlockFontAtlas::AddWhiteSprite(sink.font, error))
        return false;
    qv::Ref<Game::WidgetAtlas> atlas = sink.font->spriteAtlas;

    // Adds a script by its enum index. The first failure's reason is kept and later ones don't
    // replace it, so callers can try several scripts, test them together and simply return false.
    auto script = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr instance = sink.addScript(go, index);
        if (instance == nullptr && error.empty())
            error = std::string("a script cannot be added to ") + go.GetName();
        return instance;
    };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };
    // The scripts' fields hold managed objects, so a native object is wrapped before it is stored
    // in a target or an item field.
    auto managed = [&](GameObject& go) { return qv::AsObject<TarvoEngine::GameObject>(wrap(&go)); };
    auto text = [](const char* s) { return System::String::FromUtf8(s); };

    GameObject& cameraObject = CreateGameObject("Front End Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.1f, 0.2f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    // The orthographic size is half the visible height: 180 shows 360 units, and with the camera
    // at (320, 180) the view's bottom edge is world y 0. That is what makes one unit one pixel.
    camera->SetOrthographicSize(kHeight / 2);
    // Only the UI layer is drawn, so a control has to be made through the object lambda below, or
    // have its layer set as that lambda does, to be visible.
    camera->SetCullingMask(1u << kUiLayer);
    sink.place(cameraObject, Vector3f(kWidth / 2, kHeight / 2, -10.0f));
    sink.addComponent(camera);
    auto* eventCamera = static_cast<Game::WidgetEventCamera*>(script(cameraObject, kEventCamera));
    if (eventCamera == nullptr)
        return false;

    // An object on the UI layer under `parent` (none: at the root) at a world point with its scale.
    auto object = [&](const std::string& name, GameObject* parent, Vector3f at, Vector3f scale, bool collider = false,
                      float width = kButtonWidth) -> GameObject&
    {
        GameObject& go = collider ? CreateGameObject(name.c_str(), {"Transform", "BoxCollider"})
                                  : CreateGameObject(name.c_str(), {"Transform"});
        go.SetLayer(kUiLayer);
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        // The parent and scale are set before the sink places the object, so that the world point
        // is applied to the final hierarchy.
        go.QueryTransform()->SetLocalScale(scale);
        sink.place(go, at);
        // The size is divided by the object's own scale because the transform multiplies it again:
        // the name field, at scale 20, gets 300 / 20 = 15 by 40 / 20 = 2. The parents' scale isn't
        // considered, so an object with a collider needs parents of scale 1, as the screens and
        // the level list have.
        if (collider)
        {
            // The collider's size in the object's units covers the button.
            go.QueryComponent<BoxCollider>()->SetSize(
                Vector3f(width / scale.x, kButtonHeight / scale.y, 1.0f / scale.z));
            sink.addComponent(go.QueryComponent<BoxCollider>());
        }
        return go;
    };
    // Returns null when the script can't be added, with the reason already in error. The object's
    // scale sets the size of the letters, so callers give it kLabelScale.
    auto label = [&](GameObject& go, const char* words, int32_t depth) -> Game::LabelWidget*
    {
        auto* l = static_cast<Game::LabelWidget*>(script(go, kLabel));
        if (l != nullptr)
        {
            // The position is read before the pivot changes because the setter moves the
            // transform; writing it back puts the text's centre, rather than its former pivot, on
            // the wanted point.
            const Vector3f at = go.QueryTransform()->GetPosition();
            l->font = sink.font;
            l->text = text(words);
            l->set_Pivot(Game::WidgetPivot::Center);
            go.QueryTransform()->SetPosition(at); // the pivot setter keeps the drawn place
            l->set_Depth(depth);
            l->SetColor(TarvoEngine::Color{1, 1, 1, 1});
        }
        return l;
    };
    // The grey background is a child whose local scale is its size in pixels, so the parent must
    // have scale 1: under an object of scale 20 a width of 300 would become 6000. Its depth of 1
    // is below the 2 that the labels get.
    auto box = [&](GameObject& parent, Vector3f at, float width = kButtonWidth) -> bool
    {
        GameObject& back =
            object(std::string(parent.GetName()) + " Box", &parent, at, Vector3f(width, kButtonHeight, 1.0f));
        auto* s = static_cast<Game::SpriteWidget*>(script(back, kSprite));
        if (s == nullptr)
            return false;
        s->atlas = atlas;
        s->spriteName = text("white");
        s->set_Depth(1);
        s->SetColor(TarvoEngine::Color{0.3f, 0.3f, 0.35f, 1.0f});
        return true;
    };
    // A button centred at (x, y): the collider's object sends `message` to `target` when clicked;
    // its box and label.
    auto buttonAt = [&](const std::string& name, GameObject& parent, float x, float y, float width, const char* words,
                        GameObject& target, const char* message) -> GameObject*
    {
        const Vector3f at(x, y, 0.0f);
        GameObject& go = object(name, &parent, at, Vector3f(1, 1, 1), true, width);
        // The label is an object of its own, as its scale of 20 on the button itself would also
        // enlarge the box, which is the button's child.
        GameObject& words_ = object(name + " Label", &go, at, Vector3f(kLabelScale, kLabelScale, 1.0f));
        auto* send = static_cast<Game::ButtonMessage*>(script(go, kButtonMessage));
        if (!box(go, at, width) || label(words_, words, 2) == nullptr || send == nullptr)
            return nullptr;
        send->target = managed(target);
        send->messageName = text(message);
        return &go;
    };
    // The common case: a full-width button on the screen's vertical centre line.
    auto button = [&](const std::string& name, GameObject& parent, float y, const char* words, GameObject& target,
                      const char* message)
    { return buttonAt(name, parent, kCentreX, y, kButtonWidth, words, target, message); };

    GameObject& menuObject = object("Front End Menu", nullptr, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    auto* menu = static_cast<Game::MainMenu*>(script(menuObject, kMainMenu));
    if (menu == nullptr)
        return false;
    menu->inputComponent = eventCamera;
    menu->screens = qv::Array<qv::Ref<TarvoEngine::Component>>::New(Game::MainMenu::kScreenCount);
    static const char* const kTitles[Game::MainMenu::kScreenCount] = {
        "SLOTS", "NAME", "SAVED", "GAME", "LEVELS", "LEVEL", "CREDITS", "LAST LEVEL", "RESET", "DELETE", "OPTIONS"};
    // Starts as all null, and the left-out place stays null; the blocks below test for that to
    // skip its controls.
    GameObject* screens[Game::MainMenu::kScreenCount] = {};
    for (int32_t i = 0; i < Game::MainMenu::kScreenCount; ++i)
    {
        if (i == missing)
            continue;
        GameObject& screen =
            object("Front End Screen " + std::to_string(i), nullptr, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        auto* group = static_cast<Game::PanelGroupAlpha*>(script(screen, kGroup));
        if (script(screen, kPanel) == nullptr || group == nullptr)
            return false;
        // The menu is given the screen's group script, not its panel, as the component that stands
        // for the place.
        menu->screens->Data()[i] = group;
        screens[i] = &screen;
        GameObject& title = object("Front End Screen " + std::to_string(i) + " Title", &screen,
                                   Vector3f(kCentreX, kTitleY, 0), Vector3f(kLabelScale, kLabelScale, 1.0f));
        // The game screen's title object stays without a label because the slot's name is drawn at
        // that same point, (320, 320).
        if (i != Game::MainMenu::kGameMenuScreen && label(title, kTitles[i], 2) == nullptr)
            return false;
    }

    // Place 0: the slots, their rows sending the row's choice to the screen.
    GameObject& slots = *screens[Game::MainMenu::kSlotScreen];
    auto* slotScreen = static_cast<Game::SelectSlotScreen*>(script(slots, kSlotScreen));
    if (slotScreen == nullptr)
        return false;
    slotScreen->slotRows = qv::Array<qv::Ref<TarvoEngine::GameObject>>::New(3);
    for (int r = 0; r < 3; ++r)
    {
        const std::string row = std::to_string(r);
        // The rows send to the slot screen itself, not to the menu. The row's number is part of
        // the message name, "SelectRow0" to "SelectRow2", so the screen needs a handler for each.
        GameObject* go =
            button("Front End Slot Row " + row, slots, kRowY[r], "EMPTY", slots, ("SelectRow" + row).c_str());
        if (go == nullptr)
            return false;
        slotScreen->slotRows->Data()[r] = managed(*go);
    }

    // Place 1: the new slot's name, submitted to the menu; back to the slots.
    GameObject& naming = *screens[Game::MainMenu::kCreateSlotScreen];
    const Vector3f fieldAt(kCentreX, kNameY, 0.0f);
    // The field is made by hand instead of through the button lambda, since its object carries the
    // label and the text input together and so has the label's scale.
    GameObject& field =
        object("Front End Name Field", &naming, fieldAt, Vector3f(kLabelScale, kLabelScale, 1.0f), true);
    Game::LabelWidget* fieldLabel = label(field, "", 2);
    auto* input = static_cast<Game::TextInputWidget*>(script(field, kTextInput));
    auto* nameScreen = static_cast<Game::SlotNameScreen*>(script(naming, kNameScreen));
    // The box hangs on the screen and not on the field, whose scale of 20 would multiply the box's
    // size.
    if (fieldLabel == nullptr || input == nullptr || nameScreen == nullptr || !box(naming, fieldAt) ||
        button("Front End Name Back", naming, kBackY, "BACK", menuObject, "OnBackToSlots") == nullptr)
        return false;
    input->textLabel = fieldLabel;
    input->maxLength = kNameLength;
    input->submitTarget = managed(menuObject);
    input->submitMessage = text("OnConfirmSlotName");
    nameScreen->inputObject = managed(field);

    // Place 3: the game screen's stack and the slot's name; its two show behaviours are greetings.
    GameObject& game = *screens[Game::MainMenu::kGameMenuScreen];
    auto* gameScreen = static_cast<Game::SelectGameScreen*>(script(game, kGameScreen));
    if (gameScreen == nullptr)
        return false;
    GameObject& slotName = object("Front End Game Slot Name", &game, Vector3f(kCentreX, kTitleY, 0),
                                  Vector3f(kLabelScale, kLabelScale, 1.0f));
    // Both greetings lie at the same point, y 320 - 36 = 284, and are handed to the screen as
    // separate behaviours for a first and a later show.
    GameObject& firstGreeting = object("Front End Game First Greeting", &game, Vector3f(kCentreX, kTitleY - 36, 0),
                                       Vector3f(kLabelScale, kLabelScale, 1.0f));
    GameObject& laterGreeting = object("Front End Game Later Greeting", &game, Vector3f(kCentreX, kTitleY - 36, 0),
                                       Vector3f(kLabelScale, kLabelScale, 1.0f));
    Game::LabelWidget* nameLabel = label(slotName, "", 2);
    Game::LabelWidget* first = label(firstGreeting, "WELCOME", 2);
    Game::LabelWidget* later = label(laterGreeting, "WELCOME BACK", 2);
    GameObject* back = button("Front End Game Back", game, kBackY, "BACK", menuObject, "OnBackToSlots");
    GameObject* options =
        button("Front End Game Options", game, kBackY + kStackStep, "OPTIONS", menuObject, "OnOpenOptions");
    GameObject* levels =
        button("Front End Game Levels", game, kBackY + 2 * kStackStep, "LEVELS", menuObject, "OnOpenLevelSelection");
    // CONTINUE and NEW GAME are made at the same place, 60 + 3 * 50 = 210; the game screen gets
    // them as the items for having a current level and for having none.
    GameObject* resume =
        button("Front End Game Continue", game, kBackY + 3 * kStackStep, "CONTINUE", menuObject, "OnContinue");
    GameObject* fresh =
        button("Front End Game New", game, kBackY + 3 * kStackStep, "NEW GAME", menuObject, "OnNewGame");
    // The pieces are checked together before any is stored, so the script's fields below are
    // filled from valid pointers only.
    if (nameLabel == nullptr || first == nullptr || later == nullptr || back == nullptr || options == nullptr ||
        levels == nullptr || resume == nullptr || fresh == nullptr)
        return false;
    gameScreen->baseItem = managed(*back);
    gameScreen->secondItem = managed(*options);
    gameScreen->lastLevelItem = managed(*levels);
    gameScreen->currentLevelItem = managed(*resume);
    gameScreen->noCurrentLevelItem = managed(*fresh);
    gameScreen->slotNameLabel = nameLabel;
    gameScreen->firstShowBehaviour = first;
    gameScreen->laterShowBehaviour = later;

    // Place 6: the credits, one line rolling up from the bottom; the whole screen takes the tap.
    if (GameObject* creditsScreen = screens[Game::MainMenu::kCreditsScreen])
    {
        auto* credits = static_cast<Game::CreditsScreen*>(script(*creditsScreen, kCreditsScreen));
        GameObject& roll = object("Front End Credits Roll", creditsScreen, Vector3f(kCentreX, kBackY, 0),
                                  Vector3f(kLabelScale, kLabelScale, 1.0f));
        auto* clip = static_cast<AnimationClip*>(
            ::Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        auto* animation = static_cast<Animation*>(AddComponentByName(roll, "Animation", nullptr));
        // Both arms return false. The text is set only when error is still empty, as for a clip or
        // animation that wasn't made, so a reason already given by a script or label is kept.
        if (credits == nullptr || label(roll, "THANK YOU FOR PLAYING", 2) == nullptr || clip == nullptr ||
            animation == nullptr)
            return error.empty() ? (error = "the credits cannot be made", false) : false;
        clip->ResetDefaults();
        clip->SetName("Credits Roll");
        clip->m_Legacy = true;
        clip->m_WrapMode = 1; // once
        Vector3Curve rise;
        // The keys hold positions relative to the parent; they equal world points here because the
        // credits screen lies at the origin with scale 1. The line goes from y 60 to 320 - 50 =
        // 270 in kCreditsRollSeconds.
        rise.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(kCentreX, kBackY, 0)));
        rise.curve.GetKeys().push_back(
            KeyframeTpl<Vector3f>(kCreditsRollSeconds, Vector3f(kCentreX, kTitleY - kStackStep, 0)));
        clip->m_PositionCurves.push_back(rise);
        sink.addComponent(clip);
        dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
        clips.push_back(PPtr<AnimationClip>(clip));
        animation->SetClips(clips);
        animation->SetClip(clip);
        // Loading the scene must not start the roll, as the credits are only one place of the
        // menu.
        animation->SetPlayAutomatically(false);
        sink.addComponent(animation);
        BoxCollider* tap = static_cast<BoxCollider*>(AddComponentByName(*creditsScreen, "BoxCollider", nullptr));
        if (tap == nullptr)
            return error = "the credits cannot take a tap", false;
        // The screen's object is at the origin, the bottom left corner, so the box is moved by
        // half the screen to cover x 0 to 640 and y 0 to 360.
        tap->SetCenter(Vector3f(kWidth / 2, kHeight / 2, 0.0f));
        tap->SetSize(Vector3f(kWidth, kHeight, 1.0f));
        sink.addComponent(tap);
        credits->creditsObject = managed(roll);
        credits->messageTarget = managed(menuObject);
    }
    // The options open the credits and the slot's deletion (place 9), which deletes it on "delete".
    if (GameObject* optionsScreen = screens[Game::MainMenu::kOptionsScreen];
        optionsScreen != nullptr && (button("Front End Options Credits", *optionsScreen, kBackY + 2 * kStackStep,
                                            "CREDITS", menuObject, "OnOpenCredits") == nullptr ||
                                     button("Front End Options Delete Slot", *optionsScreen, kBackY + 3 * kStackStep,
                                            "DELETE SLOT", menuObject, "OnOpenScreen9") == nullptr))
        return false;
    // The button that opens this place names it in its message, "OnOpenScreen9", so a change of
    // kDeleteSlotScreen needs that text changed too.
    if (GameObject* deletion = screens[kDeleteSlotScreen];
        deletion != nullptr && button("Front End Delete Slot Confirm", *deletion, kBackY + 2 * kStackStep,
                                      "YES, DELETE", menuObject, "OnDeleteSlot") == nullptr)
        return false;

    // Every other place: back to the game screen (options through its own close).
    for (int32_t i = 0; i < Game::MainMenu::kScreenCount; ++i)
    {
        // The slots have no back button, the name and game screens were given theirs above, and
        // the credits end by a tap. The rest share the height kBackY, so one "screen-back" point
        // serves them all.
        if (i == Game::MainMenu::kSlotScreen || i == Game::MainMenu::kCreateSlotScreen ||
            i == Game::MainMenu::kGameMenuScreen || i == Game::MainMenu::kCreditsScreen || screens[i] == nullptr)
            continue;
        const char* message = i == Game::MainMenu::kOptionsScreen       ? "OnCloseOptions"
                              : i == Game::MainMenu::kLevelChosenScreen ? "OnBackToLevelSelection"
                                                                        : "OnOpenGameMenu";
        if (button("Front End Screen " + std::to_string(i) + " Back", *screens[i], kBackY, "BACK", menuObject,
                   message) == nullptr)
            return false;
    }

    // Place 4: one entry a level of the loader's list in a row (a click on the centred one plays it,
    // on another centres it and shows its texts), the centred level's title and description, and
    // "play"; place 5 starts the chosen level.
    if (GameObject* levelScreen = screens[Game::MainMenu::kLevelScreen])
    {
        auto* selection = static_cast<Game::SelectLevelScreen*>(script(*levelScreen, kLevelScreenScript));
        GameObject& list =
            object("Front End Level List", levelScreen, Vector3f(kCentreX, kLevelRowY, 0), Vector3f(1, 1, 1));
        auto* centring = static_cast<Game::CenterOnChild*>(script(list, kCenterOnChild));
        GameObject& titleObject = object("Front End Level Title", levelScreen, Vector3f(kCentreX, kLevelTitleY, 0),
                                         Vector3f(kLabelScale, kLabelScale, 1.0f));
        GameObject& descriptionObject =
            object("Front End Level Description", levelScreen, Vector3f(kCentreX, kLevelDescriptionY, 0),
                   Vector3f(kLabelScale, kLabelScale, 1.0f));
        Game::LabelWidget* title = label(titleObject, "", 2);
        Game::LabelWidget* description = label(descriptionObject, "", 2);
        // PLAY sends to the level screen, which knows the centred entry, whereas START on the next
        // place sends to the menu.
        if (selection == nullptr || centring == nullptr || title == nullptr || description == nullptr ||
            button("Front End Level Play", *levelScreen, kBackY + kStackStep, "PLAY", *levelScreen, "Play") == nullptr)
            return false;
        const int32_t count = int32_t(levelNames.size());
        const float width = LevelEntryWidth(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const std::string name = "Front End Level " + std::to_string(i);
            std::string words = levelNames[size_t(i)];
            // The cast matters: std::toupper is undefined for a negative value, which a plain char
            // can hold for bytes above 127.
            for (char& c : words)
                c = char(std::toupper(static_cast<unsigned char>(c)));
            GameObject* entryObject = buttonAt(name, list, LevelEntryX(i, count), kLevelRowY, width, words.c_str(),
                                               *levelScreen, "OnEntryClicked");
            // The centring list calls back once it settles; at once here, so the click's second
            // message refreshes the texts.
            auto* refresh = entryObject == nullptr
                                ? nullptr
                                : static_cast<Game::ButtonMessage*>(script(*entryObject, kButtonMessage));
            auto* entry = entryObject == nullptr
                              ? nullptr
                              : static_cast<Game::LevelListEntry*>(script(*entryObject, kLevelEntry));
            if (refresh == nullptr || entry == nullptr)
                return false;
            refresh->target = managed(*levelScreen);
            refresh->messageName = text("OnCentered");
            // The entry's index counts from 0 and must match the loader's order, while the
            // description counts from 1: the first entry gets levelNumber 0 and "LEVEL 1".
            entry->titleKey = text(words.c_str());
            entry->descriptionKey = text(("LEVEL " + std::to_string(i + 1)).c_str());
            entry->levelNumber = i;
            if (i == 0)
                selection->defaultEntry = entry;
        }
        // An empty list is an error only when the level screen is built, as it would have no
        // default entry. The loop above is harmless then, since the width for 0 entries is a
        // constant.
        if (count == 0)
            return error = "the level screen lists no level", false;
        selection->centerList = centring;
        selection->titleLabel = title;
        selection->descriptionLabel = description;
        selection->transitionTime = 0.5f;
    }
    if (GameObject* chosen = screens[Game::MainMenu::kLevelChosenScreen];
        chosen != nullptr && button("Front End Level Start", *chosen, kBackY + 2 * kStackStep, "START", menuObject,
                                    "OnStartLevel") == nullptr)
        return false;
    return true;
}
} // namespace FrontEndScene
