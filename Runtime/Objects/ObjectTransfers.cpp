// Transfer operations of the object-model classes. Their field layouts (game object and component
// form, tag manager versions 1 and 2) are written with the serialization layer's transfer kinds;
// until those bodies land here the classes transfer nothing, like the base class.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TagManager.h"

#define TARVO_EMPTY_TRANSFERS(Class)                                                  \
    void Class::TransferBinaryStreamWriter(BinaryStreamWriter&) {}                    \
    void Class::TransferBinaryStreamReader(BinaryStreamReader&) {}                    \
    void Class::TransferPPtrRemapper(PPtrRemapper&) {}                                \
    void Class::TransferTypeTreeBuilder(TypeTreeBuilder&) {}                          \
    void Class::TransferSwappedBinaryStreamReader(SwappedBinaryStreamReader&) {}      \
    void Class::TransferVersionTolerantReader(VersionTolerantReader&) {}

TARVO_EMPTY_TRANSFERS(Component)
TARVO_EMPTY_TRANSFERS(GameObject)
TARVO_EMPTY_TRANSFERS(TagManager)
