# cmake -DREPO=<source tree> -DWORK=<scratch folder> -DGENERATOR=<generator> -DCXX=<compiler> -P floors_test.cmake
cmake_minimum_required(VERSION 3.25)
set(script "${REPO}/cmake/check_floors.cmake")
set(failures 0)

# One case: FILE (relative to a fresh tree) holding TEXT, checked as FOLDER
# with MAY_INCLUDE and QT; EXPECT is "ok" or the text the refusal must hold.
function(check_case folder may_include qt file text expect)
  set(tree "${WORK}/tree")
  file(REMOVE_RECURSE "${tree}")
  foreach(top platform unzip dictionary app tests tools/zipcat tools/mkdata)
    file(MAKE_DIRECTORY "${tree}/${top}")
  endforeach()
  file(WRITE "${tree}/${file}" "// a source of the case\n${text}\nint x;\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${tree} -DFOLDER=${folder} -DMAY_INCLUDE=${may_include} -DQT=${qt}
                          -P ${script}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expect STREQUAL "ok")
    if(NOT status EQUAL 0)
      message(SEND_ERROR "${file} [${text}] as ${folder}: refused, but it climbs no floor:\n${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  else()
    string(FIND "${said}" "${expect}" at)
    if(status EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "${file} [${text}] as ${folder}: expected a refusal saying \"${expect}\", got status ${status}:\n${said}")
      math(EXPR failures "${failures} + 1")
    endif()
  endif()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# A library above its floor, by a folder include, a relative path and a
# header of the tests; a Qt header below app; a tool reaching another tool.
check_case(unzip platform OFF unzip/a.cpp "#include \"dictionary/x.h\""
           "unzip/a.cpp:2: #include \"dictionary/x.h\" climbs a floor: unzip/ may include unzip, platform only")
check_case(platform "" OFF platform/a.h "#include \"unzip/UnZIP.h\"" "platform/a.h:2: #include \"unzip/UnZIP.h\" climbs a floor")
check_case(unzip platform OFF unzip/a.cpp "#include \"app/Unit1.h\"" "unzip/a.cpp:2: #include \"app/Unit1.h\" climbs a floor")
check_case(dictionary "unzip,platform" OFF dictionary/a.cpp "#include \"../app/Unit1.h\""
           "dictionary/a.cpp:2: #include \"../app/Unit1.h\" climbs a floor")
check_case(unzip platform OFF unzip/a.cpp "#include \"tests/support/test_support.h\"" "climbs a floor")
check_case(dictionary "unzip,platform" OFF dictionary/a.cpp "  #  include <QString>"
           "dictionary/a.cpp:2: #include <QString>: a Qt header below app")
check_case(platform "" OFF platform/a.cpp "#include <QtCore/QFile>" "a Qt header below app")
check_case(tools/zipcat "unzip,platform" OFF tools/zipcat/a.cpp "#include \"tools/mkdata/text.h\"" "climbs a floor")
check_case(tools/zipcat "unzip,platform" OFF tools/zipcat/a.cpp "#include \"dictionary/page_viewer.h\"" "climbs a floor")
check_case(unzip platform OFF unzip/a.cpp "#include \"../../outside.h\"" "reaches outside the source tree")
# Includes that stay on their floor or below it.
check_case(unzip platform OFF unzip/a.cpp "#include \"platform/byte_file.h\"" ok)
check_case(unzip platform OFF unzip/a.cpp "#include \"unzip/crypt.h\"" ok)
check_case(unzip platform OFF unzip/a.cpp "#include \"crypt.h\"" ok)
check_case(unzip platform OFF unzip/a.cpp "#include <vector>" ok)
check_case(unzip platform OFF unzip/a.cpp "// #include \"app/Unit1.h\" (a comment, not an include)" ok)
check_case(app "dictionary,unzip,platform" ON app/a.cpp "#include <QWidget>\n#include \"dictionary/page_viewer.h\"" ok)
check_case(tools/zipcat "unzip,platform" OFF tools/zipcat/a.cpp "#include \"unzip/UnZIP.h\"" ok)
check_case(tools/mkdata "dictionary,unzip,platform" ON tools/mkdata/a.cpp "#include <QImage>\n#include \"tools/mkdata/text.h\"" ok)

# The build itself: a project whose library includes a floor above it fails
# to build with the check's message; once the include is gone, it builds.
set(project "${WORK}/project")
file(REMOVE_RECURSE "${project}")
file(MAKE_DIRECTORY "${project}/unzip" "${project}/dictionary" "${project}/platform")
file(WRITE "${project}/CMakeLists.txt" "cmake_minimum_required(VERSION 3.25)
project(floors LANGUAGES CXX)
include(\"${REPO}/cmake/floors.cmake\")
add_library(unzip STATIC unzip/walk.cpp)
target_include_directories(unzip PUBLIC \${PROJECT_SOURCE_DIR})
dict_check_floors(unzip unzip MAY_INCLUDE platform)
")
file(WRITE "${project}/dictionary/page.h" "inline int Page() { return 1; }\n")
file(WRITE "${project}/platform/bytes.h" "inline int Bytes() { return 2; }\n")
file(WRITE "${project}/unzip/walk.cpp" "#include <vector>\n#include \"dictionary/page.h\"\nint Walk() { return Page(); }\n")
execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the small project does not configure:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${project}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${out}${err}" "unzip/walk.cpp:2: #include \"dictionary/page.h\" climbs a floor" at)
if(status EQUAL 0 OR at EQUAL -1)
  message(SEND_ERROR "the build of a library that includes the floor above it did not fail with the check's message (status ${status}):\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()
file(WRITE "${project}/unzip/walk.cpp" "#include <vector>\n#include \"platform/bytes.h\"\nint Walk() { return Bytes(); }\n")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${project}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(SEND_ERROR "the library builds no more once its include stays on its floor:\n${out}${err}")
  math(EXPR failures "${failures} + 1")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} case(s) of the floor check failed")
endif()
message(STATUS "floor check: every case as expected")
