# A benchmark that times korvane-cli beside work done in its own process:
# its source with the shared pieces (the directory table, the process
# runner, the idle walk), the libraries in ARGN, and korvane-cli's path.
set(KORVANE_BENCH_DIR ${CMAKE_CURRENT_LIST_DIR})
function(korvane_bench_against_cli target source)
  add_executable(${target} ${source} ${KORVANE_BENCH_DIR}/directory_table.cpp ${KORVANE_BENCH_DIR}/idle_walk.cpp
                           ${KORVANE_BENCH_DIR}/spawn.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN} korvane_dbf korvane_dbf_writer)
  target_compile_definitions(${target} PRIVATE KORVANE_CLI_PATH="$<TARGET_FILE:korvane-cli>")
  add_dependencies(${target} korvane-cli)
  korvane_warnings(${target})
endfunction()
