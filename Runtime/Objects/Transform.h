#pragma once
// The transform component as far as the object model uses it: parent, ordered children and the
// local position, rotation and scale. Hierarchy storage, world matrices and change notification
// belong to the transform's own implementation, which extends this class.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"

class TransformHierarchy;

class Transform : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Transform, Component)
  public:
    explicit Transform(MemLabel label);
    ~Transform() override;

    Transform* GetParent() const { return m_Father; }
    size_t GetChildrenCount() const { return m_Children.size(); }
    Transform& GetChild(size_t i) const { return *m_Children[i]; }
    dynamic_array<Transform*>& GetChildrenInternal() { return m_Children; }
    Transform& GetRoot();
    // Re-links the transform under a new parent (null: root) at the end of its children, then
    // refreshes the activation of the game object.
    void SetParent(Transform* parent);
    // Unlinks from the parent without touching activation (destruction).
    void RemoveFromParent();

    TransformHierarchy* GetHierarchy() const { return m_Hierarchy; }
    int32_t GetHierarchyIndex() const { return m_HierarchyIndex; }
    Transform& EnsureHierarchy() { return *this; }

    const Vector3f& GetLocalPosition() const { return m_LocalPosition; }
    const Quaternionf& GetLocalRotation() const { return m_LocalRotation; }
    const Vector3f& GetLocalScale() const { return m_LocalScale; }
    void SetLocalPosition(const Vector3f& v) { m_LocalPosition = v; }
    void SetLocalRotation(const Quaternionf& q) { m_LocalRotation = q; }
    void SetLocalScale(const Vector3f& v) { m_LocalScale = v; }
    // Takes over `from`'s local position, rotation and scale when two transforms of one game
    // object are merged; a RectTransform also takes its 2D position from the position's x and y.
    virtual void CopyLocalValuesForMerge(const Transform& from);

  protected:
    friend class GameObject;
    void TakeHierarchyPlaceOf(Transform& old);

    Transform* m_Father = nullptr;
    dynamic_array<Transform*> m_Children;
    TransformHierarchy* m_Hierarchy = nullptr;
    int32_t m_HierarchyIndex = -1;
    Vector3f m_LocalPosition;
    Quaternionf m_LocalRotation;
    Vector3f m_LocalScale;
};
