#pragma once
// The title variant ("title"): the first scene ("Title", level0) with the title sequence, its title
// object (a camera at depth 1 clearing the whole screen to the title colour), its first and
// unsupported-device screens, and under an inactive holder the level loader and the loading screen
// it copies when it wakes; and the front-end stand-in ("FrontEnd", level1): one camera at depth 0
// clearing to the marker colour. Once the loading screen has covered the screen, the title object
// goes and the stand-in loads beside the first scene, so a finished run shows the marker.
// Tests/Classes/PlayerEndToEnd.py (case title) plays it.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <functional>
#include <string>
#include <vector>

class Object;
class GameObject;
namespace qv
{
struct TypeInfo;
}
namespace Game
{
class LevelLoader;
}

namespace TitleScene
{
// The indices of ScriptClasses().
enum Script : size_t
{
    kTitleSequence,
    kLevelLoader,
    kLoadingScreen,
    kScriptCount
};
const std::vector<const qv::TypeInfo*>& ScriptClasses();

constexpr const char* kTitleSceneName = "Title";
// The title camera's and the stand-in's colours (0-1).
constexpr float kTitleColour[3] = {0.8f, 0.1f, 0.1f};
constexpr float kMarkerColour[3] = {0.1f, 0.7f, 0.4f};

struct Sink
{
    std::function<void(GameObject&, Vector3f)> place;
    std::function<void(Object*)> addComponent;
    std::function<ScriptingObjectPtr(GameObject&, size_t)> addScript;
    // When set, fills the copied loader's level list (else it lists none).
    std::function<void(Game::LevelLoader&)> listLevels;
};

// The first scene's objects through the sink; false with the reason.
bool BuildTitle(Sink& sink, std::string& error);

// The banner variant's scripts (indices of BannerScriptClasses()), made beside the title's.
enum BannerScript : size_t
{
    kBannerTexts,
    kBannerEventCamera,
    kBannerTexture,
    kBannerPromo,
    kBannerButton,
    kBannerScriptCount
};
const std::vector<const qv::TypeInfo*>& BannerScriptClasses();
constexpr const char* kBannerLanguage = "English";
constexpr int kBannerLayer = 5;
// The banner's screen, in the camera's units (pixels of the player's default screen).
constexpr float kBannerScreenWidth = 640.0f, kBannerScreenHeight = 360.0f;
// The banner over the title: a text manager holding `language` (its name the first image's), a
// camera on the banner layer with its event camera, and the banner with its two texture widgets
// and its button (a collider over the banner and the click receiver, which sends the banner its
// click), downloading from `base` ("https://host:port/").
bool BuildBanner(Sink& sink, const std::string& base, Object& language, std::string& error);
// The stand-in's camera: its object, transform and camera, in write order.
std::vector<Object*> BuildFrontEnd();
} // namespace TitleScene
