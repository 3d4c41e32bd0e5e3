# SPDX-License-Identifier: GPL-3.0-or-later
# The faces the game draws with, shipped inside the program on every platform: cut from the Noto CJK
# faces of the build machine (fonts-noto-cjk) down to the characters of the game's own texts by
# tools/faces/subset_face.py (fontTools), and cut again when a source changes.
#   sorvika_shipped_faces(<target>)
# adds :/faces/song.otf ("Sorvika Song") and :/faces/hei.otf ("Sorvika Hei") to the target, stored
# uncompressed so that the font database reads them where they lie in the program (board/Faces.cpp).
function(sorvika_shipped_faces target)
    find_program(SORVIKA_FONT_PYTHON NAMES python3 PATHS /usr/bin NO_DEFAULT_PATH)
    find_program(SORVIKA_FONT_PYTHON NAMES python3 REQUIRED)
    execute_process(COMMAND ${SORVIKA_FONT_PYTHON} -c "import fontTools.subset"
        RESULT_VARIABLE no_fonttools OUTPUT_QUIET ERROR_QUIET)
    if(no_fonttools)
        message(FATAL_ERROR "${SORVIKA_FONT_PYTHON} cannot import fontTools: install fonttools")
    endif()
    find_program(SORVIKA_FC_MATCH fc-match REQUIRED)
    file(GLOB_RECURSE text_sources CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/app/*.cpp ${PROJECT_SOURCE_DIR}/app/*.h
        ${PROJECT_SOURCE_DIR}/board/*.cpp ${PROJECT_SOURCE_DIR}/game/*.cpp ${PROJECT_SOURCE_DIR}/online/*.cpp)
    set(subset_face ${PROJECT_SOURCE_DIR}/tools/faces/subset_face.py)
    set(faces_dir ${CMAKE_CURRENT_BINARY_DIR}/faces)
    file(MAKE_DIRECTORY ${faces_dir})
    # <name> <family of the cut> <fc-match pattern> <family that must answer it>: the face fontconfig
    # finds (its file and its index in a collection) cut into ${faces_dir}/<name>.otf.
    foreach(face IN ITEMS "song;Sorvika Song;Noto Sans Mono CJK SC:style=Regular;Noto Sans Mono CJK SC"
                          "hei;Sorvika Hei;Noto Sans CJK SC:style=Bold;Noto Sans CJK SC")
        list(GET face 0 name)
        list(GET face 1 family)
        list(GET face 2 pattern)
        list(GET face 3 source_family)
        execute_process(COMMAND ${SORVIKA_FC_MATCH} -f "%{family}\n%{file}\n%{index}" "${pattern}"
            OUTPUT_VARIABLE answer RESULT_VARIABLE failed)
        string(REPLACE "\n" ";" answer "${answer}")
        list(LENGTH answer fields)
        if(failed OR NOT fields EQUAL 3)
            message(FATAL_ERROR "fc-match found no face for ${pattern}: install fonts-noto-cjk")
        endif()
        list(GET answer 0 families)
        if(NOT families MATCHES "(^|,)${source_family}(,|$)")
            message(FATAL_ERROR "fc-match answers ${families} for ${pattern}: install fonts-noto-cjk")
        endif()
        list(GET answer 1 file)
        list(GET answer 2 index)
        add_custom_command(OUTPUT ${faces_dir}/${name}.otf
            COMMAND ${SORVIKA_FONT_PYTHON} ${subset_face} ${faces_dir}/${name}.otf ${family} ${file} ${index}
                ${text_sources}
            DEPENDS ${subset_face} ${file} ${text_sources}
            COMMENT "Cutting the ${family} face"
            VERBATIM)
    endforeach()
    qt_add_resources(${target} faces PREFIX /faces BASE ${faces_dir} OPTIONS --no-compress
        FILES ${faces_dir}/song.otf ${faces_dir}/hei.otf)
endfunction()
