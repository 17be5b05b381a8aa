# Test registration: every test of a module is named "MODULE.…" and carries
# the label MODULE, so that `ctest -L MODULE` runs one module and
# `ctest --print-labels` lists them.

# korvane_add_tests(TARGET MODULE [PROPERTIES prop value...]): the GoogleTest
# cases of TARGET, discovered after the build.
function(korvane_add_tests target module)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "PROPERTIES")
  gtest_discover_tests(${target}
    TEST_PREFIX "${module}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${module} ${arg_PROPERTIES})
endfunction()

# korvane_add_test(MODULE NAME COMMAND...): one test that a script or a
# program runs, named MODULE.NAME.
function(korvane_add_test module name)
  add_test(NAME ${module}.${name} COMMAND ${ARGN})
  set_tests_properties(${module}.${name} PROPERTIES LABELS ${module})
endfunction()
