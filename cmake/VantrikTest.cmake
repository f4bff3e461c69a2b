# vantrik_test(NAME SOURCES... LIBS lib...)
# One GoogleTest executable per unit; each test case becomes a CTest test of its own, run in a
# process of its own. Tests that touch files make their own temporary directories (and set
# VANTRIK_REGISTRY_DIR) so that they never touch the user's files and can run in parallel.
# The machine's registry is pointed nowhere: a control an installed package registered must
# never stand in for the one a test registered, or for one it expects to be missing.
# A parametrized case is named by its generator alone, never by a dump of its parameter's
# bytes, so that its name is the same in every build and `ctest -R` can name it.
function(vantrik_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES
    PROPERTIES TIMEOUT 120
               ENVIRONMENT VANTRIK_SYSTEM_REGISTRY_DIR=${CMAKE_BINARY_DIR}/no-system-registry
               ${ARG_PROPERTIES})
endfunction()
