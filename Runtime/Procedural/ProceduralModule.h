#pragma once
// The procedural materials module: its classes' records (filled in at start-up).
void RegisterProceduralModule();
