# Embeds subsets of faces in a target as uncompressed Qt resources under ":/fonts/NAME.EXT", EXT
# the source's (ttf, otf).
# Each face is "NAME|SOURCE|FAMILY|RANGES|hinted or unhinted": SOURCE a path to the face, cut
# down to RANGES by subset-font (Debian's fontTools) when CMake runs and renamed FAMILY, as the
# faces' licences ask of a modified face. RESOURCE names the resource file, which a library's
# code registers with Q_INIT_RESOURCE(RESOURCE).
find_program(MATHTEST_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(MATHTEST_SUBSET_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/subset-font)

function(mathtest_embed_fonts target resource)
  set(qrc "<RCC><qresource prefix=\"/fonts\">\n")
  foreach(face IN LISTS ARGN)
    string(REPLACE "|" ";" face "${face}")
    list(GET face 0 name)
    list(GET face 1 source)
    list(GET face 2 family)
    list(GET face 3 ranges)
    list(GET face 4 hinting)
    get_filename_component(extension ${source} LAST_EXT)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/fonts/${name}${extension})
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/fonts/${name}.made)
    set(made_as "")
    if(EXISTS ${stamp})
      file(READ ${stamp} made_as)
    endif()
    if(NOT EXISTS ${output} OR ${source} IS_NEWER_THAN ${output}
       OR ${MATHTEST_SUBSET_SCRIPT} IS_NEWER_THAN ${output}
       OR NOT made_as STREQUAL "${source}|${family}|${ranges}|${hinting}")
      file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/fonts)
      execute_process(
        COMMAND ${MATHTEST_FONT_PYTHON} ${MATHTEST_SUBSET_SCRIPT} ${source} ${output} ${family}
                ${ranges} ${hinting}
        RESULT_VARIABLE subset_result)
      if(NOT subset_result EQUAL 0)
        message(FATAL_ERROR "Cannot make ${output} (Debian's fonttools is needed: scripts/setup)")
      endif()
      file(WRITE ${stamp} "${source}|${family}|${ranges}|${hinting}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source}
      ${MATHTEST_SUBSET_SCRIPT})
    string(APPEND qrc
      "<file compression-algorithm=\"none\" alias=\"${name}${extension}\">${output}</file>\n")
  endforeach()
  string(APPEND qrc "</qresource></RCC>\n")
  # Written only when it changes, so that a configure with nothing changed rebuilds nothing.
  file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${resource}.qrc CONTENT "${qrc}" @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${resource}.qrc)
endfunction()
