# Writes an XPM image's pixels as a C++ header, for a program without an XPM reader (the Win32
# window's browse glyph), when the image changes:
#   cmake -DXPM=image.xpm -DHEADER=image.h -DNAME=kImage -DNAMESPACE=ns -P xpm_to_header.cmake
# The header holds NAME_WIDTH and NAME_HEIGHT and NAME, a colour 0xRRGGBB per pixel, row by row,
# -1 where the image is transparent.
file(READ "${XPM}" text)
# From the first row's opening quote to the last row's closing one.
string(FIND "${text}" "\"" first)
string(FIND "${text}" "\"" last REVERSE)
math(EXPR length "${last} + 1 - ${first}")
string(SUBSTRING "${text}" ${first} ${length} text)
if(text MATCHES ";")
  message(FATAL_ERROR "${XPM}: a ';' cannot be read here")
endif()
string(REGEX MATCHALL "\"[^\"]*\"" rows "${text}")
list(TRANSFORM rows REPLACE "^\"(.*)\"$" "\\1")
list(POP_FRONT rows values)
string(REGEX MATCHALL "[0-9]+" values "${values}")
list(GET values 0 width)
list(GET values 1 height)
list(GET values 2 colours)
list(GET values 3 per_pixel)

foreach(i RANGE 1 ${colours})
  list(POP_FRONT rows line)
  string(SUBSTRING "${line}" 0 ${per_pixel} key)
  string(REGEX MATCH "[^ \t]+$" value "${line}")
  string(TOLOWER "${value}" value)
  if(value STREQUAL "none")
    set(colour_${key} "-1")
  elseif(value MATCHES "^#([0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])$")
    set(colour_${key} "0x${CMAKE_MATCH_1}")
  else()
    message(FATAL_ERROR "${XPM}: colour '${value}' is neither None nor #RRGGBB")
  endif()
endforeach()

set(pixels "")
math(EXPR last_row "${height} - 1")
math(EXPR last_column "${width} - 1")
foreach(y RANGE 0 ${last_row})
  list(GET rows ${y} line)
  set(row "   ")
  foreach(x RANGE 0 ${last_column})
    math(EXPR at "${x} * ${per_pixel}")
    string(SUBSTRING "${line}" ${at} ${per_pixel} key)
    if(NOT DEFINED colour_${key})
      message(FATAL_ERROR "${XPM}: row ${y} has a pixel of no colour")
    endif()
    string(APPEND row " ${colour_${key}},")
  endforeach()
  string(APPEND pixels "${row}\n")
endforeach()

get_filename_component(source "${XPM}" NAME)
file(WRITE "${HEADER}.new" "// Made from ${source} by cmake/xpm_to_header.cmake when the build runs.
#pragma once

namespace ${NAMESPACE} {

inline constexpr int ${NAME}Width = ${width};
inline constexpr int ${NAME}Height = ${height};
inline constexpr long ${NAME}[] = {
${pixels}};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE "${HEADER}.new" "${HEADER}" ONLY_IF_DIFFERENT)
file(REMOVE "${HEADER}.new")
