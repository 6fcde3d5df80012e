/*
 * Builds the scene objects that the UI tests work on and removes them after each test. Static
 * initialisation adds the class registration lists, and the fixture's constructor then installs a
 * test screen. The helpers make objects inactive, add and set up components and only then activate
 * them, so a component starts with its final settings. They record instance IDs of root objects,
 * meshes and materials, and the destructor uses these to destroy what is left before it takes the
 * screen down. A counting component tallies the UI messages that reach its object.
 */
#include "Tests/Runtime/UI/UITestSupport.h"

#include "Runtime/Cameras/CameraRegistration.h"
#include "Runtime/Graphics/GraphicsClassRegistration.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Rendering/Renderer.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/UIModule.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
void CountMessage(void* receiver, int messageID, MessageData&)
{
    // The cast goes through the component base first, as the untyped receiver stands for a
    // component pointer and may only be turned back into that type.
    auto* counter = static_cast<UIMessageCounter*>(static_cast<Component*>(receiver));
    if (messageID == kOnCanvasGroupChanged.messageID)
        ++counter->groupChanged;
    else if (messageID == kOnCanvasHierarchyChanged.messageID)
        ++counter->hierarchyChanged;
    else if (messageID == kOnRectTransformDimensionsChange.messageID)
        ++counter->dimensionsChanged;
    else if (messageID == kOnTransformChanged.messageID)
        ++counter->transformChanged;
}

void RegisterUISuiteClasses()
{
    RegisterRenderingClasses();
    RegisterLightingClasses();
    RegisterCameraClasses();
    RegisterClass_TagManager();
    RegisterUIClasses();
    // The class's initialise function is handed over with the record, which ties its message
    // callbacks to the registration of the type.
    RegisterNativeClass({&TypeContainer<UIMessageCounter>::rtti, TypeOf<Component>(), "UIMessageCounter", "", 990401,
                         sizeof(UIMessageCounter), &ProduceObjectOfClass<UIMessageCounter>, false, false,
                         &UIMessageCounter::InitializeClass, nullptr, nullptr});
}

// The initialiser runs before main. The operands are evaluated from left to right, so the lists
// are added in this order, and one that returned false would keep the later ones from being added.
const bool s_UISuiteClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses) &&
                              AddSuiteClassList(&RegisterTextureClasses) && AddSuiteClassList(&RegisterMeshClasses) &&
                              AddSuiteClassList(&RegisterGraphicsClasses) && AddSuiteClassList(&RegisterUISuiteClasses);
} // namespace

void UIMessageCounter::InitializeClass()
{
    MessageHandler& h = GetMessageHandler();
    for (const MessageDescriptor* m :
         {&kOnCanvasGroupChanged, &kOnCanvasHierarchyChanged, &kOnRectTransformDimensionsChange})
        h.RegisterMessageCallback(TypeOf<UIMessageCounter>(), *m, &CountMessage, nullptr);
    // Registered apart from the others because this message is declared with an int parameter,
    // while those three pass no type.
    h.RegisterMessageCallback(TypeOf<UIMessageCounter>(), kOnTransformChanged, &CountMessage, TypeOf<int>());
}

UITest::UITest()
{
    InitScreenManager(new UITestScreen());
}

UITest::~UITest()
{
    // Goes from the newest root to the oldest. Looking up by ID skips a root that is already gone,
    // for instance one destroyed with a tree it had been moved into.
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it)
        if (Object* o = InstanceIDToObjectNoLoad(*it))
            DestroyGameObjectTree(static_cast<GameObject*>(o));
    // Meshes and materials go after the objects, so that no renderer is still alive when what it
    // draws is destroyed.
    for (int32_t id : m_Meshes)
        if (Object* o = InstanceIDToObjectNoLoad(id))
            DestroySingleObject(o);
    // Every canvas left its list when it was destroyed.
    EXPECT_TRUE(Manager().GetTopLevel().empty());
    // Comes last, after the canvases that take their size from the screen are gone.
    CleanupScreenManager();
}

