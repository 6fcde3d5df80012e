/*
 * Assembles ropes from the components below them and later logs where ropes, dented surfaces and
 * particle effects stand. Start fills each rope once, and Update does nothing until a frame listed
 * in reportFrames, when it walks the three arrays in turn. MachinePoint gives positions one
 * format, and MachineLog adds the prefix.
 */
#include "Game/Graphs/Check/MachinePartsCheck.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cstdio>
#include <string>

QV_DEFINE_TYPE(Game::MachinePartsCheck, "", "MachinePartsCheck")
{
    t.Method<&MachinePartsCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&MachinePartsCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
void MachineLog(const std::string& text)
{
    GraphRuntime::LogInfo(System::String::FromUtf8("machine check: " + text));
}

std::string MachinePoint(TarvoEngine::Vector3 p)
{
    char text[96];
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", double(p.x), double(p.y), double(p.z));
    return text;
}
} // namespace

// The deepest vertex is the one with the smallest local z, the first one on a tie. It counts as a
// dent only if it lies below the first or the last vertex, which serve as the reference: z values
// of 0, -0.2, 0 report -0.200, while 0, 0, 0 or an even -0.2 throughout report flat. The surface
// must not be null; Update tests it before calling.
std::string DentSummary(const qv::Ref<TouchDentMesh>& surface)
{
    qv::Ref<TarvoEngine::MeshFilter> filter = surface->get_gameObject()->GetComponent<TarvoEngine::MeshFilter>();
    qv::Ref<TarvoEngine::Mesh> mesh = filter ? filter->get_mesh() : nullptr;
    qv::Ref<qv::Array<TarvoEngine::Vector3>> vertices = mesh ? mesh->get_vertices() : nullptr;
    int32_t deepest = -1;
    for (int32_t i = 0; !vertices.IsNull() && i < vertices->Length(); ++i)
        if (deepest < 0 || vertices->Data()[i].z < vertices->Data()[deepest].z)
            deepest = i;
    // With no filter, mesh or vertices, deepest is still -1, and testing that first keeps the
    // array from being indexed.
    if (deepest < 0 || !(vertices->Data()[deepest].z < vertices->Data()[0].z ||
                         vertices->Data()[deepest].z < vertices->Data()[vertices->Length() - 1].z))
        return "flat";
    const TarvoEngine::Vector3 local = vertices->Data()[deepest];
    char depth[32];
    std::snprintf(depth, sizeof depth, "%.3f", double(local.z));
    // The depth stays in local space, so moving or turning the object does not change it; only the
    // place is converted to world space.
    return std::string("deepest z ") + depth + " at " + MachinePoint(surface->get_transform()->TransformPoint(local));
}

void MachinePartsCheck::Start()
{
    if (ropes.IsNull())
        return;
    for (const qv::Ref<VerletRope>& rope : *ropes)
    {
        if (!rope)
            continue;
        qv::Ref<TarvoEngine::GameObject> go = rope->get_gameObject();
        // All nodes are added before the first link, so a rope has its full set of nodes when
        // links arrive.
        for (const qv::Ref<VerletRopeNode>& node : *go->GetComponentsInChildren<VerletRopeNode>())
            rope->AddNode(node);
        for (const qv::Ref<VerletRopeLink>& link : *go->GetComponentsInChildren<VerletRopeLink>())
            rope->AddLink(link);
    }
}

void MachinePartsCheck::Update()
{
    if (reportFrames.IsNull())
        return;
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    bool due = false;
    // The matches are folded into one flag, so a frame listed twice still gives one report.
    for (int32_t f : *reportFrames)
        due = due || f == frame;
    if (!due)
        return;
    // Each array is optional by itself: a null array or an empty slot drops its own lines and
    // leaves the others.
    if (!ropes.IsNull())
        for (const qv::Ref<VerletRope>& rope : *ropes)
        {
            if (!rope)
                continue;
            const std::string name = rope->get_gameObject()->get_name()->ToUtf8();
            // Numbering restarts for each rope and advances once per node; an anchor line does not
            // use up a number.
            int i = 0;
            for (const qv::Ref<VerletRopeNode>& n : *rope->get_gameObject()->GetComponentsInChildren<VerletRopeNode>())
            {
                if (n->IsAnchored())
                    MachineLog("rope " + name + " anchor at " + MachinePoint(n->AnchorPosition()));
                MachineLog("rope " + name + " node " + std::to_string(i++) + " at " + MachinePoint(n->get_position()));
            }
        }
    if (!surfaces.IsNull())
        for (const qv::Ref<TouchDentMesh>& surface : *surfaces)
            if (surface)
                MachineLog("surface " + surface->get_gameObject()->get_name()->ToUtf8() + " " + DentSummary(surface));
    if (!effects.IsNull())
        for (const qv::Ref<TarvoEngine::ParticleSystem>& effect : *effects)
            if (effect)
                MachineLog("effect " + effect->get_gameObject()->get_name()->ToUtf8() + " at " +
                           MachinePoint(effect->get_transform()->get_position()) + " with " +
                           std::to_string(effect->get_particleCount()) + " particles");
}
} // namespace Game
