# check_translations.cmake -DLUPDATE=<lupdate> -DSOURCES=<ui folder> -DWORK=<scratch folder>
# Runs lupdate, as `cmake --build build --target update_translations` does,
# on copies of the committed .ts files: a text added to or changed in
# ui/strings.h without that step shows as a difference. Every language but
# Japanese (the texts' own) must translate every text.
if(NOT LUPDATE)
    message(FATAL_ERROR "lupdate is not installed (Debian package qt6-l10n-tools)")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB committed ${SOURCES}/translations/*.ts)
set(copies)
foreach(ts ${committed})
    get_filename_component(name ${ts} NAME)
    file(COPY_FILE ${ts} ${WORK}/${name})
    list(APPEND copies ${WORK}/${name})
endforeach()
execute_process(COMMAND ${LUPDATE} -source-language ja -locations none -no-obsolete -silent
                        ${SOURCES} -ts ${copies}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed")
endif()
set(failed FALSE)
foreach(ts ${committed})
    get_filename_component(name ${ts} NAME)
    file(READ ${ts} before)
    file(READ ${WORK}/${name} after)
    if(NOT before STREQUAL after)
        message(SEND_ERROR "ui/translations/${name} is not up to date with the window's texts: "
                           "run `cmake --build build --target update_translations` and "
                           "translate what it adds")
        set(failed TRUE)
    elseif(NOT name STREQUAL "korimba_ja.ts" AND before MATCHES "type=\"unfinished\"")
        message(SEND_ERROR "ui/translations/${name} leaves texts untranslated (type=\"unfinished\")")
        set(failed TRUE)
    endif()
endforeach()
if(NOT failed)
    message(STATUS "the translations hold every text of the window")
endif()
