# dict_check_floors(TARGET FOLDER [QT] MAY_INCLUDE folder...): before TARGET
# is built, the includes of FOLDER's sources are checked against its floor
# (check_floors.cmake); an include that climbs one fails the build with the
# file, the line and the include. Run again whenever one of those sources
# changes.
set(DICT_FLOORS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/check_floors.cmake)

function(dict_check_floors target folder)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "QT" "" "MAY_INCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/${folder}/*.h ${PROJECT_SOURCE_DIR}/${folder}/*.hpp
       ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.inc)
  list(JOIN ARG_MAY_INCLUDE "," may_include)
  if(ARG_QT)
    set(qt ON)
  else()
    set(qt OFF)
  endif()
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.floors)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFOLDER=${folder} -DMAY_INCLUDE=${may_include}
            -DQT=${qt} -P ${DICT_FLOORS_SCRIPT}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${DICT_FLOORS_SCRIPT}
    COMMENT "Checking that ${folder}/ includes nothing above its floor"
    VERBATIM)
  add_custom_target(${target}_floors DEPENDS ${stamp})
  add_dependencies(${target} ${target}_floors)
endfunction()
