# The windows preset's toolchain: the mingw-w64 cross compiler; Qt, yaml-cpp and GoogleTest as
# scripts/build-windows-deps cross-built them into its cache (PADPROG_WINDOWS_DEPS, asked of
# that script on every configure unless given, so that a changed recipe is noticed); and the
# host's Qt for the build tools (moc, rcc, uic).
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake)

if(NOT PADPROG_WINDOWS_DEPS)
    execute_process(
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-deps --prefix
        OUTPUT_VARIABLE PADPROG_WINDOWS_DEPS
        OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE prefix_result)
    if(NOT prefix_result EQUAL 0)
        message(FATAL_ERROR "The Windows libraries are not built for this machine yet: "
                            "run scripts/build-windows-deps first")
    endif()
endif()
# The compiler checks' projects read this file again; they take the folder along.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PADPROG_WINDOWS_DEPS)

list(APPEND CMAKE_FIND_ROOT_PATH ${PADPROG_WINDOWS_DEPS})
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
