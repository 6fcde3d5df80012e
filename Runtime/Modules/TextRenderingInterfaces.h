#pragma once
// The text-rendering module's face for fonts and the layers below: its cached text generators.
namespace TextRendering
{
class ITextRendering
{
  public:
    virtual ~ITextRendering() = default;
    // Drops every cached text generator (their meshes point into a font texture that was rebuilt).
    virtual void ClearGenerators() = 0;
};
} // namespace TextRendering
