# Helpers shared by every subsystem's CMakeLists.

set(TARVO_ROOT "${CMAKE_SOURCE_DIR}")

# tarvo_link_engine_whole(TARGET): links every engine library into TARGET object file by object
# file (the player, and the tests that check it), so that a static initialiser or registration in
# a file that nothing references is never dropped. Call it after every engine library exists.
function(tarvo_link_engine_whole target)
  get_property(_libs GLOBAL PROPERTY TARVO_ENGINE_LIBRARIES)
  set(_system)
  foreach(l IN LISTS _libs)
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${l}>)
    get_target_property(_deps ${l} INTERFACE_LINK_LIBRARIES)
    foreach(d IN LISTS _deps)
      if(d AND NOT d MATCHES "^tarvo_")
        list(APPEND _system ${d})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES _system)
  target_link_libraries(${target} PRIVATE ${_system})
  target_include_directories(${target} PRIVATE "${TARVO_ROOT}" "${TARVO_GENERATED_DIR}")
  # These programs start hundreds of times in the tests, and every error report names the lines of
  # its stack: inflating compressed line records anew in each process was a third of a generator
  # run. Their debug information stays uncompressed (about 26 MB more a program).
  target_link_options(${target} PRIVATE -Wl,--compress-debug-sections=none)
endfunction()

# Warnings and sanitizers for our own targets only; unity batches when TARVO_UNITY_BUILD is on.
# Batches of 24 sources: most targets fit in one or two batches, which parses
# shared headers once; the whole target as one batch (size 0) would leave no headroom for the
# file-local names of new files and no parallelism within a target.
function(tarvo_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -mcx16)
  if(TARVO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(TARVO_UNITY_BUILD)
    # At the end of the configure step, once every source of the target is known.
    # (EVAL: the deferred call's arguments would otherwise be read when it runs.)
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _tarvo_unity_batches [[${target}]])")
  endif()
  if(TARVO_SANITIZE)
    string(REPLACE ";" "," _san "${TARVO_SANITIZE}")
    target_compile_options(${target} PRIVATE -fsanitize=${_san} -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=${_san})
  endif()
endfunction()

