#pragma once
// The canvas suite's fixture: a 1024 x 768 screen, game objects with canvases, groups and
// renderers that are destroyed after the test, meshes with a given number of sub-meshes, a
// component that counts the UI messages its game object receives, and transfer helpers.
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

class Mesh;

// Counts "OnCanvasGroupChanged", "OnCanvasHierarchyChanged", "OnRectTransformDimensionsChange"
// and "OnTransformChanged" received by its game object.
class UIMessageCounter : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(UIMessageCounter, Component)
  public:
    explicit UIMessageCounter(MemLabel label) : Component(label) {}
    static void InitializeClass();

    int groupChanged = 0;
    int hierarchyChanged = 0;
    int dimensionsChanged = 0;
    int transformChanged = 0;
};

class UITestScreen : public ScreenManager
{
  public:
    int GetWidth() const override { return 1024; }
    int GetHeight() const override { return 768; }
};

class UITest : public ::testing::Test
{
  protected:
    UITest();
    ~UITest() override;

    // An inactive game object with a RectTransform (under `parent` when given).
    GameObject* MakeObject(const char* name, GameObject* parent = nullptr);
    // An active game object with a canvas in the given render mode.
    Canvas* MakeCanvas(const char* name, GameObject* parent = nullptr, int mode = kCanvasOverlay);
    // An active game object with a canvas renderer.
    CanvasRenderer* MakeRenderer(const char* name, GameObject* parent);
    template <typename T> T* Add(GameObject* go) { return static_cast<T*>(AddComponentOfType(go, TypeOf<T>())); }
    Component* AddComponentOfType(GameObject* go, const TypeRecord* type);
    UIMessageCounter* AddCounter(GameObject* go);
    // A mesh with `subMeshes` sub-meshes of one triangle each (3 vertices, 3 indices), named.
    Mesh* MakeMesh(const char* name, int subMeshes);
    // A quad (4 vertices, 2 triangles) from (x0, y0) to (x1, y1) at depth z.
    Mesh* MakeQuad(const char* name, float x0, float y0, float x1, float y1, float z = 0.0f);
    // A loaded object whose instance ID serves as a renderer's material; destroyed after the test.
    Object* MakeMaterial(const char* name);
    // A renderer on a new child of `parent` drawing `mesh` with one material and the texture.
    CanvasRenderer* MakeElement(const char* name, GameObject* parent, Mesh* mesh, Object* material,
                                class Texture* texture = nullptr);

    CanvasManager& Manager() { return *GetCanvasManagerPtr(); }
    std::vector<Canvas*> TopLevel();

  private:
    std::vector<int32_t> m_Roots;
    std::vector<int32_t> m_Meshes;
};

using UIBytes = LabelVector<uint8_t>;

// Writes a layout record (the stored side of a version-tolerant read) with its type tree.
template <typename Layout> UIBytes WriteLayout(Layout& layout, const char* className, TypeTree& tree)
{
    GenerateTypeTree(layout, className, tree, 0);
    UIBytes bytes;
    BinaryStreamWriter writer(0, bytes);
    writer.TransferRoot(layout, className);
    return bytes;
}

template <typename T> void ReadTolerant(T& object, const TypeTree& stored, const UIBytes& bytes)
{
    MemoryRangeCacher source(bytes.data(), bytes.size(), "test");
    VersionTolerantReader reader(0, TypeTreeIterator(&stored, 0), source, 0, bytes.size());
    object.TransferVersionTolerantReader(reader);
    EXPECT_FALSE(reader.GetCursor().IsOutOfBounds());
}
