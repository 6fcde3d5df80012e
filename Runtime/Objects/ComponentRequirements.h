#pragma once
// The three component tables: which classes a component requires on its game object, which
// classes cannot share a game object, and which classes may appear more than once. Built on first
// use from the registered classes (a subclass inherits its base's entries).
#include <cstddef>

struct TypeRecord;

struct ComponentTypeSet
{
    const TypeRecord* const* types;
    size_t count;
};

// Sorted by record identity; empty for classes without entries.
ComponentTypeSet GetRequiredComponents(const TypeRecord* type);
ComponentTypeSet GetConflictingComponents(const TypeRecord* type);
bool IsComponentAllowedSeveralTimes(const TypeRecord* type);
// Frees the tables (static clean-up; the next query builds them again).
void DestroyComponentRequirementTables();
