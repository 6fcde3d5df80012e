#pragma once
// The procedural materials' reload (their system installs it; null: none). Texture::ReloadAllTextures
// and Texture::SetMasterTextureLimit leave the textures whose class flag is false (procedural
// outputs) to it and run it after the others.
void SetProceduralTextureReload(void (*reload)(bool unload, bool reload));
