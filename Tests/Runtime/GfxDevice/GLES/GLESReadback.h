#pragma once
// The RGBA8 texels of one level (and layer of an array) of a GL texture, read through a temporary
// framebuffer of the wrapper's context; zeros when the level cannot be attached.
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ReadGLTextureTexels(GLWrapperGLES& gl, uint32_t texture, int width, int height,
                                                int level = 0, int layer = -1)
{
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.BindFramebuffer(1, framebuffer);
    if (layer < 0)
        gl.gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
    else
        gl.gl.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    if (gl.CheckFramebufferStatus(framebuffer))
        gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    gl.DeleteFramebuffer(framebuffer, GLObjectHandle{0, gl.GetContext()});
    return texels;
}
