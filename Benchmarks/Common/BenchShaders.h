#pragma once
// Benchmarks' shaders: a shader read from the bytes a tools shader writer produced, prepared as a
// loaded one. `beforePrepare` may change the parsed form first.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/FileSystem/MemoryRangeCacher.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Shaders/Shader.h"

#include <cstdint>
#include <vector>

inline Shader* ReadBenchShader(const std::vector<uint8_t>& bytes, const char* name,
                               void (*beforePrepare)(Shader&) = nullptr)
{
    Shader* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    MemoryRangeCacher source(bytes.data(), bytes.size(), name);
    BinaryStreamReader reader(0);
    reader.GetCursor().Begin(source, 0, bytes.size());
    shader->TransferBinaryStreamReader(reader);
    reader.GetCursor().End();
    if (beforePrepare != nullptr)
        beforePrepare(*shader);
    shader->PrepareLoadedData();
    shader->OnAfterLoad(0);
    return shader;
}
