cmake_minimum_required(VERSION 3.25)

# Fails when a source file under src/ includes a folder above its own layer.
#
#   cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake      checks the tree
#   cmake -DSELF_TEST_DIR=<scratch folder> -P CheckLayers.cmake
#                                 shows that an upward include is caught
#
include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

# Every include of root/src that runs upward, as "file: include".
function(find_upward_includes root out)
    set(found "")
    file(GLOB_RECURSE sources RELATIVE "${root}/src" "${root}/src/*.h" "${root}/src/*.cpp")
    foreach(source IN LISTS sources)
        layer_of("${source}" from)
        if(from STREQUAL "")
            continue()
        endif()
        if(NOT DEFINED allowed_${from})
            list(APPEND found "${source}: folder '${from}' has no place in the layer table")
            continue()
        endif()
        get_filename_component(folder "${source}" DIRECTORY)
        file(STRINGS "${root}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">]")
                continue()
            endif()
            set(quote "${CMAKE_MATCH_1}")
            set(target "${CMAKE_MATCH_2}")
            # A quoted include is looked up beside the including file first.
            set(resolved "${target}")
            if(quote STREQUAL "\"" AND EXISTS "${root}/src/${folder}/${target}")
                cmake_path(SET resolved NORMALIZE "${folder}/${target}")
            endif()
            layer_of("${resolved}" to)
            if(to STREQUAL "" OR to STREQUAL from)
                continue()
            endif()
            # An angle-bracket include is one of ours when it names a layer (<QString> and
            # <sys/stat.h> are not); a quoted one must always stay inside the layers.
            if(quote STREQUAL "<" AND NOT to IN_LIST tervano_layers)
                continue()
            endif()
            if(NOT to IN_LIST allowed_${from})
                if(quote STREQUAL "<")
                    set(written "<${target}>")
                else()
                    set(written "\"${target}\"")
                endif()
                list(APPEND found "${source}: #include ${written} (${from} may not include ${to})")
            endif()
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
    file(REMOVE_RECURSE "${SELF_TEST_DIR}")
    set(upward
        "staging/Upward.cpp" "#include \"app/LinkSession.h\""
        "staging/Intake.cpp" "#include \"intake/BatchLoader.h\""
        "common/Upward.h" "#include \"staging/Batch.h\""
        "app/Window.cpp" "#include \"app/window/MainWindow.h\""
        "journal/JournalMemo.h" "#include <app/LinkSession.h>"
        "mapping/Relative.cpp" "#include \"../posting/BatchPosting.h\"")
    set(fine
        "posting/Fine.cpp"
        "#include \"checks/Walk.h\"\n#include \"posting/Own.h\"\n#include \"Own.h\"\n#include <QString>\n#include <sys/stat.h>\n#include <common/LinkError.h>"
        "posting/Own.h" ""
        "posting/BatchPosting.h" ""
        "main.cpp" "#include \"app/window/MainWindow.h\"")
    foreach(list upward fine)
        set(entries "${${list}}")
        while(entries)
            list(POP_FRONT entries path text)
            file(WRITE "${SELF_TEST_DIR}/src/${path}" "${text}\n")
        endwhile()
    endforeach()
    find_upward_includes("${SELF_TEST_DIR}" found)
    # Each upward file is reported, and nothing else.
    set(expected "")
    set(entries "${upward}")
    while(entries)
        list(POP_FRONT entries path text)
        list(APPEND expected "${path}")
    endwhile()
    set(reported "")
    foreach(entry IN LISTS found)
        string(REGEX REPLACE ":.*" "" path "${entry}")
        list(APPEND reported "${path}")
    endforeach()
    list(SORT expected)
    list(SORT reported)
    if(NOT reported STREQUAL expected)
        message(FATAL_ERROR "The layer check should report exactly ${expected}, found:\n${found}")
    endif()
    list(JOIN found "\n  " text)
    message(STATUS "The layer check catches upward includes:\n  ${text}")
    return()
endif()

find_upward_includes("${SOURCE_DIR}" found)
if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "Includes that run upward through the layers:\n  ${text}")
endif()
message(STATUS "Every include runs downward through the layers")
