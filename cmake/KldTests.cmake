include(GoogleTest)

# Adds a GoogleTest program's tests to ctest. Normally each test is its own ctest
# entry under its readable name. Under the sanitizers, where every process start
# of Qt costs far more, the program runs whole instead, split into two shards
# that run side by side: the same tests, a fraction of the process starts.
function(kld_add_gtests target)
  cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT" "ENVIRONMENT" ${ARGN})
  if(KLD_SANITIZE)
    foreach(shard 0 1)
      add_test(NAME ${target}.shard${shard} COMMAND ${target})
      set_tests_properties(${target}.shard${shard} PROPERTIES TIMEOUT 900
        ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=2;GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target} NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}"
                         DISCOVERY_TIMEOUT ${ARG_DISCOVERY_TIMEOUT})
  endif()
endfunction()

# A test program's own code is built for a quick build rather than a quick run:
# its sources as one unit (each header and template parsed and instantiated
# once), at -O1 (the code under test keeps the build's own level), and with its
# common headers precompiled.
function(kld_quick_test_build target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  target_compile_options(${target} PRIVATE -O1)
  if(ARGN)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  endif()
endfunction()
