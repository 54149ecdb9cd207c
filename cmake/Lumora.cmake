# Build conventions shared by every deliverable.

set(CMAKE_AUTOMOC ON)
set(LUMORA_OUTPUT_DIR ${CMAKE_BINARY_DIR}/bin)
# Libraries, plug-ins and programs share one folder, so a library finds its plug-ins beside
# itself and programs find their libraries through $ORIGIN.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${LUMORA_OUTPUT_DIR})
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${LUMORA_OUTPUT_DIR})
set(CMAKE_BUILD_RPATH "$ORIGIN")
set(CMAKE_INSTALL_RPATH "$ORIGIN")

add_compile_options(-Wall -Wextra)
add_compile_definitions(QT_NO_FOREACH QT_USE_QSTRINGBUILDER)

if(LUMORA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(LUMORA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT LUMORA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "LUMORA_SANITIZE must be address, thread or empty")
endif()

# The fuzz build instruments every library, not only the fuzz entry files, so coverage of
# the parsers guides the search and their faults show under the sanitizers.
if(LUMORA_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# A shared library or plug-in: hidden visibility, so only what is marked for export (the
# extern "C" entry points and the classes of the Support library) leaves it.
function(lumora_hidden_visibility target)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# Only the names a linker version script lists leave a shared library or plug-in: hidden
# visibility alone still exports the C++ runtime's template instances the library uses.
function(lumora_export_map target map)
    target_link_options(${target} PRIVATE -Wl,--version-script=${map})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# A shared library (or plug-in module) built from a static library of the same code, which the
# tests link directly. The whole archive goes in, so every export is kept; an "exports.map"
# beside the calling CMakeLists.txt lists the entry points that leave it.
function(lumora_shared_from_static target static_lib)
    cmake_parse_arguments(ARG "MODULE" "" "" ${ARGN})
    set(kind SHARED)
    if(ARG_MODULE)
        set(kind MODULE)
    endif()
    add_library(${target} ${kind} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${target} PRIVATE
        -Wl,--whole-archive ${static_lib} -Wl,--no-whole-archive)
    lumora_hidden_visibility(${target})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
        lumora_export_map(${target} ${CMAKE_CURRENT_SOURCE_DIR}/exports.map)
    endif()
endfunction()

set(LUMORA_TEST_ENV
    QT_QPA_PLATFORM=offscreen
    SDL_AUDIODRIVER=dummy
    TZ=UTC
    LUMORA_BUILD_DIR=${CMAKE_BINARY_DIR}
    LUMORA_SOURCE_DIR=${CMAKE_SOURCE_DIR})

# lumora_add_test(NAME n SOURCES ... LIBS ... [LABELS ...] [TIMEOUT s] [XVFB] [PROGRAM p])
# Makes the QtTest program tst_<n> and registers it with CTest; every run starts in a fresh
# temporary folder of its own, headless, in UTC. XVFB runs it on a display of its own.
# PROGRAM p runs the program of the test p (built the same way) instead of building one.
function(lumora_add_test)
    cmake_parse_arguments(ARG "XVFB" "NAME;TIMEOUT;PROGRAM" "SOURCES;LIBS;LABELS;FIXTURES"
        ${ARGN})
    set(target tst_${ARG_NAME})
    if(ARG_PROGRAM)
        set(target tst_${ARG_PROGRAM})
    else()
        add_executable(${target} ${ARG_SOURCES})
        target_link_libraries(${target} PRIVATE Qt5::Test ${ARG_LIBS})
        lumora_test_optimisation(${target})
        target_compile_definitions(${target} PRIVATE
            LUMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
    endif()
    set(launcher)
    set(env ${LUMORA_TEST_ENV})
    if(ARG_XVFB)
        set(launcher ${CMAKE_SOURCE_DIR}/scripts/run-in-xvfb.sh)
        list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
        list(APPEND env QT_QPA_PLATFORM=xcb)
        list(APPEND ARG_LABELS xvfb)
    endif()
    add_test(NAME ${ARG_NAME}
        COMMAND ${launcher} ${CMAKE_SOURCE_DIR}/scripts/run-in-tmp.sh $<TARGET_FILE:${target}>)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    # The sanitizers run the same work several times slower.
    if(LUMORA_SANITIZE)
        math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 4")
    endif()
    set_tests_properties(${ARG_NAME} PROPERTIES
        ENVIRONMENT "${env}"
        TIMEOUT ${ARG_TIMEOUT})
    if(ARG_LABELS)
        set_tests_properties(${ARG_NAME} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
    if(ARG_FIXTURES)
        set_tests_properties(${ARG_NAME} PROPERTIES FIXTURES_REQUIRED "${ARG_FIXTURES}")
    endif()
endfunction()

# lumora_add_xvfb_test(NAME n SOURCES ... LIBS ... [TIMEOUT s] [FIXTURES ...] [PROGRAM p])
# As lumora_add_test, run under a display of its own (scripts/run-in-xvfb.sh) on the xcb
# platform, for tests of what a real window system does with native windows; labelled "xvfb".
function(lumora_add_xvfb_test)
    lumora_add_test(${ARGN} XVFB)
endfunction()
