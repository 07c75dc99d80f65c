# The English interface: resources/translations/kelda_en.ts (a Qt Linguist file whose source
# texts are the program's Chinese ones) is compiled at build time and carried by the core as
# ":/i18n/kelda_en.qm".
#
# After adding or changing a text, `cmake --build build --target update_translations` merges
# the new texts into the .ts as unfinished entries; fill in their English there (Qt Linguist or
# any editor). The check test_translations fails while a text lacks its English.

set(KELDA_TRANSLATION_FILES "${CMAKE_CURRENT_LIST_DIR}/translations/kelda_en.ts")
# Qt's own texts that its Chinese translation lacks, loaded beside it in a Chinese session.
set(KELDA_QT_FILL_IN_FILES "${CMAKE_CURRENT_LIST_DIR}/translations/qtbase_extra_zh_CN.ts")
# Every file whose texts the user sees: the windows' forms and the sources of every layer.
file(GLOB_RECURSE KELDA_TRANSLATED_SOURCES CONFIGURE_DEPENDS
     "${PROJECT_SOURCE_DIR}/app/*.cpp" "${PROJECT_SOURCE_DIR}/app/*.h"
     "${PROJECT_SOURCE_DIR}/core/*.cpp" "${PROJECT_SOURCE_DIR}/core/*.h"
     "${PROJECT_SOURCE_DIR}/ui/*.cpp" "${PROJECT_SOURCE_DIR}/ui/*.h" "${PROJECT_SOURCE_DIR}/ui/*.ui")

# The interface language loads them, so its layer carries them.
qt_add_lrelease(kelda_core_interface TS_FILES ${KELDA_TRANSLATION_FILES} ${KELDA_QT_FILL_IN_FILES}
                QM_FILES_OUTPUT_VARIABLE KELDA_QM_FILES)
qt_add_resources(kelda_core_interface "kelda_translations" PREFIX "/i18n"
                 BASE ${CMAKE_CURRENT_BINARY_DIR} FILES ${KELDA_QM_FILES})
# Line numbers are left out of the .ts, so that edits elsewhere in a file do not touch it.
qt_add_lupdate(kelda_core_interface TS_FILES ${KELDA_TRANSLATION_FILES}
               SOURCES ${KELDA_TRANSLATED_SOURCES} OPTIONS -locations none -no-obsolete)
