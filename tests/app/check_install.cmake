# Installs the build into PREFIX and checks that the program, its menu entry,
# icons, manual pages, completions, AppStream record and service menu land
# where a desktop and the shells look for them.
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
        share/icons/hicolor/scalable/apps/korimba.svg
        share/man/man1/korimba.1.gz
        share/man/man1/korimba-cli.1.gz
        share/bash-completion/completions/korimba-cli
        share/zsh/vendor-completions/_korimba-cli
        share/fish/vendor_completions.d/korimba-cli.fish
        share/metainfo/org.korimba.Korimba.metainfo.xml
        share/kio/servicemenus/korimba-number-files.desktop)
    if(NOT EXISTS "${PREFIX}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
file(READ "${PREFIX}/share/applications/korimba.desktop" entry)
string(REPLACE "." "\\." version_pattern "${VERSION}")
foreach(pattern "\nExec=korimba %f\n" "\nIcon=korimba\n" "\nName=Korimba\n"
        "\nCategories=Utility\;FileTools\;\n" "\nVersion=1\\.0\n"
        "\nX-Korimba-Version=${version_pattern}\n")
    if(NOT entry MATCHES "${pattern}")
        message(FATAL_ERROR "korimba.desktop lacks ${pattern}")
    endif()
endforeach()
# Declaring folders would make Korimba the opener of every folder on some
# desktops; folders come from the file managers' own actions instead.
if(entry MATCHES "MimeType")
    message(FATAL_ERROR "korimba.desktop declares a MimeType")
endif()
file(REMOVE_RECURSE "${PREFIX}")
