# What keeps the build lean, applied once to every target after all of them are declared
# (lumora_lean_build() at the end of the top-level CMakeLists.txt), so that no folder's
# CMakeLists.txt needs to know:
# - one precompiled header of the Qt and standard headers nearly every file includes, built
#   once and reused by every target that links Qt;
# - no moc step for a target none of whose files declares a Qt meta-object.
# - a faster linker than the default one, for the some 300 test programs;
# - the test programs' own code at -O1 (lumora_test_optimisation, from lumora_add_test): the
#   libraries they test keep their build type's flags.
# -DLUMORA_PCH=OFF builds without the precompiled header (to check that every file includes
# what it uses).

option(LUMORA_PCH "Reuse one precompiled header of the Qt headers in every Qt target" ON)
if(LUMORA_FUZZ)
    # The fuzz build is clang's, with instrumentation that differs between targets.
    set(LUMORA_PCH OFF)
endif()

set(LUMORA_PCH_HEADER ${CMAKE_CURRENT_LIST_DIR}/LumoraPch.h)

option(LUMORA_FAST_LINKER "Link with lld or gold when the compiler can" ON)
if(LUMORA_FAST_LINKER AND NOT LUMORA_FUZZ)
    include(CheckCXXSourceCompiles)
    foreach(linker lld gold)
        set(CMAKE_REQUIRED_LINK_OPTIONS -fuse-ld=${linker})
        check_cxx_source_compiles("int main() { return 0; }" LUMORA_LINKS_WITH_${linker})
        unset(CMAKE_REQUIRED_LINK_OPTIONS)
        if(LUMORA_LINKS_WITH_${linker})
            add_link_options(-fuse-ld=${linker})
            break()
        endif()
    endforeach()
endif()

# A test program's own code is compiled once and run for seconds: -O1 takes about a quarter
# less compile time than -O2. Not in a Debug build, whose -O0 stays.
function(lumora_test_optimisation target)
    target_compile_options(${target} PRIVATE
        $<$<OR:$<CONFIG:RelWithDebInfo>,$<CONFIG:Release>,$<CONFIG:MinSizeRel>>:-O1>)
endfunction()

# SDL2's flags define _REENTRANT, which glibc has long ignored (g++ asks for more POSIX than
# it names). Defined everywhere, it no longer tells targets apart, so the one compiled header
# fits those that link SDL2 and those that do not.
add_compile_definitions(_REENTRANT)

