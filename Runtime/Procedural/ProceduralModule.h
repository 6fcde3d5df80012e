#pragma once
// The procedural materials module: the system's start-up and shut-down, and the classes' records
// (a class list of the registration).
void RegisterProceduralModule();
void RegisterProceduralClasses();

class Material;
// A renderer's own copy of a material that is exactly a procedural one: a clone generating its own
// textures (null for any other material).
Material* MakeProceduralMaterialInstance(const Material& shared);
