#pragma once
// The engine-supplied shader parameters: four name tables (per-draw matrices, vectors, matrices,
// textures) with their legacy aliases and array base names, and the defaults of the device's
// value block. Property names use these tables to give built-in names their reserved IDs.
#include <cstdint>

enum
{
    kBuiltinPerDrawMatrixCount = 6,
    kBuiltinVectorParamCount = 114,
    kBuiltinMatrixParamCount = 19,
    kBuiltinTextureParamCount = 23,
};

// Builds the sorted tables (nothing when they exist); the property-name registry start-up runs it.
void InitBuiltinShaderParamNames();
void CleanupBuiltinShaderParamNames();

// Found names write their index; the index is left alone otherwise. Matching is case-sensitive.
bool IsPerDrawMatrixParamName(const char* name, int* index);
bool IsVectorParamName(const char* name, int* index);
bool IsMatrixParamName(const char* name, int* index);
bool IsTextureParamName(const char* name, int* index);

// 1 unless an array base name starts at the index; 1 for an index outside the table.
uint16_t GetVectorParamArraySize(int index);
uint16_t GetMatrixParamArraySize(int index);

// "<noninit>" for an index outside 0..count-1.
const char* GetPerDrawMatrixParamName(int index);
const char* GetVectorParamName(int index);
const char* GetMatrixParamName(int index);
const char* GetTextureParamName(int index);

struct BuiltinShaderParamValues
{
    float vectors[kBuiltinVectorParamCount][4];
    float matrices[kBuiltinMatrixParamCount][16];
    int32_t textures[kBuiltinTextureParamCount][5];
};

void InitBuiltinShaderParamValues(BuiltinShaderParamValues& values);
