# Run as a script by the build (cmake -P), once per library or program, over
# the sources of one folder: fails, naming the file, the line and the
# include, when an include climbs a floor. The floors, lowest first:
#
#   platform -> unzip -> dictionary -> app;  tools -> dictionary, unzip, platform
#
# A folder may include itself and what its caller lists in MAY_INCLUDE (repo
# folders such as "platform" or "tools/mkdata", comma-separated), and Qt
# headers only when QT is ON. A quoted include is placed by its first folder
# ("unzip/crypt.h") or, when it names no folder of the tree, relative to the
# including file ("../app/x.h" climbs as much as "app/x.h" does).
#
#   cmake -DROOT=<source tree> -DFOLDER=unzip -DMAY_INCLUDE=platform -DQT=OFF -P check_floors.cmake
cmake_minimum_required(VERSION 3.25)
foreach(var ROOT FOLDER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_floors.cmake needs -D${var}=")
  endif()
endforeach()
string(REPLACE "," ";" allowed "${MAY_INCLUDE}")
list(APPEND allowed "${FOLDER}")

# The tree's own top folders: a quoted include beginning with one of them is
# an include of that folder.
file(GLOB top_entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(top_folders)
foreach(entry ${top_entries})
  if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT entry MATCHES "^\\.")
    list(APPEND top_folders "${entry}")
  endif()
endforeach()

# Whether a path relative to the tree lies in an allowed folder.
function(floor_allows relative out)
  set(result FALSE)
  foreach(folder ${allowed})
    string(LENGTH "${folder}/" length)
    string(SUBSTRING "${relative}" 0 ${length} head)
    if(head STREQUAL "${folder}/")
      set(result TRUE)
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

file(GLOB sources "${ROOT}/${FOLDER}/*.h" "${ROOT}/${FOLDER}/*.hpp" "${ROOT}/${FOLDER}/*.cpp" "${ROOT}/${FOLDER}/*.inc")
list(SORT sources)
string(REPLACE "," ", " shown_allowed "${FOLDER},${MAY_INCLUDE}")
set(faults)
foreach(source ${sources})
  file(RELATIVE_PATH source_name "${ROOT}" "${source}")
  get_filename_component(source_dir "${source}" DIRECTORY)
  file(STRINGS "${source}" lines)
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    set(delimiter "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    if(header MATCHES "^(Qt[A-Za-z0-9]*/.*|Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*)$")
      if(NOT QT)
        list(APPEND faults "${source_name}:${line_number}: #include <${header}>: a Qt header below app (${FOLDER}/ may include no Qt)")
      endif()
      continue()
    endif()
    if(NOT delimiter STREQUAL "\"")
      continue()
    endif()
    string(REGEX MATCH "^[^/]+" first "${header}")
    if(first IN_LIST top_folders)
      set(target "${ROOT}/${header}")
    else()
      set(target "${source_dir}/${header}")
    endif()
    cmake_path(NORMAL_PATH target)
    file(RELATIVE_PATH relative "${ROOT}" "${target}")
    if(relative MATCHES "^\\.\\./")
      list(APPEND faults "${source_name}:${line_number}: #include \"${header}\" reaches outside the source tree")
      continue()
    endif()
    floor_allows("${relative}" ok)
    if(NOT ok)
      list(APPEND faults "${source_name}:${line_number}: #include \"${header}\" climbs a floor: ${FOLDER}/ may include ${shown_allowed} only")
    endif()
  endforeach()
endforeach()

if(faults)
  # One fault a line, unwrapped, so that editors can jump to each.
  foreach(fault ${faults})
    message("${fault}")
  endforeach()
  list(LENGTH faults count)
  message(FATAL_ERROR "${count} include(s) of ${FOLDER}/ climb a floor (app -> dictionary -> unzip -> platform; tools -> dictionary, unzip, platform)")
endif()
