# Compiles the Mandarin readings of Debian's Unihan database (package unicode-data) into the
# find's pinyin table, KELDA_PINYIN_TABLE, a source file of kelda_core_find.

set(KELDA_UNIHAN_READINGS "/usr/share/unicode/Unihan_Readings.txt.bz2"
    CACHE FILEPATH "Unihan readings file (bzip2), from the Debian package unicode-data")
if(NOT EXISTS "${KELDA_UNIHAN_READINGS}")
    message(FATAL_ERROR "${KELDA_UNIHAN_READINGS} is missing: install the Debian package "
                        "unicode-data or set KELDA_UNIHAN_READINGS")
endif()
find_program(KELDA_BZIP2 bzip2 REQUIRED)

include("${CMAKE_CURRENT_LIST_DIR}/buildtool.cmake")
kelda_build_tool(kelda_pack_pinyin "${CMAKE_CURRENT_LIST_DIR}/packpinyin.cpp" Qt6::Core)
set(KELDA_PINYIN_TABLE "${CMAKE_CURRENT_BINARY_DIR}/kelda_pinyin_table.cpp")
# Leak checking is off for the tool, as for the picture packer.
add_custom_command(
    OUTPUT "${KELDA_PINYIN_TABLE}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${CMAKE_COMMAND} "-DBZIP2=${KELDA_BZIP2}" "-DINPUT=${KELDA_UNIHAN_READINGS}"
            "-DTOOL=$<TARGET_FILE:kelda_pack_pinyin>" "-DOUTPUT=${KELDA_PINYIN_TABLE}"
            -P "${CMAKE_CURRENT_LIST_DIR}/packpinyin_run.cmake"
    DEPENDS kelda_pack_pinyin "${KELDA_UNIHAN_READINGS}"
            "${CMAKE_CURRENT_LIST_DIR}/packpinyin_run.cmake"
    COMMENT "Compiling the pinyin table"
    VERBATIM)
