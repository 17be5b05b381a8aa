# korvane_version: the header korvane_version.h with the version of the
# project() that includes this file. The programs, the credit line and the
# version resource all read it, so project(VERSION) alone says the version.
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane_version.h.in ${CMAKE_BINARY_DIR}/generated/korvane_version.h @ONLY)
add_library(korvane_version INTERFACE)
target_include_directories(korvane_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
