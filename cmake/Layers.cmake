# The layers of src/, bottom to top, and what each may use. A folder may include itself and the
# folders listed for it; files directly in src/ (the program entry) may use anything. The include
# check (CheckLayers.cmake) and the libraries (src/CMakeLists.txt, one per layer, each linking
# only the layers listed for it) both read this table.
set(tervano_layers common platform tablefile myob catalogue staging intake mapping journal checks
                   posting reconcile update diagnostics app app/forms app/window)
set(engine_base common platform tablefile myob catalogue)
set(allowed_common "")
set(allowed_platform common)
set(allowed_tablefile common platform)
set(allowed_myob common platform tablefile)
set(allowed_catalogue common)
set(allowed_staging ${engine_base})
set(allowed_intake ${engine_base} staging)
set(allowed_mapping ${engine_base})
set(allowed_journal ${engine_base} staging mapping)
set(allowed_checks ${engine_base} staging intake mapping journal)
set(allowed_posting ${engine_base} staging intake mapping journal checks)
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
