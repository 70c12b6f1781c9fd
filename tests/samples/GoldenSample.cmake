# Exports the bundled sample folder SOURCE with the command line PROGRAM (through EMULATOR, such as Wine,
# when one is given; PREFIX before the paths it is given, such as Z: under Wine) into OUT and compares the script byte for byte with GOLDEN: a clone without the shared
# fixtures still compares a whole script.
file(REMOVE "${OUT}")
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" export --source "${PREFIX}${SOURCE}" --output "${PREFIX}${OUT}" --quiet
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "kelvatrope export of ${SOURCE} failed: ${result}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}" "${GOLDEN}" RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${OUT} differs from ${GOLDEN}; if the change is meant, read the new script through and "
                        "check it in")
endif()
