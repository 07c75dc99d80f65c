# Copies the pictures named in the index lists from the Tango icon theme into the build
# tree under stable names (<kind>/<index>.png), renders each again at twice its size from the
# theme's scalable source (<kind>/<index>@2x.png) for screens scaled by 2, then decodes them
# all into one pack of ready pixels, KELDA_PICTURE_PACK, which the core compiles in as
# ":/pictures.pack". The 1x pictures stay the theme's own, tuned by hand at the small sizes.

set(KELDA_TANGO_DIR "/usr/share/icons/Tango" CACHE PATH "Root folder of the Tango icon theme")
set(KELDA_PICTURE_BASE "${CMAKE_CURRENT_BINARY_DIR}/kelda_pictures")
set(KELDA_PICTURE_LISTS "${CMAKE_CURRENT_LIST_DIR}")
set(KELDA_PICTURE_FILES "")
set(KELDA_PICTURE_NAMES "")
set(KELDA_APP_ICON_SIZES 16 22 24 32 48)

# Reads an index list into `out`, one Tango icon (<context>/<name>) per position.
macro(kelda_read_picture_list list_name expected_count out)
    file(STRINGS "${KELDA_PICTURE_LISTS}/${list_name}" ${out} REGEX "^[^#]")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                                           "${KELDA_PICTURE_LISTS}/${list_name}")
    list(LENGTH ${out} _kelda_count)
    if(NOT _kelda_count EQUAL ${expected_count})
        message(FATAL_ERROR
                "resources/${list_name} names ${_kelda_count} pictures, ${expected_count} expected")
    endif()
endmacro()

find_program(KELDA_RSVG_CONVERT rsvg-convert)
if(NOT KELDA_RSVG_CONVERT)
    message(FATAL_ERROR "rsvg-convert is missing: install the Debian package librsvg2-bin")
endif()

macro(kelda_require_picture source)
    if(NOT EXISTS "${source}")
        message(FATAL_ERROR "Picture ${source} is missing: install the Debian package "
                            "tango-icon-theme or set KELDA_TANGO_DIR")
    endif()
endmacro()

# Copies the theme's picture `name` (<context>/<name>) at `size` to <target>.png and renders
# its scalable source at twice the size to <target>@2x.png.
macro(kelda_copy_picture name size target)
    set(_kelda_source "${KELDA_TANGO_DIR}/${size}x${size}/${name}.png")
    set(_kelda_svg "${KELDA_TANGO_DIR}/scalable/${name}.svg")
    kelda_require_picture("${_kelda_source}")
    kelda_require_picture("${_kelda_svg}")
    configure_file("${_kelda_source}" "${KELDA_PICTURE_BASE}/${target}.png" COPYONLY)
    math(EXPR _kelda_size2x "${size} * 2")
    set(_kelda_output2x "${KELDA_PICTURE_BASE}/${target}@2x.png")
    get_filename_component(_kelda_folder "${_kelda_output2x}" DIRECTORY)
    add_custom_command(
        OUTPUT "${_kelda_output2x}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${_kelda_folder}"
        COMMAND ${KELDA_RSVG_CONVERT} --width=${_kelda_size2x} --height=${_kelda_size2x}
                --output "${_kelda_output2x}" "${_kelda_svg}"
        DEPENDS "${_kelda_svg}"
        VERBATIM)
    list(APPEND KELDA_PICTURE_FILES "${KELDA_PICTURE_BASE}/${target}.png" "${_kelda_output2x}")
    list(APPEND KELDA_PICTURE_NAMES "${target}" "${target}@2x")
endmacro()

# Copies each named picture at `size` to <kind>/<index>.png; "-" copies nothing.
macro(kelda_copy_picture_list list_name expected_count size kind)
    kelda_read_picture_list(${list_name} ${expected_count} _kelda_names)
    set(_kelda_index 0)
    foreach(_kelda_name IN LISTS _kelda_names)
        if(NOT _kelda_name STREQUAL "-")
            kelda_copy_picture("${_kelda_name}" ${size} "${kind}/${_kelda_index}")
        endif()
        math(EXPR _kelda_index "${_kelda_index} + 1")
    endforeach()
