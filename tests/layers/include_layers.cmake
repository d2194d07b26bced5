# Fails when a file includes a header that its layer may not see: every
# include runs down the layers, never up one and never sideways between two
# libraries of one layer or between two programs.
# Run as: cmake -DSOURCE_DIR=<repository> -P include_layers.cmake
#
# The units, lowest first, and the rank of each (docs/architecture.md):
#   0 sim   1 perception   2 controller                    the core
#   3 match                                                playing and scoring matches
#   4 farm                                                 playing many matches
#   5 cli, files                                           the programs' command line; files
#   6 scene                                                the picture of a match
#   7 tools/<program>, python, web, bench                  programs, each its own unit
#   8 tests/support                                        what the tests share
#   9 tests/<folder>                                       tests, each folder its own unit
# A file may include a header of its own unit or of a unit of lower rank.
# The one exception: the benchmarks, programs of their own, may include
# tests/support, the fixtures they share with the tests.
set(ranked_units sim 0 perception 1 controller 2 match 3 farm 4 cli 5 files 5 scene 6
                 python 7 web 7 bench 7)
set(scanned_folders sim perception controller match farm cli files scene tools python web
                    bench tests)

# The unit of a path relative to SOURCE_DIR and its rank, in unit_of and
# rank_of; unit_of is empty for a path in no unit (a system or generated header).
function(classify path)
  string(REGEX MATCH "^[^/]+" top "${path}")
  set(unit "")
  set(rank "")
  if(top STREQUAL "tools" AND path MATCHES "^tools/([^/]+)/")
    set(unit "tools/${CMAKE_MATCH_1}")
    set(rank 7)
  elseif(top STREQUAL "tests" AND path MATCHES "^tests/([^/]+)/")
    set(unit "tests/${CMAKE_MATCH_1}")
    if(CMAKE_MATCH_1 STREQUAL "support")
      set(rank 8)
    else()
      set(rank 9)
    endif()
  else()
    list(FIND ranked_units "${top}" at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET ranked_units ${at} rank)
      set(unit "${top}")
    endif()
  endif()
  set(unit_of "${unit}" PARENT_SCOPE)
  set(rank_of "${rank}" PARENT_SCOPE)
endfunction()

set(sources "")
foreach(folder ${scanned_folders})
  file(GLOB_RECURSE found LIST_DIRECTORIES false
       ${SOURCE_DIR}/${folder}/*.hpp ${SOURCE_DIR}/${folder}/*.cpp ${SOURCE_DIR}/${folder}/*.h)
  list(APPEND sources ${found})
endforeach()
list(SORT sources)

set(wrong 0)
set(looked 0)
foreach(source ${sources})
  file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
  classify("${name}")
  set(from_unit "${unit_of}")
  set(from_rank "${rank_of}")
  if(from_unit STREQUAL "")
    continue()
  endif()
  get_filename_component(folder "${name}" DIRECTORY)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" included "${line}")
    math(EXPR looked "${looked} + 1")
    # A path beside the file ("x.hpp", "../x/y.hpp") is taken from the
    # file's folder when it is there, else from the repository's root.
    set(target "${included}")
    if(EXISTS "${SOURCE_DIR}/${folder}/${included}")
      get_filename_component(target "${SOURCE_DIR}/${folder}/${included}" ABSOLUTE)
      file(RELATIVE_PATH target ${SOURCE_DIR} ${target})
    endif()
    classify("${target}")
    if(unit_of STREQUAL "" OR unit_of STREQUAL from_unit)
      continue()
    endif()
    if(rank_of LESS from_rank)
      continue()
    endif()
    if(unit_of STREQUAL "tests/support" AND from_unit STREQUAL "bench")
      continue()
    endif()
    if(rank_of EQUAL from_rank)
      set(why "sideways, between two units of one layer")
    else()
      set(why "up a layer")
    endif()
    message(NOTICE "${name}: #include \"${included}\": ${from_unit}/ may not include "
                   "${unit_of}/ (${why})")
    math(EXPR wrong "${wrong} + 1")
  endforeach()
endforeach()
list(LENGTH sources files)
if(wrong EQUAL 0)
  message(STATUS "${looked} includes of ${files} files run down the layers")
else()
  message(FATAL_ERROR "${wrong} includes run against the layers")
endif()
