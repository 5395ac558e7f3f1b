cmake_minimum_required(VERSION 3.25)

# Fails when a source file under src/ includes a folder above its own layer.
#
#   cmake -DSOURCE_DIR=<repository> -P CheckLayers.cmake      checks the tree
#   cmake -DSELF_TEST_DIR=<scratch folder> -P CheckLayers.cmake
#                                 shows that an upward include is caught
#
# The layers, bottom to top. A folder may include itself and the folders listed for it;
# files directly in src/ (the program entry) may include anything.
set(engine_base common platform tablefile myob catalogue)
set(allowed_common "")
set(allowed_platform common)
set(allowed_tablefile common platform)
set(allowed_myob common platform tablefile)
set(allowed_catalogue common)
set(allowed_staging ${engine_base})
set(allowed_mapping ${engine_base})
set(allowed_journal ${engine_base} staging mapping)
set(allowed_checks ${engine_base} staging mapping journal)
set(allowed_posting ${engine_base} staging mapping journal checks)
set(allowed_reconcile ${allowed_posting} posting)
set(allowed_update ${engine_base})
set(allowed_diagnostics ${allowed_posting} posting)
set(allowed_app ${allowed_posting} posting reconcile update diagnostics)
set(allowed_app/forms ${allowed_app} app)
set(allowed_app/window ${allowed_app} app app/forms)

# The layer a path relative to src/ belongs to: app/window and app/forms are layers of their
# own above app; otherwise the first folder. Empty for a file directly in src/.
function(layer_of relative out)
    if(relative MATCHES "^app/(window|forms)/")
        set(${out} "app/${CMAKE_MATCH_1}" PARENT_SCOPE)
    elseif(relative MATCHES "^([^/]+)/")
        set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${out} "" PARENT_SCOPE)
    endif()
endfunction()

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
        file(STRINGS "${root}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]+\"([^\"]+)\".*" "\\1" target "${line}")
            layer_of("${target}" to)
            if(to STREQUAL "" OR to STREQUAL from)
                continue()
            endif()
            if(NOT to IN_LIST allowed_${from})
                list(APPEND found "${source}: #include \"${target}\" (${from} may not include ${to})")
            endif()
        endforeach()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

if(DEFINED SELF_TEST_DIR)
    file(REMOVE_RECURSE "${SELF_TEST_DIR}")
    file(WRITE "${SELF_TEST_DIR}/src/staging/Upward.cpp" "#include \"app/LinkSession.h\"\n")
    file(WRITE "${SELF_TEST_DIR}/src/common/Upward.h" "#include \"staging/Batch.h\"\n")
    file(WRITE "${SELF_TEST_DIR}/src/app/Window.cpp" "#include \"app/window/MainWindow.h\"\n")
    file(WRITE "${SELF_TEST_DIR}/src/posting/Fine.cpp"
         "#include \"checks/Walk.h\"\n#include \"posting/Own.h\"\n#include <QString>\n")
    file(WRITE "${SELF_TEST_DIR}/src/main.cpp" "#include \"app/window/MainWindow.h\"\n")
    find_upward_includes("${SELF_TEST_DIR}" found)
    list(LENGTH found count)
    if(NOT count EQUAL 3)
        message(FATAL_ERROR "The layer check should find exactly the 3 upward includes, found:\n"
                            "${found}")
    endif()
    message(STATUS "The layer check catches upward includes")
    return()
endif()

find_upward_includes("${SOURCE_DIR}" found)
if(found)
    list(JOIN found "\n  " text)
    message(FATAL_ERROR "Includes that run upward through the layers:\n  ${text}")
endif()
message(STATUS "Every include runs downward through the layers")
