# Helpers shared by the areas' CMakeLists.

# tg_add_gtest(<name> SOURCES ... [LIBS ...] [SERIAL])
# A GoogleTest program of the x86_64 build; each test runs under wine64 through ctest.
# SERIAL keeps the program's tests from running beside others (windows, the registry).
function(tg_add_gtest name)
    if(NOT TAPGRID_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "SERIAL" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main testsupport ${ARG_LIBS})
    set(props LABELS wine)
    if(ARG_SERIAL)
        list(APPEND props RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
        PROPERTIES ${props})
endfunction()

# tg_subdirs(): add every direct subfolder of the current one that has a CMakeLists.txt.
function(tg_subdirs)
    file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
         ${CMAKE_CURRENT_SOURCE_DIR}/*)
    list(SORT children)
    foreach(child ${children})
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

if(TAPGRID_TESTS)
    include(GoogleTest)
endif()
