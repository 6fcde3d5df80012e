#pragma once
// Walks over a transform's descendants in the engine's child order on an explicit stack (a hierarchy
// from scene data may nest deeper than the thread's stack), and the growing array the child
// collections fill (one copy at the end, never an array per match).
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/Transform.h"

#include <cstdint>
#include <vector>

namespace Game
{
using TarvoEngine::GameObjectArray;

// The open transforms of a walk with the next child index and the child count of each (the
// transforms in a managed array, so the collector sees them). A walk whose visits may change the
// hierarchy (activation runs scripts) reads each count again before every step.
class TransformWalkStack
{
  public:
    explicit TransformWalkStack(bool recount) : m_Recount(recount) { m_Frames.reserve(32); }
    void Push(const qv::Ref<TarvoEngine::Transform>& t)
    {
        const int32_t used = static_cast<int32_t>(m_Frames.size());
        if (m_Items.IsNull() || used == m_Items->Length())
        {
            qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> grown =
                qv::Array<qv::Ref<TarvoEngine::Transform>>::New(used < 32 ? 32 : used * 2);
            for (int32_t i = 0; i < used; ++i)
                grown->Data()[i] = m_Items->Data()[i];
            m_Items = grown;
        }
        m_Items->Data()[used] = t;
        m_Frames.push_back(Frame{0, m_Recount ? 0 : t->get_childCount()});
    }
    bool Empty() const { return m_Frames.empty(); }
    size_t Depth() const { return m_Frames.size(); }
    const qv::Ref<TarvoEngine::Transform>& Top() const { return m_Items->Data()[m_Frames.size() - 1]; }
    // The top's next child, or null once its children are done.
    qv::Ref<TarvoEngine::Transform> NextChildOfTop()
    {
        const qv::Ref<TarvoEngine::Transform>& top = Top();
        Frame& frame = m_Frames.back();
        const int32_t count = m_Recount ? top->get_childCount() : frame.count;
        if (frame.next >= count)
            return nullptr;
        return top->GetChild(frame.next++);
    }
    void Pop()
    {
        m_Items->Data()[m_Frames.size() - 1] = nullptr;
        m_Frames.pop_back();
    }

  private:
    struct Frame
    {
        int32_t next;
        int32_t count;
    };
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Transform>>> m_Items;
    std::vector<Frame> m_Frames;
    bool m_Recount;
};

// visit(child) for every descendant of root, each before its own children (depth first).
template <class Visit> void ForEachDescendantParentFirst(qv::Ref<TarvoEngine::Transform> root, Visit&& visit)
{
    TransformWalkStack stack(true);
    stack.Push(root);
    while (!stack.Empty())
    {
        qv::Ref<TarvoEngine::Transform> child = stack.NextChildOfTop();
        if (child.IsNull())
        {
            stack.Pop();
            continue;
        }
        visit(child);
        stack.Push(child);
    }
}

// visit(child) for root's children in order; with `descend`, each child's own descendants (by the
// same rule) come before the child itself. The visits must leave the hierarchy as it is.
template <class Visit>
void ForEachDescendantChildrenFirst(qv::Ref<TarvoEngine::Transform> root, bool descend, Visit&& visit)
{
    TransformWalkStack stack(false);
    stack.Push(root);
    while (!stack.Empty())
    {
        qv::Ref<TarvoEngine::Transform> child = stack.NextChildOfTop();
        if (child.IsNull())
        {
            if (stack.Depth() == 1)
                return;
            qv::Ref<TarvoEngine::Transform> done = stack.Top();
            stack.Pop();
            visit(done);
            continue;
        }
        if (descend)
            stack.Push(child);
        else
            visit(child);
    }
}

// A game-object array that grows by doubling; Finish hands out the fitted array.
class GameObjectCollector
{
  public:
    void Add(qv::Ref<TarvoEngine::GameObject> go)
    {
        if (m_Items.IsNull() || m_Count == m_Items->Length())
        {
            qv::Ref<GameObjectArray> grown = GameObjectArray::New(m_Count < 16 ? 16 : m_Count * 2);
            for (int32_t i = 0; i < m_Count; ++i)
                grown->Data()[i] = m_Items->Data()[i];
            m_Items = grown;
        }
        m_Items->Data()[m_Count++] = go;
    }
    int32_t Count() const { return m_Count; }
    qv::Ref<GameObjectArray> Finish() const
    {
        if (!m_Items.IsNull() && m_Count == m_Items->Length())
            return m_Items;
        qv::Ref<GameObjectArray> fitted = GameObjectArray::New(m_Count);
        for (int32_t i = 0; i < m_Count; ++i)
            fitted->Data()[i] = m_Items->Data()[i];
        return fitted;
    }

  private:
    qv::Ref<GameObjectArray> m_Items;
    int32_t m_Count = 0;
};
} // namespace Game
