#pragma once
// Instantiates `Class`'s templated `Transfer` for the six transfer kinds, in the class's .cpp (after
// the template's definition): for a class that others transfer as their base from their own files.
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#define TARVO_INSTANTIATE_TRANSFER(Class)                                                                              \
    template void Class::Transfer<BinaryStreamWriter>(BinaryStreamWriter&);                                            \
    template void Class::Transfer<BinaryStreamReader>(BinaryStreamReader&);                                            \
    template void Class::Transfer<PPtrRemapper>(PPtrRemapper&);                                                        \
    template void Class::Transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                                  \
    template void Class::Transfer<SwappedBinaryStreamReader>(SwappedBinaryStreamReader&);                              \
    template void Class::Transfer<VersionTolerantReader>(VersionTolerantReader&);
