# Script mode: unpacks the Unihan readings into the pinyin packer, which writes OUTPUT.
execute_process(COMMAND "${BZIP2}" -dc "${INPUT}"
                COMMAND "${TOOL}" "${OUTPUT}.part"
                RESULTS_VARIABLE results)
foreach(result IN LISTS results)
    if(NOT result EQUAL 0)
        file(REMOVE "${OUTPUT}.part")
        message(FATAL_ERROR "Compiling the pinyin table from ${INPUT} failed (${results})")
    endif()
endforeach()
file(RENAME "${OUTPUT}.part" "${OUTPUT}")
