/*
 * Entry point of the module: it forwards to the sprite class registration.
 */
#include "Runtime/Sprites/SpritesModule.h"

#include "Runtime/Sprites/Sprite.h"

void RegisterSpritesModule()
{
    RegisterSpriteClasses();
}
