# The hidraw fixture-tree builder, shared by the device tests, the benchmarks and the tools.
if(NOT TARGET padprog_hid_fixture)
    add_library(padprog_hid_fixture STATIC
        ${CMAKE_CURRENT_LIST_DIR}/HidFixtureTree.cpp
        ${CMAKE_CURRENT_LIST_DIR}/HidFixtureTree.h)
    target_include_directories(padprog_hid_fixture PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(padprog_hid_fixture PUBLIC padprog_core PRIVATE padprog_warnings)
endif()
