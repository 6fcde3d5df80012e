/*
 * Registers Texture, Texture2D and Cubemap with the class system, parents before children, gives
 * the last two a factory that constructs them in object memory, and then installs the
 * saved-texture resolver.
 */
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Textures/Runtime/Cubemap.h"
#include "Runtime/Textures/Runtime/Texture2D.h"

namespace
{
// Texture objects are 16-byte aligned.
template <typename T> Object* ProduceTexture(MemLabel label, ObjectCreationMode)
{
    return new (TarvoObjectAllocate(sizeof(T), 16, label)) T(label);
}
} // namespace

void RegisterTextureClasses()
{
    // The null factory means Texture cannot be produced by itself. Its hooks set up and take down
    // the texture map and upload manager.
    CompleteNativeClass({&TypeContainer<Texture>::rtti, TypeOf<NamedObject>(), "Texture", "", 27, sizeof(Texture),
                         nullptr, true, false, &Texture::InitializeClass, nullptr, &Texture::CleanupClass});
    CompleteNativeClass({&TypeContainer<Texture2D>::rtti, TypeOf<Texture>(), "Texture2D", "", 28, sizeof(Texture2D),
                         &ProduceTexture<Texture2D>, false, false, nullptr, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<Cubemap>::rtti, TypeOf<Texture2D>(), "Cubemap", "", 89, sizeof(Cubemap),
                         &ProduceTexture<Cubemap>, false, false, nullptr, nullptr, nullptr});
    InstallSavedTextureResolver();
}
