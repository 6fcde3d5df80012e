#include "Game/Scripts/Nodes/CameraCullingMaskNode.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/Qorvex/Reflection.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <utility>

QV_DEFINE_TYPE(Game::SetCameraCullingMaskNode, "", "SetCameraCullingMaskNode")
{
    t.Attr(&MetaNodePath::s_Type, "Actions/Plinket");
    t.Attr(&MetaFriendlyName::s_Type, "Set camera culling mask");
    t.Attr(&MetaDescription::s_Type, "Enables or disables a layer in the cameras culling mask");
    t.Attr(&MetaToolTip::s_Type, "Changes the culling mask on a camera to enable/disable a layer ");
    t.Method<&SetCameraCullingMaskNode::In>("In");
    t.Method<&SetCameraCullingMaskNode::get_Out>("get_Out");
}

namespace Game
{
namespace
{
// The (graph, layer name) pairs already warned about. Kept for the process: an entry is a few bytes
// and only bad scene data makes one.
struct WarnedLayers
{
    std::mutex lock;
    std::set<std::pair<int64_t, std::string>> pairs;
};
WarnedLayers& Warned()
{
    static WarnedLayers warned;
    return warned;
}
// True the first time only for this key and name.
bool FirstWarning(int64_t key, std::string name)
{
    WarnedLayers& warned = Warned();
    std::lock_guard<std::mutex> hold(warned.lock);
    return warned.pairs.emplace(key, std::move(name)).second;
}
} // namespace

void SetCameraCullingMaskNode::SetParent(qv::Ref<TarvoEngine::GameObject> parent)
{
    m_Parent = parent;
    m_WarningKey = 0;
}

int64_t SetCameraCullingMaskNode::WarningKey()
{
    if (m_WarningKey != 0)
        return m_WarningKey;
    // Even keys are parents' instance IDs (a scene object loaded again keeps its ID, so its graph
    // does not warn again), odd ones the own serials of nodes without a parent.
    static std::atomic<int64_t> serial{0};
    const int32_t parent = qv::IsLive(m_Parent.get()) ? m_Parent->GetInstanceID() : 0;
    m_WarningKey = parent != 0 ? int64_t(parent) * 2 : (serial.fetch_add(1, std::memory_order_relaxed) + 1) * 2 + 1;
    return m_WarningKey;
}

void SetCameraCullingMaskNode::In(qv::Ref<TarvoEngine::Camera> Camera, qv::Ref<System::String> Layer, bool Enabled)
{
    if (!qv::IsLive(Camera.get()))
        qv::ThrowNullReference();
    const int32_t layer = TarvoEngine::LayerMask::NameToLayer(Layer);
    if (layer < 0 || layer > 31)
    {
        // Without a layer its bit would be bit 31's: the mask stays as it is.
        if (FirstWarning(WarningKey(), Layer.IsNull() ? std::string() : Layer->ToUtf8()))
            TarvoEngine::Debug::LogWarning(System::String::Concat(GraphRuntimeLiterals::CullingMaskNoLayer(), Layer));
        return;
    }
    const uint32_t bit = 1u << uint32_t(layer);
    const uint32_t mask = uint32_t(Camera->get_cullingMask());
    Camera->set_cullingMask(int32_t(Enabled ? (mask | bit) : (mask & ~bit)));
}
} // namespace Game
