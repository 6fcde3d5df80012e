#pragma once
// The procedural materials module: the system's start-up and shut-down, and the classes' records
// (a class list of the registration).
void RegisterProceduralModule();
void RegisterProceduralClasses();
