#pragma once
// The output cache files of loading behaviours 4 and 5: one LZ4 file per output in a folder of the
// download cache named by the material's hash (materials of one hash share it), listed in the
// folder's "__info". The worker reads them before computing and writes what it computed. Files are
// hostile input: one that does not describe exactly its own bytes is deleted and computed again.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

struct ProceduralMaterialData;

// Images by output texture instance ID; buffers from SubstanceSystem::OnMalloc.
using SubstanceProducedOutputs = std::map<int32_t, SubstanceTextureResult>;

// The material flag the cache owns: its files were written (once per material).
constexpr uint32_t kProceduralCacheWritten = 0x10000;

// True when every output came from the cache. `produced` is replaced by the images read (the caller
// owns none of its old entries then) and their package UIDs go into `cached`, also when some could
// not be read: only the others are computed.
bool ProceduralCacheRead(ProceduralMaterialData& record, SubstanceProducedOutputs& produced,
                         std::set<uint32_t>& cached);
// Writes the produced outputs not in `cached`, then sets kProceduralCacheWritten.
void ProceduralCacheWrite(ProceduralMaterialData& record, const SubstanceProducedOutputs& produced,
                          const std::set<uint32_t>& cached);

namespace procedural_cache
{
constexpr uint32_t kMagic = 0xF0000D01;
constexpr uint32_t kHeaderSize = 20;

// Whether behaviour and flags let the record read (or, with `writing`, write) its cache.
bool UsesCache(const ProceduralMaterialData& record, bool writing);
// The folder name: "%d" of each hash byte, in order, no separator.
core::string GetCacheFolderName(const uint8_t hash[16]);
// The record's folder in the current download cache, created; empty when it cannot be.
core::string GetCacheFolder(const ProceduralMaterialData& record);
// folder + "/" + "%u.cache" of the output's package UID.
core::string GetCacheFilePath(const core::string& folder, const ProceduralOutputInfo& output);
// The folder's "__info" list, without lines naming anything but a file directly inside the folder
// (refused with a warning: a list from disk must not steer a registration or deletion elsewhere).
std::vector<core::string> ReadFileList(const core::string& folder);

// Reads the output's file into `map` under its texture instance ID (with `headerOnly`, only checks
// the header against the file length). False, with nothing left in `map`, for a missing or invalid
// file: the header must describe exactly the bytes that follow and the decompressed mip chain.
bool ReadCacheFile(core::string& path, SubstanceProducedOutputs& map, const core::string& folder,
                   const ProceduralOutputInfo& output, bool headerOnly);
// Writes one output's file (whole, through a temporary file renamed into place); an existing file
// is kept while the output's texture holds baked or generated content.
bool WriteCacheFile(core::string& path, const core::string& folder, const ProceduralOutputInfo& output,
                    const SubstanceTextureResult& result);
} // namespace procedural_cache
