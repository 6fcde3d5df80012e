#pragma once
// The level and asset loading nodes. "Load Level" and "Load Level By Index" (under "Actions/Level";
// sockets Level Name or Level Index, Unload Others (default true), Block Until Loaded (default
// true)): a blocking load hands the scene to the engine (replacing the loaded ones, or additive
// without Unload Others) and raises Loaded before In returns; a background load raises it from the
// driven update that first finds the operation done, once for the latest request. When the engine
// refuses a background load (no operation) the node logs it once and raises nothing. The thirteen
// asset nodes (under "Actions/Assets") load Asset Path from the resources and keep it only when it
// is of their exact type (Material and TextAsset also take derived types), warning otherwise.
#include "Game/VisualScripting/Nodes/NodeEvents.h"
#include "Game/VisualScripting/Nodes/SetterNodes.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Font.h"
#include "Managed/TarvoEngine/GUISkin.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Light.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/YieldInstructions.h"

namespace Game
{
// The two level nodes' state and Loaded; the members differ in how they name the scene.
#define GAME_LOAD_LEVEL_FIELDS(F)                                                                                      \
    F(private, bool, waiting, )                                                                                        \
    F(private, qv::Ref<TarvoEngine::AsyncOperation>, operation, )                                                      \
    F(private_nonserialized, qv::Ref<Handler>, Loaded, )
class LevelLoadNode : public OutNode
{
    QV_CLASS(LevelLoadNode, OutNode)
    GAME_NODE_HANDLER
    QV_FIELDS(LevelLoadNode, GAME_LOAD_LEVEL_FIELDS)
    GAME_NODE_EVENT(Loaded)
  public:
    void Update();

  protected:
    // blocking: the load is started and Loaded raised at once; otherwise started gives the operation.
    template <class Start> void Load(bool blockUntilLoaded, Start start, qv::Ref<System::String> level);
};
#undef GAME_LOAD_LEVEL_FIELDS

class LoadLevelNode final : public LevelLoadNode
{
    QV_CLASS(LoadLevelNode, LevelLoadNode)
  public:
    LoadLevelNode() = default;
    void In(qv::Ref<System::String> levelName, bool unloadOthers, bool blockUntilLoaded);
};

class LoadLevelByIndexNode final : public LevelLoadNode
{
    QV_CLASS(LoadLevelByIndexNode, LevelLoadNode)
  public:
    LoadLevelByIndexNode() = default;
    void In(int32_t levelIndex, bool unloadOthers, bool blockUntilLoaded);
};

// The warning of an asset node that found nothing of its type under the path.
void WarnAssetNotLoaded(qv::Ref<System::String> assetPath);
// The asset under the path when it is a T (by exact type unless derived types count), else null.
template <class T, bool kDerived> qv::Ref<T> AssetOfType(qv::Ref<TarvoEngine::Object> asset)
{
    if (asset.IsNull())
        return nullptr;
    if constexpr (kDerived)
        return qv::As<T>(asset);
    else
        return asset->GetClass() == qv::TypeOf<T>() ? static_cast<T*>(asset.get()) : nullptr;
}
qv::Ref<TarvoEngine::Object> LoadResource(qv::Ref<System::String> assetPath);

// X(Class, friendly name, T, asset kind, derived types accepted)
// clang-format off
#define GAME_LOAD_ASSET_NODES(X) \
    X(LoadAudioClipNode, "Load AudioClip", TarvoEngine::AudioClip, 1, false) \
    X(LoadCubemapNode, "Load Cubemap", TarvoEngine::Cubemap, 2, false) \
    X(LoadFlareNode, "Load Flare", TarvoEngine::Flare, 3, false) \
    X(LoadFontNode, "Load Font", TarvoEngine::Font, 4, false) \
    X(LoadGUISkinNode, "Load GUISkin", TarvoEngine::GUISkin, 5, false) \
    X(LoadMaterialNode, "Load Material", TarvoEngine::Material, 6, true) \
    X(LoadMeshNode, "Load Mesh", TarvoEngine::Mesh, 7, false) \
    X(LoadPhysicMaterialNode, "Load PhysicMaterial", TarvoEngine::PhysicMaterial, 9, false) \
    X(LoadPhysicMaterial2DNode, "Load PhysicMaterial2D", TarvoEngine::PhysicsMaterial2D, 9, false) \
    X(LoadPrefabNode, "Load Prefab", TarvoEngine::GameObject, 10, false) \
    X(LoadShaderNode, "Load Shader", TarvoEngine::Shader, 12, false) \
    X(LoadTextAssetNode, "Load TextAsset", TarvoEngine::TextAsset, 13, true) \
    X(LoadTexture2DNode, "Load Texture2D", TarvoEngine::Texture2D, 14, false)
// clang-format on
#define GAME_DECLARE_LOAD_ASSET_NODE_(Name, Friendly, T, Kind, Derived)                                                \
    class Name final : public OutNode                                                                                  \
    {                                                                                                                  \
        QV_CLASS(Name, OutNode)                                                                                        \
      public:                                                                                                          \
        Name() = default;                                                                                              \
        void In(qv::Ref<System::String> assetPath, qv::Ref<T>& loadedAsset)                                            \
        {                                                                                                              \
            loadedAsset = AssetOfType<T, Derived>(LoadResource(assetPath));                                            \
            if (loadedAsset == nullptr)                                                                                \
                WarnAssetNotLoaded(assetPath);                                                                         \
        }                                                                                                              \
    };
GAME_LOAD_ASSET_NODES(GAME_DECLARE_LOAD_ASSET_NODE_)
#undef GAME_DECLARE_LOAD_ASSET_NODE_

#define GAME_LOADING_NODE_WITH_HANDLER_CLASSES(X) X(LevelLoadNode)
#define GAME_LOADING_NODE_CLASSES(X) X(LoadLevelNode) X(LoadLevelByIndexNode)
} // namespace Game
