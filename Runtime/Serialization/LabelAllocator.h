#pragma once
// Container names for serialization data whose memory label is chosen at run time (a file's
// tables follow the file's label). The allocator is the core stl_allocator in its run-time form.
#include "Runtime/Core/Containers/StlAllocator.h"

#include <string>
#include <vector>

template <typename T> using LabelAllocator = stl_allocator<T, kMemLabelRunTime>;

template <typename T> using LabelVector = std::vector<T, LabelAllocator<T>>;
using LabelString = std::basic_string<char, std::char_traits<char>, LabelAllocator<char>>;
