# Installing and packaging: `cmake --install` puts the two programs and their papers in place, nothing else
# (no library, header or test); the package target (CPack) makes kelvatrope-<version>-windows-x64.zip on
# Windows (both executables beside each other at the top of the zip, the user's README.txt and the licences
# of what is linked in) and kelvatrope-<version>-linux-x64.tar.gz elsewhere (the same in one top folder
# kelvatrope-<version>-linux-x64/, in bin/ and share/doc/kelvatrope/).
include(GNUInstallDirs)

if(WIN32)
    # Beside each other at the top: V4SourceFiles and the script go beside the executable.
    set(KV_PROGRAM_DESTINATION .)
    set(KV_DOC_DESTINATION .)
    set(KV_README ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt)
    set(KV_NEWLINES WIN32)
    # Linked in statically: the GCC run-time libraries, the mingw-w64 run time with winpthreads, CLI11 and
    # nlohmann-json (both compiled into kelvatrope.exe).
    set(KV_LICENCES
        gcc-runtime=/usr/share/doc/gcc-mingw-w64-base/copyright
        mingw-w64-runtime=/usr/share/doc/mingw-w64-common/copyright
        CLI11=/usr/share/doc/libcli11-dev/copyright
        nlohmann-json=/usr/share/doc/nlohmann-json3-dev/copyright)
    set(KV_PACKAGE_SYSTEM windows-x64)
    set(CPACK_GENERATOR ZIP)
    # The files at the top of the zip: Explorer's "Extract All" makes the folder named after the zip, and
    # README.txt's paths are those of that folder, not of one more inside it.
    set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
    set(KV_PROGRAM_DESTINATION ${CMAKE_INSTALL_BINDIR})
    set(KV_DOC_DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kelvatrope)
    set(KV_README ${CMAKE_CURRENT_LIST_DIR}/README-linux.txt)
    set(KV_NEWLINES UNIX)
    # Qt 6 is linked as the system's shared library; CLI11 and nlohmann-json are compiled in.
    set(KV_LICENCES
        Qt6=/usr/share/doc/libqt6core6/copyright
        CLI11=/usr/share/doc/libcli11-dev/copyright
        nlohmann-json=/usr/share/doc/nlohmann-json3-dev/copyright)
    set(KV_PACKAGE_SYSTEM linux-x64)
    set(CPACK_GENERATOR TGZ)
endif()

foreach(program kelvatrope kelvatrope-convert)
    if(TARGET ${program})
        install(TARGETS ${program} RUNTIME DESTINATION ${KV_PROGRAM_DESTINATION})
    endif()
endforeach()

set(KV_VERSION ${PROJECT_VERSION})
configure_file(${KV_README} ${CMAKE_BINARY_DIR}/packaging/README.txt @ONLY NEWLINE_STYLE ${KV_NEWLINES})
install(FILES ${CMAKE_BINARY_DIR}/packaging/README.txt DESTINATION ${KV_DOC_DESTINATION})
foreach(entry IN LISTS KV_LICENCES)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 name)
    list(GET pair 1 file)
    if(EXISTS ${file})
        configure_file(${file} ${CMAKE_BINARY_DIR}/packaging/licences/${name}.txt COPYONLY)
        install(FILES ${CMAKE_BINARY_DIR}/packaging/licences/${name}.txt DESTINATION ${KV_DOC_DESTINATION}/licences)
    else()
        message(WARNING "The licence of ${name} is not at ${file}: the package goes without it")
    endif()
endforeach()

set(CPACK_PACKAGE_NAME kelvatrope)
set(CPACK_PACKAGE_VENDOR Kelvatrope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Kelvatrope Convert Data V4 to V5")
set(CPACK_PACKAGE_FILE_NAME kelvatrope-${PROJECT_VERSION}-${KV_PACKAGE_SYSTEM})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Only the programs and their papers: the test programs and libraries install nothing.
include(CPack)
