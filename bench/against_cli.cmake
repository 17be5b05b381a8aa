# A benchmark that times korvane-cli beside work done in its own process:
# its source with the shared pieces (the directory table, the process
# runner, the idle walk), the libraries in ARGN, and korvane-cli's path.
include_guard(GLOBAL)
set(KORVANE_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})

# What such a benchmark builds when it is configured on its own (not from
# the top of the tree): the engine, the fixture writer and korvane-cli.
# A macro, so that the standard and the subdirectories are the caller's.
macro(korvane_bench_standalone_cli)
  set(CMAKE_CXX_STANDARD 23)
  set(CMAKE_CXX_STANDARD_REQUIRED ON)
  include(${KORVANE_BENCH_DIR}/../cmake/Warnings.cmake)
  # A benchmark prints no version: the header is there for the programs it builds.
  include(${KORVANE_BENCH_DIR}/../cmake/Version.cmake)
  set(KORVANE_SOURCE ${KORVANE_BENCH_DIR}/..)
  add_subdirectory(${KORVANE_SOURCE}/dbf dbf)
  add_subdirectory(${KORVANE_SOURCE}/tools tools)
  add_subdirectory(${KORVANE_SOURCE}/cli cli)
endmacro()
function(korvane_bench_against_cli target source)
  add_executable(${target} ${source} ${KORVANE_BENCH_DIR}/directory_table.cpp ${KORVANE_BENCH_DIR}/idle_walk.cpp
                           ${KORVANE_BENCH_DIR}/spawn.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN} korvane_dbf korvane_dbf_writer)
  target_compile_definitions(${target} PRIVATE KORVANE_CLI_PATH="$<TARGET_FILE:korvane-cli>")
  add_dependencies(${target} korvane-cli)
  korvane_warnings(${target})
endfunction()
