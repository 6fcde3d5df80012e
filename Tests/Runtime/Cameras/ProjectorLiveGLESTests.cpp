// A projector on the machine's OpenGL ES driver: its material paints the receiver's pixels inside
// its frustum only, and the receiver keeps its own colour elsewhere.
#include "Runtime/Cameras/RenderLoops/ProjectorNodes.h"
#include "Runtime/GfxDevice/DeviceDrawHelpers.h"
#include "Runtime/GfxDevice/RenderNodeCallbacks.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/BaseRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Runtime/Graphics/ImmediateDrawingLiveSupport.h"

#include <gtest/gtest.h>

namespace
{
// Inside the projector's 0..1 square its colour, else nothing.
const char* const kProjectedColorGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "uniform highp mat4 tarvo_Projector;\n"
    "in highp vec4 _glesVertex;\n"
    "out highp vec4 projected;\n"
    "void main() {\n"
    "  projected = tarvo_Projector * _glesVertex;\n"
    "  gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform mediump vec4 _Color;\n"
    "in highp vec4 projected;\n"
    "out mediump vec4 color;\n"
    "void main() {\n"
    "  highp vec2 uv = projected.xy / projected.w;\n"
    "  if (any(lessThan(uv, vec2(0.0))) || any(greaterThan(uv, vec2(1.0)))) discard;\n"
    "  color = _Color;\n"
    "}\n"
    "#endif\n";

// Undoes what the test put into the node by hand: first the mesh data set by SetMeshNodeData, then
// the references, among them the material data acquired for its slot.
void ReleaseReceiver(RenderNode* nodes, int index)
{
    MeshNodeCleanup(nodes, index);
    BaseRenderer::ReleaseNodeReferences(nodes[index]);
}

// Owns the GameObjects a test makes. They are destroyed before the base class's TearDown, while
// what that fixture set up still exists.
class ProjectorLiveTest : public ImmediateDrawingLiveTest
{
  protected:
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObjectTree(go);
        ImmediateDrawingLiveTest::TearDown();
    }
    std::vector<GameObject*> m_Objects;
};
} // namespace

TEST_F(ProjectorLiveTest, TheProjectorPaintsTheReceiverInsideItsFrustumOnly)
{
    Material* grey = ColorMaterial(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
    Material* red = NewMaterial(LiveShader("Test/Projected", kProjectedColorGLSL));
    ASSERT_NE(nullptr, grey);
    ASSERT_NE(nullptr, red);
    red->SetColor(FastPropertyName("_Color").index, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    std::unique_ptr<LiveQuadMesh> quad = QuadMesh();

    // The camera at the origin looking along +z; the receiver a quad 8 units wide at depth 5.
    ClearAll(0.0f, 0.0f, 1.0f);
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    // OpenGL view space looks along -z, so the flip turns the receiver's depth of +5 into -5, in
    // front of the camera.
    view.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    world.SetScale(Vector3f(8.0f, 8.0f, 1.0f));
    // Row 2, column 3 is the z translation; setting it directly leaves the scale in place.
    world.Get(2, 3) = 5.0f;
    D().SetProjectionMatrix(projection);
    D().SetViewMatrix(view);
    int32_t channels = -1;
    ASSERT_TRUE(grey->SetPass(0, *GetGlobalPassContextPtr(), 0, &channels));
    // Lays down the receiver's own grey first. DrawProjectorNode adds just the projector's
    // material, so without this draw the outside probes would not find grey.
    DrawMeshWithPass(D(), static_cast<uint32_t>(channels), quad->data, 1, world, 0);

    RenderNodeQueue queue(kMemTempJobAlloc);
    // Node 0 of the queue. It is filled completely before AppendProjectorNodes, which looks for
    // receivers among the nodes already there.
    RenderNode& receiver = queue.GetNode(queue.Grow(1));
    receiver.worldMatrix = world;
    // Centre and half-sizes: the 8-unit quad reaches 4 units each way and is nearly flat in z. The
    // projector finds its receivers by this box, not by the mesh.
    receiver.worldAABB = AABB(Vector3f(0, 0, 5), Vector3f(4, 4, 0.01f));
    receiver.materialCount = 1;
    receiver.materials = static_cast<RenderNodeMaterial*>(queue.Allocate(sizeof(RenderNodeMaterial)));
    // The acquired reference belongs to the node from here on and is given back by its cleanup
    // callback.
    receiver.materials[0] = RenderNodeMaterial{grey->AcquireSharedDataForRender(), -1};
    receiver.subMeshStart = 1; // the quad's two triangles
    SetMeshNodeData(receiver, quad->data);
    receiver.cleanupCallback = &ReleaseReceiver;

    // An orthographic projector at the origin covering x and y in -1..1.
    GameObject* owner = MakeGameObject("Projector", false);
    // Registered at once, so that a failing assertion further down still leaves it to TearDown.
    m_Objects.push_back(owner);
    ProjectorRecord record;
    record.transform = owner->QueryComponent<Transform>();
    record.orthographic = true;
    record.orthographicSize = 1.0f;
    record.material = red->GetInstanceID();
    ProjectorMap map;
    // The map holds a pointer, so the record has to live until the projector node has been
    // appended.
    map[2000] = &record;
    // With the receiver as node 0, the one appended node has index 1, which is the index drawn
    // below.
    ASSERT_EQ(1u, AppendProjectorNodes(queue, map, nullptr));
    PassContext passState;
    // The draw works on a copy of the global pass state, which already reflects the grey pass.
    passState.CopyFrom(*GetGlobalPassContextPtr());
    DrawProjectorNode(queue, 1, passState);

    // x = ±1 at depth 5 lands at 32 ± 32 * cot(30°) / 5 = 32 ± 11.1 pixels.
    const struct
    {
        // The lit square spans about 20.9 to 43.1 on both axes. (41, 23) is 9 pixels off centre
        // and inside; (18, 32) is 14 off and outside. The receiver reaches 4 * 11.1 = 44 pixels
        // from the centre, so even (5, 5) lies on it and must be grey.
        int x, y;
        bool inside;
    } probes[] = {{32, 32, true},  {24, 40, true}, {41, 23, true}, {18, 32, false},
                  {32, 46, false}, {5, 5, false},  {58, 58, false}};
    for (const auto& p : probes)
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        ExpectNear(Pixel(p.x, p.y), p.inside ? LivePixel{255, 0, 0} : LivePixel{128, 128, 128}, "receiver");
    }
}
