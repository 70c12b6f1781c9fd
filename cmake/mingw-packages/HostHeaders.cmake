# Header-only libraries that Debian installs for the build machine (CLI11, nlohmann-json) serve the
# Windows build as well. Their own package files would put /usr/include on the cross compiler's path,
# where the build machine's C library headers would hide mingw-w64's; so each library's header folder is
# linked alone into a folder of the build tree, and that folder is the target's include path.
function(kv_host_header_library target header_folder)
    if(TARGET ${target})
        return()
    endif()
    set(staged "${CMAKE_BINARY_DIR}/host-headers")
    get_filename_component(name "${header_folder}" NAME)
    if(NOT EXISTS "${header_folder}")
        message(FATAL_ERROR "${header_folder} is missing: install the build machine's package for ${target}")
    endif()
    if(NOT EXISTS "${staged}/${name}")
        file(MAKE_DIRECTORY "${staged}")
        file(CREATE_LINK "${header_folder}" "${staged}/${name}" SYMBOLIC)
    endif()
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${staged}")
endfunction()
