#pragma once
// The native halves of the renderer's material internal calls. The bindings wrap the materials and
// raise the managed exception with the text below.
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class Material;
class Renderer;

extern const char* const kMaterialArrayIsNullMessage; // "material array is null"

// `material`/`materials`: this renderer's own copies (made on first read); `sharedMaterial` and
// `sharedMaterials`: the slots as they are (null when empty or dangling), nothing instantiated.
Material* GetRendererMaterialForScript(Renderer& renderer, bool instantiate);
void GetRendererMaterialsForScript(Renderer& renderer, bool instantiate, dynamic_array<Material*>& out);
// `material` and `sharedMaterial` setters: slot 0 (a list of one slot or none becomes one slot).
void SetRendererMaterialFromScript(Renderer& renderer, int32_t materialInstanceID);
// `materials` and `sharedMaterials` setters (instance IDs, 0 for null elements); a null array
// changes nothing and answers false: the binding raises kMaterialArrayIsNullMessage.
bool SetRendererMaterialsFromScript(Renderer& renderer, const dynamic_array<int32_t>* instanceIDs);
