#pragma once
// Two-dimensional gradient noise: improved noise (the 2002 reference: its permutation, the quintic
// fade, the 16-case gradient) in the plane z = 0, mirrored about both axes (|x|, |y|). Roughly in
// [-0.7, 0.8]; pure and reentrant.
float PerlinNoise2D(float x, float y);
