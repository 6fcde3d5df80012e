#pragma once
// Object-side glue of the transfer kinds: the six forwarders a class with serialized fields
// defines. Include it only in a class's .cpp; headers forward-declare the kinds.
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

// Defines the six transfer operations of `Class` (declared with TARVO_DECLARE_TRANSFER_OVERRIDES)
// as calls of its templated `Transfer`; the type-tree builder and the version-tolerant reader
// wrap it in the "Base" root named after the class.
#define TARVO_IMPLEMENT_TRANSFERS(Class)                                                                               \
    void Class::TransferBinaryStreamWriter(BinaryStreamWriter& t)                                                      \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferBinaryStreamReader(BinaryStreamReader& t)                                                      \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferPPtrRemapper(PPtrRemapper& t)                                                                  \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferTypeTreeBuilder(TypeTreeBuilder& t)                                                            \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferSwappedBinaryStreamReader(SwappedBinaryStreamReader& t)                                        \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }                                                                                                                  \
    void Class::TransferVersionTolerantReader(VersionTolerantReader& t)                                                \
    {                                                                                                                  \
        t.TransferRoot(*this, GetTypeRecord()->className);                                                             \
    }

// Builds the current layout of an object through its type-tree entry point.
void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags);