# The unity batches of TARGET: its C++ sources, in their order, 24 to a file under
# build/<preset>/unity/TARGET/ that includes them by a path relative to itself, so that the batch
# reads the same in every clone and the compiler cache finds it without preprocessing (CMake's own
# unity files name their sources by absolute path). Like CMake's, a batch leaves out sources with
# SKIP_UNITY_BUILD_INCLUSION or definitions, flags or include folders of their own; sources that
# differ only by the same COMPILE_OPTIONS are batched together, the batch taking their options (the
# generated graph sources: each compiled alone parsed the game's headers once per graph).
function(_tarvo_unity_batches target)
  get_target_property(_dir ${target} SOURCE_DIR)
  get_target_property(_sources ${target} SOURCES)
  set(_unity_dir "${CMAKE_BINARY_DIR}/unity/${target}")
  set(_keep)
  # Groups of sources to batch, by their options: _group_keys[i] holds the options of _group_<i>.
  set(_group_keys)
  foreach(s IN LISTS _sources)
    if(s MATCHES "^\\$<")
      list(APPEND _keep "${s}")
      continue()
    endif()
    if(IS_ABSOLUTE "${s}")
      set(_abs "${s}")
    else()
      set(_abs "${_dir}/${s}")
    endif()
    set(_own FALSE)
    foreach(prop SKIP_UNITY_BUILD_INCLUSION COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
      get_source_file_property(_value "${_abs}" DIRECTORY "${_dir}" ${prop})
      if(_value)
        set(_own TRUE)
      endif()
    endforeach()
    if(_own OR NOT _abs MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND _keep "${_abs}")
      continue()
    endif()
    get_source_file_property(_options "${_abs}" DIRECTORY "${_dir}" COMPILE_OPTIONS)
    if(NOT _options)
      set(_options "")
    endif()
    string(REPLACE ";" " " _key "<${_options}>")
    list(FIND _group_keys "${_key}" _group)
    if(_group EQUAL -1)
      list(LENGTH _group_keys _group)
      list(APPEND _group_keys "${_key}")
      set(_group_${_group}_options "${_options}")
      set(_group_${_group})
    endif()
    list(APPEND _group_${_group} "${_abs}")
  endforeach()
  if(NOT _group_keys)
    return()
  endif()
  set(_files)
  list(LENGTH _group_keys _groups)
  math(EXPR _last_group "${_groups} - 1")
  foreach(g RANGE ${_last_group})
    set(_text "")
    set(_count 0)
    list(LENGTH _group_${g} _left)
    foreach(f IN LISTS _group_${g})
      file(RELATIVE_PATH _rel "${_unity_dir}" "${f}")
      string(APPEND _text "#include \"${_rel}\"\n")
      math(EXPR _count "${_count} + 1")
      math(EXPR _left "${_left} - 1")
      if(_count EQUAL 24 OR _left EQUAL 0)
        list(LENGTH _files _index)
        set(_file "${_unity_dir}/unity_${_index}.cxx")
        set(_content "/* Unity batch ${_index} of ${target} (cmake/TarvoTargets.cmake) */\n\n${_text}")
        set(_old "")
        if(EXISTS "${_file}")
          file(READ "${_file}" _old)
        endif()
        if(NOT _old STREQUAL _content)
          file(WRITE "${_file}" "${_content}")
        endif()
        if(_group_${g}_options)
          set_source_files_properties("${_file}" DIRECTORY "${_dir}" PROPERTIES COMPILE_OPTIONS "${_group_${g}_options}")
        endif()
        list(APPEND _files "${_file}")
        set(_text "")
        set(_count 0)
      endif()
    endforeach()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${_keep} ${_files})
  # __FILE__ of a batched source as the rest of the build spells it, relative to the checkout,
  # whether the batch is compiled by its absolute path or (through the compiler cache) relative to
  # the build folder.
  file(RELATIVE_PATH _up "${_unity_dir}" "${TARVO_ROOT}/")
  string(REGEX REPLACE "/$" "" _up "${_up}")
  file(RELATIVE_PATH _from_build "${CMAKE_BINARY_DIR}" "${_unity_dir}")
  target_compile_options(${target} PRIVATE "-fmacro-prefix-map=${_unity_dir}/${_up}/="
                                           "-fmacro-prefix-map=${_from_build}/${_up}/=")
endfunction()

# tarvo_test_code_options(TARGET): TARVO_TEST_CODE_FLAGS for a target made of test code (suites and
# their support libraries). The ci preset compiles test code at -O0: optimising it tripled the
# compile time of a clean CI build while the engine code the tests exercise stays at -Og, and the
# sanitizers instrument test code just the same.
function(tarvo_test_code_options target)
  if(TARVO_TEST_CODE_FLAGS)
    separate_arguments(_flags UNIX_COMMAND "${TARVO_TEST_CODE_FLAGS}")
    target_compile_options(${target} PRIVATE ${_flags})
  endif()
endfunction()

# tarvo_hot_code_options(TARGET [SOURCES ...]): TARVO_HOT_CODE_FLAGS for an engine library whose
# tests spend their time in its own small functions. -Og inlines none of them (a vector's cross
# product stays a call), so the geometry queries ran several times slower than at -O1 while the
# whole library compiles in one batch; the ci preset gives such libraries -O1. With SOURCES only
# those files of TARGET take the flags (test files whose reference arithmetic is most of a suite's
# time: at -O0 each double-precision vector operation is a call); they form unity batches of their own.
function(tarvo_hot_code_options target)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  if(TARVO_HOT_CODE_FLAGS)
    separate_arguments(_flags UNIX_COMMAND "${TARVO_HOT_CODE_FLAGS}")
    if(ARG_SOURCES)
      set_source_files_properties(${ARG_SOURCES} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS "${_flags}")
    else()
      target_compile_options(${target} PRIVATE ${_flags})
    endif()
  endif()
endfunction()