endmacro()

kelda_copy_picture_list(categories.txt 45 32 category)
kelda_copy_picture_list(filetypes.txt 4 32 filetype)
kelda_copy_picture_list(actions.txt 11 32 action32)
kelda_copy_picture_list(actions.txt 11 16 action16)

# The application icon at every size the theme has.
kelda_read_picture_list(app.txt 1 _kelda_app_name)
set(_kelda_app_sizes "")
foreach(_kelda_size IN LISTS KELDA_APP_ICON_SIZES)
    if(EXISTS "${KELDA_TANGO_DIR}/${_kelda_size}x${_kelda_size}/${_kelda_app_name}.png")
        kelda_copy_picture("${_kelda_app_name}" ${_kelda_size} "app/${_kelda_size}")
        list(APPEND _kelda_app_sizes ${_kelda_size})
    endif()
endforeach()
if(NOT _kelda_app_sizes)
    message(FATAL_ERROR "The application icon ${_kelda_app_name} is missing in ${KELDA_TANGO_DIR}")
endif()

# The pack, decoded once here instead of at every start. Leak checking is off for the tool:
# in sanitizer builds it would otherwise judge Qt's own start-up allocations.
include("${CMAKE_CURRENT_LIST_DIR}/buildtool.cmake")
kelda_build_tool(kelda_pack_pictures "${KELDA_PICTURE_LISTS}/packpictures.cpp" Qt6::Widgets)
if(NOT CMAKE_CROSSCOMPILING)
    # The packer reads Qt Widgets' resources and calls none of its functions: the linker must
    # keep the library, whose loading registers them.
    target_link_options(kelda_pack_pictures PRIVATE "LINKER:--no-as-needed")
endif()
set(KELDA_PICTURE_PACK_DIR "${CMAKE_CURRENT_BINARY_DIR}/kelda_picture_pack")
set(KELDA_PICTURE_PACK "${KELDA_PICTURE_PACK_DIR}/pictures.pack")
add_custom_command(
    OUTPUT "${KELDA_PICTURE_PACK}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${KELDA_PICTURE_PACK_DIR}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:kelda_pack_pictures> "${KELDA_PICTURE_PACK}" "${KELDA_PICTURE_BASE}"
            ${KELDA_PICTURE_NAMES}
    DEPENDS kelda_pack_pictures ${KELDA_PICTURE_FILES}
    COMMENT "Packing the pictures"
    VERBATIM)

# The application icon for the Windows resource script (kelda.rc): every size of the packed
# application picture in one .ico file, made on demand (the Windows program depends on it).
# The sizes the theme lacks come from the twice-size renderings, so that the icon stays sharp on
# screens scaled by 2 (64 and 96 pixels for the large icons).
set(_kelda_app_pictures "")
foreach(_kelda_size IN LISTS _kelda_app_sizes)
    list(APPEND _kelda_app_pictures "${KELDA_PICTURE_BASE}/app/${_kelda_size}.png")
    math(EXPR _kelda_size2x "${_kelda_size} * 2")
    if(NOT _kelda_size2x IN_LIST _kelda_app_sizes)
        list(APPEND _kelda_app_pictures "${KELDA_PICTURE_BASE}/app/${_kelda_size}@2x.png")
    endif()
endforeach()
kelda_build_tool(kelda_make_app_icon "${KELDA_PICTURE_LISTS}/makeappicon.cpp" Qt6::Gui
                 EXCLUDE_FROM_ALL)
set(KELDA_APP_ICON "${CMAKE_CURRENT_BINARY_DIR}/generated/kelda.ico")
add_custom_command(
    OUTPUT "${KELDA_APP_ICON}"
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            $<TARGET_FILE:kelda_make_app_icon> "${KELDA_APP_ICON}" ${_kelda_app_pictures}
    DEPENDS kelda_make_app_icon ${_kelda_app_pictures}
    COMMENT "Making the application icon"
    VERBATIM)
add_custom_target(kelda_app_icon DEPENDS "${KELDA_APP_ICON}")
