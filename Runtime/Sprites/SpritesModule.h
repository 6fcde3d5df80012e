#pragma once
// The sprites module: the Sprite asset class (Runtime/Sprites/README.md).

void RegisterSpritesModule();
