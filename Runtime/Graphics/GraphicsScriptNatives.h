#pragma once
// The native halves of the render-texture internal calls (the bindings add the managed side).
class RenderTexture;

// Internal_CreateRenderTexture: a new render texture marked as made by a script, reset, after its
// load step (nothing is created until it is used).
RenderTexture* CreateScriptRenderTexture();
// set_depth: depth-buffer bits <= 0 none, <= 16 16-bit, else deeper.
void SetRenderTextureDepthBits(RenderTexture& texture, int bits);
// set_active: the texture (null: the back buffer), mip 0, no face, slice 0.
void SetActiveRenderTextureFromScript(RenderTexture* texture);
// GetTemporary: depth bits as above, creation flags 2 (surfaces made on first use). Null when the
// pool refuses the description.
RenderTexture* GetTemporaryRenderTexture(int width, int height, int depthBits, int format, int readWrite,
                                         int antiAliasing, int vrUsage);
void ReleaseTemporaryRenderTexture(RenderTexture* texture);