# tarvo_collect_sources(OUT [PATTERNS ...]): files below the current folder matching the patterns,
# except those of nested folders that have a CMakeLists.txt of their own (a nested library, such
# as a device back end or a class-library part, compiles its own files; they are never built twice).
function(tarvo_collect_sources out)
  set(_globs)
  foreach(p IN LISTS ARGN)
    list(APPEND _globs "${CMAKE_CURRENT_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS ${_globs})
  file(GLOB_RECURSE _nested CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
  foreach(n IN LISTS _nested)
    get_filename_component(_ndir "${n}" DIRECTORY)
    string(LENGTH "${_ndir}/" _len)
    set(_keep)
    foreach(f IN LISTS _src)
      string(SUBSTRING "${f}" 0 ${_len} _prefix)
      if(NOT _prefix STREQUAL "${_ndir}/")
        list(APPEND _keep "${f}")
      endif()
    endforeach()
    set(_src ${_keep})
  endforeach()
  set(${out} ${_src} PARENT_SCOPE)
endfunction()

# tarvo_add_library(NAME [MODULE REGISTER_FUNCTION] [CLASS_LISTS FN...] [ASSEMBLY FN] [DEPS ...] [SYSTEM_DEPS ...])
# Sources are every .cpp/.c below the current folder (new files are picked up at build time),
# less nested libraries (see tarvo_collect_sources). A folder with headers only gives an
# INTERFACE library. MODULE names the registration function of a static module, CLASS_LISTS the
# library's native class lists (`void ()`), ASSEMBLY its managed assembly's registration list
# (`qv::Assembly* ()`, namespace-qualified); the registration test checks that the registration unit
# (Runtime/Registration/) names every one of them.
function(tarvo_add_library name)
  cmake_parse_arguments(ARG "" "MODULE;ASSEMBLY" "DEPS;SYSTEM_DEPS;CLASS_LISTS" ${ARGN})
  if(ARG_MODULE)
    set_property(GLOBAL APPEND PROPERTY TARVO_DECLARED_MODULES ${ARG_MODULE})
  endif()
  if(ARG_CLASS_LISTS)
    set_property(GLOBAL APPEND PROPERTY TARVO_DECLARED_CLASS_LISTS ${ARG_CLASS_LISTS})
  endif()
  if(ARG_ASSEMBLY)
    set_property(GLOBAL APPEND PROPERTY TARVO_DECLARED_ASSEMBLIES ${ARG_ASSEMBLY})
  endif()
  tarvo_collect_sources(_src "*.cpp" "*.c")
  if(NOT _src)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${TARVO_ROOT}")
    target_link_libraries(${name} INTERFACE ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC "${TARVO_ROOT}")
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
  set_property(GLOBAL APPEND PROPERTY TARVO_ENGINE_LIBRARIES ${name})
  tarvo_target_options(${name})
  if(TARVO_SANITIZE)
    string(REPLACE ";" "," _san "${TARVO_SANITIZE}")
    target_link_options(${name} INTERFACE -fsanitize=${_san})
  endif()
endfunction()

# tarvo_add_test_suite(NAME DEPS ...): one GoogleTest executable from every .cpp below the
# current folder. CTest runs the executable whole (process start-up under the sanitizers costs more
# than most tests; a failure's output names its test); death tests, which fork, get an entry of
# their own.
# No precompiled header: in the ci preset the framework's headers (gtest, gmock and the standard
# headers they pull in) cost a unity batch 2.7 s to parse and 0.7 s to load precompiled. The 80 test
# batches, compiled side by side with and without it, saved 1.75 s each: 3.3 % of a cold build's
# compile CPU (code generation under the sanitizers is three quarters of a compile, the whole front
# end a fifth). The compiler's precompiled file (100 MB) also differs byte for byte between two
# builds, so every test batch's cache hit in a fresh clone would hang on that one file being
# restored from the cache.
function(tarvo_add_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS;PROPERTIES" ${ARGN})
  tarvo_collect_sources(_src "*.cpp")
  add_executable(${name} ${_src})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  target_include_directories(${name} PRIVATE "${TARVO_ROOT}")
  tarvo_target_options(${name})
  tarvo_test_code_options(${name})
  if(TARVO_UNITY_BUILD)
    # gtest fixtures in anonymous namespaces are bases of test classes with external linkage;
    # harmless, and only reported once several test files share a unity batch.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  tarvo_register_test_executable(${name} ${_src})
endfunction()

# tarvo_register_test_executable(NAME SOURCES...): the CTest entries of a test executable.
function(tarvo_register_test_executable name)
  set(_death FALSE)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "\\.cpp$")
      file(STRINGS "${f}" _hits REGEX "DeathTest")
      if(_hits)
        set(_death TRUE)
      endif()
    endif()
  endforeach()
  if(_death)
    add_test(NAME ${name} COMMAND ${name} --gtest_filter=-*DeathTest*)
    add_test(NAME ${name}_death COMMAND ${name} --gtest_filter=*DeathTest*)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
endfunction()

# tarvo_build_paths(TARGET NAME VALUE [NAME VALUE ...]): string constants for TARGET's code,
# declared there as `extern const char NAME[];` (a VALUE may hold generator expressions such as
# $<TARGET_FILE:...>). They are compiled in a file of their own, out of the unity batches: a
# checkout's path in a compile definition would make every batch of the target differ between two
# clones, so that neither reused the other's compiler cache.
function(tarvo_build_paths target)
  set(_text "// Written by the build (tarvo_build_paths in cmake/TarvoTargets.cmake).\n")
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    string(APPEND _text "extern const char ${_name}[];\nconst char ${_name}[] = \"${_value}\";\n")
  endwhile()
  set(_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_BuildPaths.cpp")
  file(GENERATE OUTPUT "${_file}" CONTENT "${_text}")
  target_sources(${target} PRIVATE "${_file}")
  set_source_files_properties("${_file}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

find_package(Threads REQUIRED)

# tarvo_add_benchmark(NAME DEPS ...): one Google Benchmark executable from every .cpp below the
# current folder, plus the shared heap policy and main. Each runs once, briefly, as a CTest entry
# labelled "benchmark" (so that they keep working), scheduled beside the test suites rather than after
# them; a benchmark that skips with an error fails its program.
function(tarvo_add_benchmark name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  tarvo_collect_sources(_src "*.cpp")
  # Every program runs under the player's heap policy (Runtime/Core/Memory/HeapPolicy.h).
  add_executable(${name} ${_src} "${TARVO_ROOT}/Benchmarks/Common/BenchmarkHeapPolicy.cpp"
                                 "${TARVO_ROOT}/Benchmarks/Common/BenchmarkMain.cpp")
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  target_include_directories(${name} PRIVATE "${TARVO_ROOT}")
  tarvo_target_options(${name})
  # The benchmark library's DoNotOptimize clobbers values when the caller is built with
  # -fsanitize=undefined (GCC 12); benchmarks keep AddressSanitizer only.
  if(TARVO_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
  if(TARVO_BUILD_TESTS)
    # From the checkout, as tools/run-benchmarks.sh runs them.
    add_test(NAME ${name} COMMAND ${name} --benchmark_min_time=0.001 WORKING_DIRECTORY "${TARVO_ROOT}")
    # A brief run: benchmarks that fix their iterations run one (bench::FixedIterations).
    set_tests_properties(${name} PROPERTIES LABELS benchmark ENVIRONMENT TARVO_BENCHMARK_BRIEF=1)
  endif()
endfunction()

# tarvo_add_gc_stress_test(SUITE [SEPARATE TESTSUITE ...] [SHARDS N]): runs a managed test suite a
# second time with a full collection before every managed allocation, which catches references
# hidden from the collector. Not under ThreadSanitizer: the collector stops the world with signals,
# which that runtime cannot deliver at this rate. Each SEPARATE gtest test suite gets an entry of its
# own so that a long one runs beside the rest; SHARDS splits the rest into N entries (GoogleTest's
# own sharding: together they run every test once), so that no entry holds two CPUs' share of the
# run on its own. CTest starts them by the time tools/ctest-costs.txt records for them, beside the
# other entries (a fixed COST would outrank those timings and start them before longer player
# runs); one not timed yet gets a high COST so that it still starts early (they are long).
function(_tarvo_gc_stress_cost test)
  file(STRINGS "${TARVO_ROOT}/tools/ctest-costs.txt" _timed REGEX "^${test} ")
  if(NOT _timed)
    set_tests_properties(${test} PROPERTIES COST 1000)
  endif()
endfunction()

function(tarvo_add_gc_stress_test suite)
  if("thread" IN_LIST TARVO_SANITIZE)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "SEPARATE" ${ARGN})
  string(REGEX REPLACE "^tarvo_(.*)_tests$" "\\1_gc_stress" _name "${suite}")
  set(_rest "*DeathTest*")
  foreach(s IN LISTS ARG_SEPARATE)
    add_test(NAME ${_name}_${s} COMMAND ${suite} --gtest_filter=${s}.*-*DeathTest*)
    set_tests_properties(${_name}_${s} PROPERTIES ENVIRONMENT "QV_GC_TORTURE=1" TIMEOUT 300)
    _tarvo_gc_stress_cost(${_name}_${s})
    string(APPEND _rest ":${s}.*")
  endforeach()
  if(ARG_SHARDS)
    math(EXPR _last "${ARG_SHARDS} - 1")
    foreach(i RANGE ${_last})
      add_test(NAME ${_name}_shard${i} COMMAND ${suite} --gtest_filter=-${_rest})
      set_tests_properties(${_name}_shard${i} PROPERTIES
        ENVIRONMENT "QV_GC_TORTURE=1;GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${i}" TIMEOUT 300)
      _tarvo_gc_stress_cost(${_name}_shard${i})
    endforeach()
    return()
  endif()
  add_test(NAME ${_name} COMMAND ${suite} --gtest_filter=-${_rest})
  set_tests_properties(${_name} PROPERTIES ENVIRONMENT "QV_GC_TORTURE=1" TIMEOUT 300)
  _tarvo_gc_stress_cost(${_name})
endfunction()

# tarvo_graph_source_options(SOURCES...): compile options of the generated graph sources. A relay
# reads graph variables that the node it called has just written; merging two adjacent 4-byte loads
# into one 8-byte load (straight-line vectorisation) makes the load wait for the store to retire
# instead of taking its value forwarded, several times the cost of the relay itself.
function(tarvo_graph_source_options)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-fno-tree-slp-vectorize")
  endif()
endfunction()

# tarvo_cost_fixture_setups(): CTest starts every fixture set-up of this folder before the other
# entries (a dependency level deeper) and orders the set-ups by COST alone. Each set-up takes its
# recorded time (tools/ctest-costs.txt) plus its longest waiter's, so the one that frees the
# longest run starts first. Call it after the folder's entries are declared.
function(_tarvo_recorded_cost test out)
  file(STRINGS "${TARVO_ROOT}/tools/ctest-costs.txt" _line REGEX "^${test} ")
  set(_cost 0)
  if(_line)
    string(REGEX REPLACE "^[^ ]+ [0-9]+ ([0-9]+).*" "\\1" _cost "${_line}")
  endif()
  set(${out} ${_cost} PARENT_SCOPE)
endfunction()

function(tarvo_cost_fixture_setups)
  get_directory_property(_tests TESTS)
  foreach(setup IN LISTS _tests)
    get_test_property(${setup} FIXTURES_SETUP _fixtures)
    if(NOT _fixtures)
      continue()
    endif()
    set(_longest 0)
    foreach(waiter IN LISTS _tests)
      get_test_property(${waiter} FIXTURES_REQUIRED _needs)
      if(NOT _needs)
        continue()
      endif()
      foreach(f IN LISTS _fixtures)
        if(f IN_LIST _needs)
          _tarvo_recorded_cost(${waiter} _c)
          if(_c GREATER _longest)
            set(_longest ${_c})
          endif()
        endif()
      endforeach()
    endforeach()
    _tarvo_recorded_cost(${setup} _own)
    math(EXPR _total "${_own} + ${_longest}" OUTPUT_FORMAT DECIMAL)
    set_tests_properties(${setup} PROPERTIES COST ${_total})
  endforeach()
endfunction()
