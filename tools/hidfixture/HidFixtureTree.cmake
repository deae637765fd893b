# The hidraw fixture-tree builder, shared by the device tests, the benchmarks and the simulated
# keypad. Included from each of them, so that it is there whichever of them the build holds.
if(NOT TARGET padprog_hid_fixture)
    add_library(padprog_hid_fixture STATIC
        ${CMAKE_CURRENT_LIST_DIR}/HidFixtureTree.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HidFixtureTree.h)
    target_link_libraries(padprog_hid_fixture PUBLIC padprog_core PRIVATE padprog_warnings)
endif()
