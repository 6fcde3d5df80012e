# Helpers shared by every subsystem's CMakeLists.

set(TARVO_ROOT "${CMAKE_SOURCE_DIR}")

# Warnings and sanitizers for our own targets only.
function(tarvo_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -mcx16)
  if(TARVO_SANITIZE)
    string(REPLACE ";" "," _san "${TARVO_SANITIZE}")
    target_compile_options(${target} PRIVATE -fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=${_san})
  endif()
endfunction()

# tarvo_add_library(NAME DIR [DEPS ...])
# Sources are every .cpp/.c below DIR (new files are picked up at build time).
function(tarvo_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.c")
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${TARVO_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  tarvo_target_options(${name})
  if(TARVO_SANITIZE)
    string(REPLACE ";" "," _san "${TARVO_SANITIZE}")
    target_link_options(${name} INTERFACE -fsanitize=${_san})
  endif()
endfunction()

# tarvo_add_test_suite(NAME DEPS ...): one GoogleTest executable from every .cpp below the
# current folder, registered with CTest test by test.
function(tarvo_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE "${TARVO_ROOT}")
  tarvo_target_options(${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()

find_package(Threads REQUIRED)

# tarvo_add_benchmark(NAME DEPS ...): one Google Benchmark executable from every .cpp below the
# current folder. CI runs each once (tools/run-benchmarks.sh) so they keep working.
function(tarvo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main Threads::Threads)
  target_include_directories(${name} PRIVATE "${TARVO_ROOT}")
  tarvo_target_options(${name})
  # The benchmark library's DoNotOptimize clobbers values when the caller is built with
  # -fsanitize=undefined (GCC 12); benchmarks keep AddressSanitizer only.
  if(TARVO_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# tarvo_add_gc_stress_test(SUITE): runs a managed test suite a second time with a full collection
# before every managed allocation, which catches references hidden from the collector. Not under
# ThreadSanitizer: the collector stops the world with signals, which that runtime cannot deliver
# at this rate.
function(tarvo_add_gc_stress_test suite)
  if("thread" IN_LIST TARVO_SANITIZE)
    return()
  endif()
  string(REGEX REPLACE "^tarvo_(.*)_tests$" "\\1_gc_stress" _name "${suite}")
  add_test(NAME ${_name} COMMAND ${suite})
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "QV_GC_TORTURE=1" TIMEOUT 300)
endfunction()
