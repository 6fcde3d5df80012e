/*
 * Registers the texture classes with the object system and then installs the resolver for saved
 * texture references. Parents come before children: Texture first, and Texture2D before Cubemap,
 * which names it as its parent. Texture has no factory but carries class-wide hooks, while the
 * concrete classes share one factory template.
 */
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/PixelBlockTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Cube arrays are made by engine code only; the class joins the tree with an ID of its own.
constexpr int32_t kCubemapArrayClassID = 188;

// Texture objects are 16-byte aligned.
template <typename T> Object* ProduceTexture(MemLabel label, ObjectCreationMode)
{
    // The label is used for the allocation and also handed to the constructor, so the object is
    // told which label it was made under. The creation mode is ignored.
    return new (TarvoObjectAllocate(sizeof(T), 16, label)) T(label);
}
} // namespace

void RegisterTextureClasses()
{
    CompleteNativeClass({&TypeContainer<Texture>::rtti, TypeOf<NamedObject>(), "Texture", "", 27, sizeof(Texture),
                         nullptr, true, false, &Texture::InitializeClass, &CreateBuiltinTextures,
                         &Texture::CleanupClass});
    CompleteNativeClass({&TypeContainer<Texture2D>::rtti, TypeOf<Texture>(), "Texture2D", "", 28, sizeof(Texture2D),
                         &ProduceTexture<Texture2D>, false, false, nullptr, nullptr, nullptr});
    // With Texture2D as parent, a cubemap passes IsDerivedFrom<Texture2D>() and takes the 2D path
    // in the texture copies.
    CompleteNativeClass({&TypeContainer<Cubemap>::rtti, TypeOf<Texture2D>(), "Cubemap", "", 89, sizeof(Cubemap),
                         &ProduceTexture<Cubemap>, false, false, nullptr, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<Texture3D>::rtti, TypeOf<Texture>(), "Texture3D", "", 117, sizeof(Texture3D),
                         &ProduceTexture<Texture3D>, false, false, nullptr, nullptr, nullptr});
    CompleteNativeClass({&TypeContainer<Texture2DArray>::rtti, TypeOf<Texture>(), "Texture2DArray", "", 187,
                         sizeof(Texture2DArray), &ProduceTexture<Texture2DArray>, false, false, nullptr, nullptr,
                         nullptr});
    RegisterNativeClass({&TypeContainer<CubemapArray>::rtti, TypeOf<Texture>(), "CubemapArray", "",
                         kCubemapArrayClassID, sizeof(CubemapArray), &ProduceTexture<CubemapArray>, false, false,
                         nullptr, nullptr, nullptr});
    InstallSavedTextureResolver();
}
