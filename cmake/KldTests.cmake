include(GoogleTest)

# Adds a GoogleTest program's tests to ctest. Each program runs whole, split
# into shards that run side by side: every test still runs, and each of Qt's
# costly process starts serves hundreds of tests instead of one (ctest runs
# about 1,700 tests). A failing shard's output names the failing tests. With
# -DKLD_TESTS_ONE_BY_ONE=ON, each test becomes a ctest entry of its own under
# its readable name instead, for picking single tests with ctest -R. COST puts
# the long programs first, so that no long shard runs alone at the end.
option(KLD_TESTS_ONE_BY_ONE "One ctest entry per GoogleTest test" OFF)
function(kld_add_gtests target)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT;SHARDS;COST" "ENVIRONMENT" ${ARGN})
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 2)
  endif()
  if(NOT ARG_COST)
    set(ARG_COST 0)
  endif()
  if(KLD_TESTS_ONE_BY_ONE AND NOT KLD_SANITIZE)
    gtest_discover_tests(${target} NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}"
                         DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
  else()
    math(EXPR last "${ARG_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}.shard${shard} COMMAND ${target})
      set_tests_properties(${target}.shard${shard} PROPERTIES TIMEOUT 900 COST "${ARG_COST}"
        ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  endif()
endfunction()

# A test program's own code is built for a quick build rather than a quick run:
# its sources as units of eight (each header and template parsed and
# instantiated once per unit), without optimisation (a third less compile time
# than -O1 for tables of test cases; the code under test keeps the build's own
# level), and with its common headers precompiled.
function(kld_quick_test_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -O0)
  if(ARGN)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
