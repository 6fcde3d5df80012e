/*
 * Gives a line renderer and a mesh object their shapes once, in Start, and draws a quad and a line
 * strip in immediate mode each time OnPostRender runs. Start makes the two materials OnPostRender
 * needs before it looks for the scene objects, so the immediate drawing still takes place when one
 * of those objects is missing. The line and the mesh get materials of their own, which this script
 * does not keep.
 */
#include "Managed/PlayerCheck/ScriptDrawCheck.h"

#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Graphics.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Runtime/Core/Logging/Log.h"

#include <initializer_list>

QV_DEFINE_TYPE(PlayerCheck::ScriptDrawCheck, "PlayerCheck", "ScriptDrawCheck")
{
    t.Method<&ScriptDrawCheck::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&ScriptDrawCheck::OnPostRender>("OnPostRender", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
// Makes a new material on each call, so no two shapes share a colour. The parameter is a reference
// to an array of exactly three floats, so another length does not compile; alpha is fixed at 1.
qv::Ref<TarvoEngine::Material> UnlitMaterial(const float (&rgb)[3])
{
    qv::Ref<TarvoEngine::Material> material =
        TarvoEngine::Material::Create(TarvoEngine::Shader::Find(QV_STR(u"Unlit/Color")));
    material->set_color(TarvoEngine::Color{rgb[0], rgb[1], rgb[2], 1.0f});
    return material;
}

// Keeps order and duplicates, which the triangle indices rely on.
template <class T> qv::Ref<System::Collections::Generic::List<T>> ListOf(std::initializer_list<T> items)
{
    qv::Ref<System::Collections::Generic::List<T>> list = qv::New<System::Collections::Generic::List<T>>();
    for (const T& item : items)
        list->Add(item);
    return list;
}
} // namespace

void ScriptDrawCheck::Start()
{
    m_Quad = UnlitMaterial(kScriptDrawQuad);
    m_Strip = UnlitMaterial(kScriptDrawStrip);
    qv::Ref<TarvoEngine::GameObject> lineObject = TarvoEngine::GameObject::Find(QV_STR(u"ScriptDraw.Line"));
    qv::Ref<TarvoEngine::GameObject> meshObject = TarvoEngine::GameObject::Find(QV_STR(u"ScriptDraw.Mesh"));
    if (lineObject == nullptr || meshObject == nullptr)
    {
        PrintToConsole("ScriptDrawCheck: the line or the mesh object is missing\n");
        return;
    }
    qv::Ref<TarvoEngine::LineRenderer> line = lineObject->GetComponent<TarvoEngine::LineRenderer>();
    line->set_sharedMaterial(UnlitMaterial(kScriptDrawLine));
    line->set_useWorldSpace(true);
    // The count comes first so that points 0 to 2 exist when the calls below set them.
    line->set_positionCount(3);
    line->SetPosition(0, TarvoEngine::Vector3{-2.0f, -1.0f, 0.0f});
    line->SetPosition(1, TarvoEngine::Vector3{0.0f, -1.0f, 0.0f});
    line->SetPosition(2, TarvoEngine::Vector3{2.0f, -1.0f, 0.0f});
    line->set_startWidth(0.1f);
    line->set_endWidth(0.5f);

    // A square from (-2.5, 0.5) to (-1.5, 1.5), both sides drawn.
    qv::Ref<TarvoEngine::Mesh> mesh = TarvoEngine::Mesh::Create();
    using TarvoEngine::Vector3;
    mesh->SetVertices(
        ListOf<Vector3>({{-2.5f, 0.5f, 0.0f}, {-1.5f, 0.5f, 0.0f}, {-1.5f, 1.5f, 0.0f}, {-2.5f, 1.5f, 0.0f}}));
    // The vertices run round the square from its lower left corner. 0 1 2 and 0 2 3 cover it; 0 2
    // 1 and 0 3 2 are the same triangles wound the other way, so one pair survives back-face
    // culling from either side.
    mesh->SetTriangles(ListOf<int32_t>({0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2}), 0);
    meshObject->GetComponent<TarvoEngine::MeshFilter>()->set_sharedMesh(mesh);
    meshObject->GetComponent<TarvoEngine::MeshRenderer>()->set_sharedMaterial(UnlitMaterial(kScriptDrawMesh));
    PrintToConsole("ScriptDrawCheck: %d points, %d vertices\n", 3, static_cast<int>(mesh->get_vertexCount()));
}

void ScriptDrawCheck::OnPostRender()
{
    // Null until Start has run. Start sets m_Strip right after m_Quad, so this test covers both.
    if (m_Quad == nullptr)
        return;
    TarvoEngine::GL::PushMatrix();
    // Replaces the current matrices, hence the push before it and the pop at the end.
    TarvoEngine::GL::LoadOrtho();
    m_Quad->SetPass(0);
    TarvoEngine::GL::Begin(TarvoEngine::GL::QUADS);
    TarvoEngine::GL::Vertex3(0.0f, 0.0f, 0.0f);
    TarvoEngine::GL::Vertex3(0.0f, 1.0f, 0.0f);
    TarvoEngine::GL::Vertex3(1.0f, 1.0f, 0.0f);
    TarvoEngine::GL::Vertex3(1.0f, 0.0f, 0.0f);
    TarvoEngine::GL::End();
    // The strip comes second so that it lands on the quad, which fills the viewport.
    m_Strip->SetPass(0);
    TarvoEngine::GL::Begin(TarvoEngine::GL::LINE_STRIP);
    TarvoEngine::GL::Vertex3(0.1f, 0.5f, 0.0f);
    TarvoEngine::GL::Vertex3(0.5f, 0.5f, 0.0f);
    TarvoEngine::GL::Vertex3(0.9f, 0.5f, 0.0f);
    TarvoEngine::GL::End();
    TarvoEngine::GL::PopMatrix();
}
} // namespace PlayerCheck
