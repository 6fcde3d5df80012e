/*
 * Loads levels and assets for visual script nodes and registers those nodes with reflection. Both
 * level nodes wrap their scene call in a callable and pass it to the shared Load, which either
 * runs it blocking and raises Loaded at once, or keeps the returned operation for Update to poll.
 * The fields waiting and operation carry that state between calls. The asset functions at the end
 * are plain helpers for looking up a resource and logging a failed lookup.
 */
#include "Game/VisualScripting/Nodes/LoadingNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Managed/TarvoEngine/SceneManagement.h"
#include "Platform/ClassLibrary/System/EventArgs.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::LevelLoadNode, "", "LevelLoadNode")
{
    // The attribute marks Update as a driven method; background loads depend on it being called
    // repeatedly, since nothing else here raises Loaded for them.
    t.Method<&Game::LevelLoadNode::Update>("Update").Attr(&MetaDrivenUpdate::s_Type);
}
QV_DEFINE_TYPE(Game::LoadLevelNode, "", "LoadLevelNode")
{
    DescribeNode(t, "Load Level", "Actions/Level");
}
QV_DEFINE_TYPE(Game::LoadLevelByIndexNode, "", "LoadLevelByIndexNode")
{
    DescribeNode(t, "Load Level By Index", "Actions/Level");
}
QV_DEFINE_NESTED_DELEGATE(Game::LevelLoadNode::Handler, "", "Handler", Game::LevelLoadNode)
#define GAME_DEFINE_LOAD_ASSET_NODE_(Name, Friendly, T, Kind, Derived)                                                 \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, "Actions/Assets");                                                                   \
        t.Method<&Game::Name::In>("In").Attr(&MetaAssetKind::s_Type, #Kind);                                           \
    }
GAME_LOAD_ASSET_NODES(GAME_DEFINE_LOAD_ASSET_NODE_)
#undef GAME_DEFINE_LOAD_ASSET_NODE_

namespace Game
{
using TarvoEngine::SceneManagement::LoadSceneMode;
using TarvoEngine::SceneManagement::SceneManager;

namespace
{
LoadSceneMode ModeOf(bool unloadOthers)
{
    return unloadOthers ? LoadSceneMode::Single : LoadSceneMode::Additive;
}
} // namespace

// The callable gets true for a blocking load and false for a background one, and only the
// background result is used. As the template body is in this file, callers must be here too. The
// level text serves the failure message alone.
template <class Start> void LevelLoadNode::Load(bool blockUntilLoaded, Start start, qv::Ref<System::String> level)
{
    if (blockUntilLoaded)
    {
        start(true);
        RaiseEvent(Loaded, this, [] { return System::EventArgs::get_Empty(); });
        return;
    }
    waiting = true;
    operation = start(false);
    // Update dereferences operation whenever waiting is set, so waiting must not stay true with a
    // null operation.
    if (operation.IsNull())
    {
        // The engine has logged why; nothing will finish, so the node stops waiting.
        waiting = false;
        GraphRuntime::Log(System::String::Concat(QV_STR(u"Load Level: the level "), level,
                                                 QV_STR(u" did not start loading in the background")),
                          2);
    }
}

void LevelLoadNode::Update()
{
    // The order matters: operation is null when no load is pending, so waiting has to be tested
    // first.
    if (waiting && operation->get_isDone())
    {
        waiting = false;
        // Nothing reads a finished operation: dropping it lets the collector give its native back.
        operation = nullptr;
        // Raised after both fields are cleared, so a handler that starts another load from here
        // does not have its new state overwritten.
        RaiseEvent(Loaded, this, [] { return System::EventArgs::get_Empty(); });
    }
}

void LoadLevelNode::In(qv::Ref<System::String> levelName, bool unloadOthers, bool blockUntilLoaded)
{
    // Capturing by reference works because Load calls the lambda before it returns and does not
    // keep it.
    Load(
        blockUntilLoaded,
        [&](bool blocking) -> qv::Ref<TarvoEngine::AsyncOperation>
        {
            if (!blocking)
                return SceneManager::LoadSceneAsync(levelName, ModeOf(unloadOthers));
            SceneManager::LoadScene(levelName, ModeOf(unloadOthers));
            // A blocking load has no operation to poll, and Load ignores this value.
            return nullptr;
        },
        System::String::Concat(QV_STR(u"\""), levelName, QV_STR(u"\"")));
}

// Follows the same path as loading by name; for index 3 a failed start is logged as "Load Level:
// the level at index 3 did not start loading in the background".
void LoadLevelByIndexNode::In(int32_t levelIndex, bool unloadOthers, bool blockUntilLoaded)
{
    Load(
        blockUntilLoaded,
        [&](bool blocking) -> qv::Ref<TarvoEngine::AsyncOperation>
        {
            if (!blocking)
                return SceneManager::LoadSceneAsync(levelIndex, ModeOf(unloadOthers));
            SceneManager::LoadScene(levelIndex, ModeOf(unloadOthers));
            return nullptr;
        },
        System::String::Concat(QV_STR(u"at index "), System::Convert::ToString(levelIndex)));
}

qv::Ref<TarvoEngine::Object> LoadResource(qv::Ref<System::String> assetPath)
{
    return TarvoEngine::Resources::Load(assetPath);
}

// Only logs; it neither throws nor changes any node, so the caller decides how to go on.
void WarnAssetNotLoaded(qv::Ref<System::String> assetPath)
{
    GraphRuntime::Log(System::String::Concat(QV_STR(u"Load asset: nothing of the node's type was found at the path \""),
                                             assetPath, QV_STR(u"\" in the resources")),
                      1);
}
} // namespace Game