# The header is compiled once, in a target of its own whose flags are those every Qt target
# shares: the Qt include folders and Qt Core's definitions and options, but none of the
# QT_<MODULE>_LIB definitions that differ between targets (the Qt headers in it test none).
function(_lumora_pch_donor)
    add_library(lumora_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    set_target_properties(lumora_pch PROPERTIES AUTOMOC OFF)
    foreach(module Core Gui Widgets)
        target_include_directories(lumora_pch SYSTEM PRIVATE
            $<TARGET_PROPERTY:Qt5::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    endforeach()
    target_compile_definitions(lumora_pch PRIVATE
        $<TARGET_PROPERTY:Qt5::Core,INTERFACE_COMPILE_DEFINITIONS>)
    target_compile_options(lumora_pch PRIVATE
        $<TARGET_PROPERTY:Qt5::Core,INTERFACE_COMPILE_OPTIONS>)
    # C++ only: the few C files compile as they are.
    target_precompile_headers(lumora_pch PRIVATE
        $<$<COMPILE_LANGUAGE:CXX>:${LUMORA_PCH_HEADER}>)
endfunction()

# Every target declared in a folder and the folders below it.
function(_lumora_targets_below dir out)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(sub IN LISTS subdirs)
        _lumora_targets_below(${sub} below)
        list(APPEND targets ${below})
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Whether a target links Qt, directly or through the libraries it links; remembered per target.
function(_lumora_links_qt target out)
    get_property(known GLOBAL PROPERTY _LUMORA_QT_${target} SET)
    if(known)
        get_property(result GLOBAL PROPERTY _LUMORA_QT_${target})
        set(${out} ${result} PARENT_SCOPE)
        return()
    endif()
    # Cycles end here.
    set_property(GLOBAL PROPERTY _LUMORA_QT_${target} OFF)
    set(result OFF)
    get_target_property(type ${target} TYPE)
    set(items)
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
        list(APPEND items ${interface})
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(direct ${target} LINK_LIBRARIES)
        if(direct)
            list(APPEND items ${direct})
        endif()
    endif()
    foreach(item IN LISTS items)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
        if(item MATCHES "^Qt5::")
            set(result ON)
            break()
        endif()
        if(TARGET ${item})
            get_target_property(imported ${item} IMPORTED)
            if(NOT imported)
                _lumora_links_qt(${item} linked)
                if(linked)
                    set(result ON)
                    break()
                endif()
            endif()
        endif()
    endforeach()
    set_property(GLOBAL PROPERTY _LUMORA_QT_${target} ${result})
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# What moc has to do for a target: out_moc is whether one of its files, or a header beside a
# source of the same name (which moc reads too), declares a meta-object or includes moc
# output; out_headers whether a header declares one, whose moc output goes into the target's
# own moc file. A file that is not there yet (generated) counts as one that does both.
function(_lumora_moc_work target out_moc out_headers)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    set(moc OFF)
    set(headers OFF)
    set(pattern "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_PLUGIN_METADATA|#[ \t]*include[ \t]*[\"<].*(\\.moc|moc_)")
    set(files)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
            set(moc ON)
            set(headers ON)
            break()
        endif()
        get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
        if(path MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
            list(APPEND files ${path})
            get_filename_component(dir ${path} DIRECTORY)
            get_filename_component(base ${path} NAME_WE)
            foreach(suffix .h .hpp .hh .hxx _p.h)
                if(EXISTS ${dir}/${base}${suffix})
                    list(APPEND files ${dir}/${base}${suffix})
                endif()
            endforeach()
        elseif(path MATCHES "\\.(h|hpp|hh|hxx)$")
            list(APPEND files ${path})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES files)
    foreach(file IN LISTS files)
        if(headers)
            break()
        endif()
        set(hits ON)
        if(EXISTS ${file})
            file(STRINGS ${file} hits REGEX "${pattern}" LIMIT_COUNT 1)
        endif()
        if(hits)
            set(moc ON)
            if(NOT file MATCHES "\\.(cpp|cc|cxx|c\\+\\+)$")
                set(headers ON)
            endif()
        endif()
    endforeach()
    set(${out_moc} ${moc} PARENT_SCOPE)
    set(${out_headers} ${headers} PARENT_SCOPE)
endfunction()

# Ninja runs a target's moc step again only when a file its last run read changed: a source
# added to the target since would get no moc output, and the link would miss its meta-object.
# A changed source list drops the step's stamp, so the next build runs it.
function(_lumora_moc_again_on_new_sources target)
    get_target_property(sources ${target} SOURCES)
    string(MD5 digest "${sources}")
    if(NOT "${digest}" STREQUAL "${_LUMORA_MOC_SOURCES_${target}}")
        get_target_property(binary_dir ${target} BINARY_DIR)
        file(REMOVE ${binary_dir}/${target}_autogen/timestamp)
        set(_LUMORA_MOC_SOURCES_${target} ${digest} CACHE INTERNAL "")
    endif()
endfunction()

function(lumora_lean_build)
    if(LUMORA_PCH)
        _lumora_pch_donor()
    endif()
    _lumora_targets_below(${CMAKE_SOURCE_DIR} targets)
    set(precompiled 0)
    set(without_moc 0)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
                OR target STREQUAL "lumora_pch")
            continue()
        endif()
        get_target_property(automoc ${target} AUTOMOC)
        set(moc_file_empty OFF)
        if(automoc)
            _lumora_moc_work(${target} moc headers)
            if(NOT moc)
                set_target_properties(${target} PROPERTIES AUTOMOC OFF)
                math(EXPR without_moc "${without_moc} + 1")
            else()
                _lumora_moc_again_on_new_sources(${target})
                if(NOT headers)
                    set(moc_file_empty ON)
                endif()
            endif()
        endif()
        if(NOT LUMORA_PCH)
            continue()
        endif()
        get_target_property(own ${target} PRECOMPILE_HEADERS)
        get_target_property(reused ${target} PRECOMPILE_HEADERS_REUSE_FROM)
        get_target_property(disabled ${target} DISABLE_PRECOMPILE_HEADERS)
        if(own OR reused OR disabled)
            continue()
        endif()
        _lumora_links_qt(${target} qt)
        if(qt)
            target_precompile_headers(${target} REUSE_FROM lumora_pch)
            # Loading the compiled header costs more than the empty moc file it would serve.
            if(moc_file_empty)
                get_target_property(binary_dir ${target} BINARY_DIR)
                set_source_files_properties(
                    ${binary_dir}/${target}_autogen/mocs_compilation.cpp
                    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
            endif()
            math(EXPR precompiled "${precompiled} + 1")
        endif()
    endforeach()
    message(STATUS "Lean build: ${precompiled} targets reuse the precompiled Qt header, "
        "${without_moc} need no moc step")
endfunction()
