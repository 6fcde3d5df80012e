#pragma once
// Scene pieces of the canvas benchmarks: UI objects with a rect transform, a root canvas, and
// active renderer objects below it.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

// A game object with a rect transform, below `parent` when there is one.
inline GameObject* MakeUIBenchObject(Transform* parent)
{
    GameObject* go = MakeBenchObject<GameObject>();
    go->ResetDefaults();
    go->AddComponentAtFront(MakeBenchObject<RectTransform>());
    if (parent != nullptr)
        go->QueryTransform()->SetParent(parent, 0);
    return go;
}

// A canvas on an active root object of its own.
inline Canvas* MakeBenchCanvas()
{
    GameObject* root = MakeUIBenchObject(nullptr);
    Canvas* canvas = static_cast<Canvas*>(AddComponent(*root, TypeOf<Canvas>()));
    root->Activate();
    return canvas;
}

// A renderer on an active object of its own below the canvas.
inline CanvasRenderer* AddBenchRenderer(Canvas& canvas)
{
    GameObject* go = MakeUIBenchObject(canvas.GetGameObject().QueryTransform());
    CanvasRenderer* r = static_cast<CanvasRenderer*>(AddComponent(*go, TypeOf<CanvasRenderer>()));
    go->Activate();
    return r;
}
