#pragma once
// The registration step of this library's classes (RenderTexture, LowerResBlitTexture): the
// registration unit's class list. RenderTexture's init callback makes the surface map and the
// temporary pool; its clean-up callback destroys them.
void RegisterGraphicsClasses();
