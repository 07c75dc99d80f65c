# The programs the build itself runs (the pinyin and picture packers, the icon maker) must run
# on the build machine. A native build compiles them; a cross build (the Windows program) takes
# them from a native build of this project, whose core/ folder KELDA_HOST_TOOLS_DIR names.
set(KELDA_HOST_TOOLS_DIR "" CACHE PATH
    "Cross builds: the core/ folder of a native build holding the build tools")

# Defines the build tool `name` from `source`, linked to `qt_library`; EXCLUDE_FROM_ALL as the
# fourth argument builds it only on demand.
function(kelda_build_tool name source qt_library)
    if(NOT CMAKE_CROSSCOMPILING)
        add_executable(${name} ${ARGN} "${source}")
        target_link_libraries(${name} PRIVATE ${qt_library})
        return()
    endif()
    set(location "${KELDA_HOST_TOOLS_DIR}/${name}")
    if(NOT EXISTS "${location}")
        message(FATAL_ERROR "${location} is missing: build the target ${name} in a native build "
                            "and point KELDA_HOST_TOOLS_DIR at that build's core/ folder")
    endif()
    add_executable(${name} IMPORTED GLOBAL)
    set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${location}")
endfunction()
