/*
 * Supplies, as one macro, a pair of default-constructible managed classes, one declared inside the
 * other, so that several assemblies can each have their own distinct types with the same simple
 * names.
 */
#pragma once
// A managed class with a nested class, for the tests of nested type names; each test assembly
// expands it inside its own namespace (and registers both types there).
#include "Platform/Qorvex/Runtime.h"

// Expand it at most once per namespace, since a second expansion there would define Outer twice.
// The body ends with its own semicolon. Inner is public, so tests can name and create it as
// Outer::Inner. Nesting affects only its name and scope: an Inner holds no link to an Outer.
#define TARVO_TEST_OUTER_AND_INNER_CLASSES                                                                             \
    class Outer : public System::Object                                                                                \
    {                                                                                                                  \
        QV_CLASS(Outer, System::Object)                                                                                \
      public:                                                                                                          \
        Outer() = default;                                                                                             \
        class Inner : public System::Object                                                                            \
        {                                                                                                              \
            QV_CLASS(Inner, System::Object)                                                                            \
          public:                                                                                                      \
            Inner() = default;                                                                                         \
        };                                                                                                             \
    };
