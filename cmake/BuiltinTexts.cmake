# The built-in texts: the TrueType files of a sans-serif and a monospaced
# family in four styles, uuencoded into C++ sources at build time by a small
# host tool. Nothing generated lives in the source tree.
set(PV_BUILTIN_FONT_DIR /usr/share/fonts/truetype/liberation
    CACHE PATH "Folder holding the Liberation Sans and Liberation Mono TrueType files")

add_executable(pv_uuembed ${CMAKE_SOURCE_DIR}/toolkit/generator/uuembed.cpp)
pv_warnings(pv_uuembed)

set(PV_BUILTIN_TEXT_DIR ${CMAKE_BINARY_DIR}/generated/toolkit)
file(MAKE_DIRECTORY ${PV_BUILTIN_TEXT_DIR})
set(pv_builtin_sources "")
foreach(family Sans Mono)
  foreach(style Regular Bold Italic BoldItalic)
    set(font Liberation${family}-${style}.ttf)
    set(input ${PV_BUILTIN_FONT_DIR}/${font})
    if(NOT EXISTS ${input})
      message(FATAL_ERROR "${input} is missing; scripts/install-deps installs it (fonts-liberation).")
    endif()
    set(symbol VtBuiltinText_Liberation${family}_${style})
    set(output ${PV_BUILTIN_TEXT_DIR}/${symbol}.cpp)
    add_custom_command(OUTPUT ${output}
      COMMAND pv_uuembed ${input} ${output} ${symbol} ${font}
      DEPENDS pv_uuembed ${input}
      COMMENT "Embedding ${font}"
      VERBATIM)
    list(APPEND pv_builtin_sources ${output})
  endforeach()
endforeach()
target_sources(pv_toolkit PRIVATE ${pv_builtin_sources})

# The tests compare the decoded texts with the files they came from.
if(TARGET pv_toolkit_tests)
  target_compile_definitions(pv_toolkit_tests PRIVATE PV_BUILTIN_FONT_DIR="${PV_BUILTIN_FONT_DIR}")
endif()
