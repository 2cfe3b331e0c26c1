# Helpers shared by the areas' CMakeLists.

# tg_add_gtest(<name> SOURCES ... [LIBS ...] [OWN_DESKTOP] [LOCK <resource>] [I686]
#              [I686_FILTER <gtest filter>])
# A GoogleTest program; each test runs under wine through ctest. The x86_64 build runs every
# program under wine64. The i686 build (the shipped architecture, run under wine's 32-bit loader
# in qemu) builds and runs only the programs marked I686, or with I686_FILTER only the tests the
# filter selects (e.g. "PixelRowsTest.*"); the others are not built there.
# OWN_DESKTOP: the tests look at the desktop's foreground window, focus or pointer, or start
# launchers that find each other by their windows. Each runs alone on one of the tree's desktop
# sessions, build/<tree>/desktop/<id> (own display, wineserver and prefix, a copy of the tree's),
# which ctest hands out (resource "desktops", cmake/desktops.json), beside every test of the
# tree's own session; wine.session_end stops them all.
# LOCK: the tests share <resource> (a registry key, a folder) with each other and nothing else;
# they run one at a time, beside every other test.
function(tg_add_gtest name)
    if(NOT TAPGRID_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "OWN_DESKTOP;I686" "LOCK;I686_FILTER" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE GTest::gtest_main testsupport ${ARG_LIBS})
    set(props LABELS wine)
    set(discover)
    if(TG_I686_TREE)
        if(NOT ARG_I686 AND NOT ARG_I686_FILTER)
            set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
            return()
        endif()
        set(props LABELS i686)
        if(ARG_I686_FILTER)
            set(discover TEST_FILTER ${ARG_I686_FILTER})
        endif()
    endif()
    if(ARG_OWN_DESKTOP)
        list(APPEND props RESOURCE_GROUPS desktops:1 ENVIRONMENT TAPGRID_DESKTOP=1)
    endif()
    if(ARG_LOCK)
        list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${name} ${discover}
        DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 240
        PROPERTIES ${props} ${TG_GTEST_VERDICT} ${TG_WINE_FIXTURE})
endfunction()

# tg_wine_runner(): the tree's runner, wine-run.sh (ctest's emulator for every Windows program),
# bound to this tree and its session script TG_WINE_SESSION (architecture TG_WINE_ARCH), and the
# cleanup of the wine_session fixture: wine.session_end stops the tree's session when this ctest
# run started it on demand and leaves one that test.sh or a user started. Every test requires
# the fixture (TG_WINE_FIXTURE among its properties, also tests that run no Windows program:
# the test discovery may have started the session), so a filtered run ends with it too. A run
# cut short (Ctrl-C) does not get to it: its session ends with it through the session's watch
# on its owner (tools/wine-session.sh).
function(tg_wine_runner)
    # The paths as single-quoted shell words (a quote in them closed, escaped and reopened), so a
    # path with blanks, $, quotes or any letters reaches the runner as it is.
    foreach(path CMAKE_BINARY_DIR TG_WINE_SESSION)
        string(REPLACE "'" "'\\''" quoted "${${path}}")
        set(TG_SHELL_${path} "'${quoted}'")
    endforeach()
    configure_file(${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../tools/wine-run.sh.in
                   ${CMAKE_BINARY_DIR}/wine-run.sh
                   FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                    WORLD_READ WORLD_EXECUTE @ONLY)
    set(label wine)
    if(TG_I686_TREE)
        set(label i686)
    endif()
    add_test(NAME wine.session_end COMMAND ${CMAKE_BINARY_DIR}/wine-run.sh --end-session)
    set_tests_properties(wine.session_end PROPERTIES FIXTURES_CLEANUP wine_session LABELS ${label})
endfunction()
set(TG_WINE_FIXTURE FIXTURES_REQUIRED wine_session)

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

# tg_link_def_copies(<folder>): every module-definition file (.def) among the sources of the
# targets in <folder> and below it is linked from a copy in the target's build folder. CMake
# (3.25) escapes a $ in the path of a .def file twice on the link line, so the linker looks for
# another file; a file inside the build tree it names by its path relative to the tree.
function(tg_link_def_copies folder)
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        get_target_property(sources ${target} SOURCES)
        if(NOT sources MATCHES "\\.def(;|$)")
            continue()
        endif()
        get_target_property(source_dir ${target} SOURCE_DIR)
        get_target_property(binary_dir ${target} BINARY_DIR)
        set(linked)
        foreach(source IN LISTS sources)
            if(source MATCHES "\\.def$")
                get_filename_component(source ${source} ABSOLUTE BASE_DIR ${source_dir})
                get_filename_component(name ${source} NAME)
                set(copy ${binary_dir}/CMakeFiles/${target}.dir/${name})
                configure_file(${source} ${copy} COPYONLY)
                set(source ${copy})
            endif()
            list(APPEND linked ${source})
        endforeach()
        set_property(TARGET ${target} PROPERTY SOURCES ${linked})
    endforeach()
    get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS folders)
        tg_link_def_copies(${child})
    endforeach()
endfunction()

if(TAPGRID_TESTS)
    include(GoogleTest)
endif()

# How ctest judges one GoogleTest test: it passes only when its program got to GoogleTest's
# report, so a program that ends early with exit code 0 (an ExitProcess deep in the code under
# test) fails; the runners say "wine-run: ..." for every other exit code and for a session that
# did not start, which keeps those failing too.
set(TG_GTEST_VERDICT
    PASS_REGULAR_EXPRESSION "\\[  PASSED  \\] 1 test\\."
    FAIL_REGULAR_EXPRESSION "wine-run: ")