GameObject* UITest::MakeObject(const char* name, GameObject* parent)
{
    GameObject* go = MakeGameObject(name, false);
    // The rect transform has to be there before the parenting below, which works on the object's
    // transform.
    AddComponent(*go, TypeOf<RectTransform>());
    if (parent != nullptr)
        go->QueryTransform()->SetParent(parent->QueryTransform(), 0);
    else
        m_Roots.push_back(go->GetInstanceID());
    return go;
}

Canvas* UITest::MakeCanvas(const char* name, GameObject* parent, int mode)
{
    GameObject* go = MakeObject(name, parent);
    Canvas* canvas = Add<Canvas>(go);
    // Set before activation, which enters the canvas in the manager's list, so that it is placed
    // by its final mode.
    canvas->SetRenderMode(mode);
    go->Activate();
    return canvas;
}

CanvasRenderer* UITest::MakeRenderer(const char* name, GameObject* parent)
{
    GameObject* go = MakeObject(name, parent);
    CanvasRenderer* renderer = Add<CanvasRenderer>(go);
    go->Activate();
    return renderer;
}

Component* UITest::AddComponentOfType(GameObject* go, const TypeRecord* type)
{
    return AddComponent(*go, type);
}

UIMessageCounter* UITest::AddCounter(GameObject* go)
{
    return static_cast<UIMessageCounter*>(AddComponent(*go, TypeOf<UIMessageCounter>()));
}

Mesh* UITest::MakeMesh(const char* name, int subMeshes)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    mesh->SetName(name);
    std::vector<Vector3f> positions;
    // Each submesh gets its own triangle, shifted one unit along x. Submesh 2 uses vertices 6 to 8
    // and spans x from 2 to 3.
    for (int i = 0; i < subMeshes; ++i)
        positions.insert(positions.end(),
                         {Vector3f(float(i), 0, 0), Vector3f(float(i) + 1, 0, 0), Vector3f(float(i), 1, 0)});
    mesh->SetVertices(positions.data(), positions.size());
    // The submeshes have to exist before the loop fills them by number.
    mesh->SetSubMeshCount(subMeshes, false);
    for (int i = 0; i < subMeshes; ++i)
    {
        // The indices are 16 bits wide, so the vertex numbers stay correct up to 21845 submeshes.
        const uint16_t indices[3] = {uint16_t(3 * i), uint16_t(3 * i + 1), uint16_t(3 * i + 2)};
        EXPECT_TRUE(mesh->SetIndices(indices, 3, i, kMeshTopologyTriangles, kMeshIndices16Bit));
    }
    mesh->RecalculateBounds();
    m_Meshes.push_back(mesh->GetInstanceID());
    return mesh;
}

Mesh* UITest::MakeQuad(const char* name, float x0, float y0, float x1, float y1, float z)
{
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    mesh->ResetDefaults();
    mesh->SetName(name);
    const Vector3f positions[4] = {Vector3f(x0, y0, z), Vector3f(x0, y1, z), Vector3f(x1, y1, z), Vector3f(x1, y0, z)};
    mesh->SetVertices(positions, 4);
    mesh->SetSubMeshCount(1, false);
    // Two triangles that share the diagonal from corner 0 to corner 2 and run round in the same
    // direction.
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kMeshTopologyTriangles, kMeshIndices16Bit));
    mesh->RecalculateBounds();
    m_Meshes.push_back(mesh->GetInstanceID());
    return mesh;
}

Object* UITest::MakeMaterial(const char* name)
{
    Object* material = Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    material->ResetDefaults();
    material->SetName(name);
    // The mesh list also takes materials. It holds plain object IDs, and the destructor treats
    // them alike.
    m_Meshes.push_back(material->GetInstanceID());
    return material;
}

CanvasRenderer* UITest::MakeElement(const char* name, GameObject* parent, Mesh* mesh, Object* material,
                                    Texture* texture)
{
    CanvasRenderer* renderer = MakeRenderer(name, parent);
    renderer->SetMesh(mesh);
    // The slot has to be counted before a material can go into index 0.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material, 0);
    renderer->SetTexture(texture);
    return renderer;
}

std::vector<Canvas*> UITest::TopLevel()
{
    // Returns a copy, so a test can compare it with a plain vector and later list changes do not
    // alter it. The pointers still belong to the scene.
    return std::vector<Canvas*>(Manager().GetTopLevel().begin(), Manager().GetTopLevel().end());
}
