# Installs the build into PREFIX and checks that the program, its menu entry
# and its icons land where a desktop looks for them.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(file
        bin/korimba
        share/applications/korimba.desktop
        share/icons/hicolor/16x16/apps/korimba.png
        share/icons/hicolor/32x32/apps/korimba.png
        share/icons/hicolor/scalable/apps/korimba.svg)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/applications/korimba.desktop" entry)
foreach(pattern "\nExec=korimba\n" "\nIcon=korimba\n" "\nName=Korimba\n"
        "\nCategories=Utility\;FileTools\;\n")
    if(NOT entry MATCHES "${pattern}")
        message(FATAL_ERROR "korimba.desktop lacks ${pattern}")
    endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
