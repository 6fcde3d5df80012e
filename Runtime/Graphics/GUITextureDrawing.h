#pragma once
// A texture drawn as a screen-space rectangle (Graphics.DrawTexture and the immediate-mode GUI):
// one quad, or a nine-slice whose borders keep their pixel size, through the device's dynamic
// vertex buffer with the material's passes. Positions go through the device's current matrices.
// Main thread.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"

#include <cstdint>

class Material;
class Texture;

// `sourceRect` in texture space (0..1); borders in pixels, `borderScale` texture pixels per border
// pixel; a null material is the GUI texture material; pass -1 draws every pass. A null texture
// logs "DrawGUITexture: texture is null"; a pass not below the pass count logs and draws nothing.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, float borderScale, Material* material,
                    int pass);

// One immediate-mode quad of `texture` over `rect` with the GUI texture material's pass 0: its colour
// is `color` x 0.5 in every channel (the shader doubles it), z 0, texture coordinates from `uvRect`
// (x, y, width, height). Nothing for a null texture or without the material.
void DrawGUITextureQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uvRect);

// Made on first use from "Hidden/Internal-GUITexture" (kHideFlagsHideAndDontSave), again when destroyed; the
// render texture's class clean-up forgets it.
Material* GetGUITextureMaterial();
void ForgetGUITextureMaterial();
