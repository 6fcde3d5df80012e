#pragma once
// The canvas group (class 225): fades a whole subtree of UI elements and stores the interaction
// flags the UI library reads. Whatever changes the inherited alpha broadcasts
// "OnCanvasGroupChanged" down the group's subtree. Main thread only.
#include "Runtime/Objects/Behaviour.h"

class Canvas;
class Transform;

class CanvasGroup : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(CanvasGroup, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit CanvasGroup(MemLabel label) : Behaviour(label) {}

    void OnAfterLoad(uint32_t mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Behaviour's fields, m_Alpha, m_Interactable, m_BlocksRaycasts, m_IgnoreParentGroups, align.
    static const char* GetTypeString() { return "CanvasGroup"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);
    static void InitializeClass();

    float GetAlpha() const { return m_Alpha; }
    // Clamped to 0..1 (NaN stores 0); an unchanged value does nothing.
    void SetAlpha(float alpha);
    bool GetInteractable() const { return m_Interactable; }
    bool GetBlocksRaycasts() const { return m_BlocksRaycasts; }
    bool GetIgnoreParentGroups() const { return m_IgnoreParentGroups; }
    void SetInteractable(bool value) { m_Interactable = value; }
    void SetBlocksRaycasts(bool value) { m_BlocksRaycasts = value; }
    void SetIgnoreParentGroups(bool value) { m_IgnoreParentGroups = value; }
    // Broadcasts "OnCanvasGroupChanged" over the subtree when the game object is active.
    void NotifyChanged();

  private:
    float m_Alpha = 1.0f;
    bool m_Interactable = true;
    bool m_BlocksRaycasts = true;
    bool m_IgnoreParentGroups = false;
};

// The product of the enabled groups' alphas from `from` up to (not including) `stop` (null: the
// root), times `base`; a group that ignores parent groups ends the walk without `base`.
float GetGroupAlpha(Transform* from, Transform* stop, float base);
// Roots: the groups from the canvas up; nested canvases: the groups up to the parent canvas times
// the parent's inherited alpha.
float GetInheritedAlpha(Canvas& canvas);
