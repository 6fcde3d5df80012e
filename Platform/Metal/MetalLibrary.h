#pragma once
// The stand-in's shader library: newLibraryWithSource:options:error: checks source against the
// shading-language subset of README.md (declarations, statements, expressions, every name resolved)
// and answers a library of its entry points, or an error with the line and its text. Sampler states
// and their descriptors beside it.
#include "Platform/Metal/Metal.h"

#include <cstdint>
#include <string>
#include <vector>

enum MTLFunctionType
{
    MTLFunctionTypeVertex = 1,
    MTLFunctionTypeFragment = 2,
    MTLFunctionTypeKernel = 3,
};

struct MTLCompileOptions
{
    bool fastMathEnabled = true;
    void setFastMathEnabled(bool enabled) { fastMathEnabled = enabled; }
};

// What a failed compile answers: the description names the failure, the reason holds
// "line N: what" and the offending line's text.
struct NSError
{
    std::string localizedDescription;
    std::string localizedFailureReason;
    int line = 0;
};

class MTLFunction
{
  public:
    MTLFunction(std::string name, MTLFunctionType type) : m_Name(std::move(name)), m_Type(type) {}
    const std::string& name() const { return m_Name; }
    MTLFunctionType functionType() const { return m_Type; }

  private:
    std::string m_Name;
    MTLFunctionType m_Type;
};

class MTLLibrary
{
  public:
    struct Entry
    {
        std::string name;
        MTLFunctionType type;
    };
    explicit MTLLibrary(std::vector<Entry> entries) : m_Entries(std::move(entries)) {}
    // Null when the source has no entry point of that name.
    MTLRef<MTLFunction> newFunctionWithName(const char* name) const;
    const std::vector<Entry>& entries() const { return m_Entries; }

  private:
    std::vector<Entry> m_Entries;
};

enum MTLSamplerMinMagFilter
{
    MTLSamplerMinMagFilterNearest = 0,
    MTLSamplerMinMagFilterLinear = 1,
};
enum MTLSamplerMipFilter
{
    MTLSamplerMipFilterNotMipmapped = 0,
    MTLSamplerMipFilterNearest = 1,
    MTLSamplerMipFilterLinear = 2,
};
enum MTLSamplerAddressMode
{
    MTLSamplerAddressModeClampToEdge = 0,
    MTLSamplerAddressModeRepeat = 2,
};

struct MTLSamplerDescriptor
{
    MTLSamplerMinMagFilter minFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMinMagFilter magFilter = MTLSamplerMinMagFilterNearest;
    MTLSamplerMipFilter mipFilter = MTLSamplerMipFilterNotMipmapped;
    uint32_t maxAnisotropy = 1;
    MTLSamplerAddressMode sAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode tAddressMode = MTLSamplerAddressModeClampToEdge;
    MTLSamplerAddressMode rAddressMode = MTLSamplerAddressModeClampToEdge;
    std::string label;
};

class MTLSamplerState
{
  public:
    explicit MTLSamplerState(const MTLSamplerDescriptor& descriptor) : m_Desc(descriptor) {}
    const MTLSamplerDescriptor& descriptor() const { return m_Desc; }
    const std::string& label() const { return m_Desc.label; }

  private:
    MTLSamplerDescriptor m_Desc;
};
