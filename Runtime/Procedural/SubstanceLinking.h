#pragma once
// The linker calls of procedural materials: each output re-formatted from its usage and alpha
// source into a new linked output.
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Procedural/ProceduralOutputInfo.h"
#include "Runtime/Procedural/SubstanceInput.h"

#include <vector>

// The kit format an engine texture format is linked as.
uint32_t SubstanceKitFormat(int32_t engineFormat);
// The engine format a kit pixel format is uploaded as (0 -> 4, 1 -> 10, 7 -> 33, 11 -> 34,
// 17 -> 12); -1 for one the kit is not supposed to produce.
int32_t SubstanceEngineFormat(uint32_t kitFormat);
// For each output in order: its descriptor, the output creation, the new UID as its linked UID
// (the previous one kept as the UID before shuffling); inputs altering an output's alpha source
// alter the output too. Answers the first non-zero kit code, else 0.
int ShuffleOutputs(SubstanceLinkerHandle* handle, std::vector<ProceduralOutputInfo>& outputs,
                   std::vector<SubstanceInput>& inputs);

struct ProceduralMaterialData;

// Links a batch of records into one linked binary and one link they share, with an engine handle
// made in `engine`. Records that fail get the failed flag (with an error); the others their link
// and the counted-in-link flag. `engineUserData` is handed to the engine handle.
void PackSubstances(const std::vector<ProceduralMaterialData*>& list, SubstanceContext* engine, void* engineUserData);
