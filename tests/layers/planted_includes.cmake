# The layer check against a small tree of its own, planted in SCRATCH: it
# passes while every include runs down, and fails, naming the file and both
# units, on an include from a lower layer to a higher one and on one between
# two programs.
# Run as: cmake -DCHECK=<include_layers.cmake> -DSCRATCH=<folder> -P planted_includes.cmake
file(REMOVE_RECURSE "${SCRATCH}")
function(plant path text)
  file(WRITE "${SCRATCH}/${path}" "${text}\n")
endfunction()
plant(sim/vec2.hpp "#pragma once")
plant(match/match_play.hpp "#pragma once\n#include \"sim/vec2.hpp\"")
plant(cli/command_line.hpp "#pragma once\n#include \"match/match_play.hpp\"")
plant(tools/blue/shared.hpp "#pragma once\n#include \"cli/command_line.hpp\"")
plant(tools/red/main.cpp "#include \"cli/command_line.hpp\"\n#include \"match/match_play.hpp\"")
plant(tests/support/fixture.hpp "#pragma once\n#include \"match/match_play.hpp\"")
plant(tests/red/red_test.cpp "#include \"tests/support/fixture.hpp\"\n#include \"tools/blue/shared.hpp\"")

function(run_check expected_result)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SCRATCH} -P ${CHECK}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(expected_result STREQUAL "passes" AND NOT result EQUAL 0)
    message(FATAL_ERROR "the check fails on a tree whose includes all run down:\n${said}")
  endif()
  if(expected_result STREQUAL "fails" AND result EQUAL 0)
    message(FATAL_ERROR "the check passes a tree with a planted include:\n${said}")
  endif()
  set(said "${said}" PARENT_SCOPE)
endfunction()

run_check(passes)

# Up a layer: the match layer reaching for the command line.
plant(match/lane_play.cpp "#include \"match/match_play.hpp\"\n#include \"cli/command_line.hpp\"")
run_check(fails)
set(up "match/lane_play.cpp: #include \"cli/command_line.hpp\": match/ may not include cli/ (up a layer)")
string(FIND "${said}" "${up}" at)
if(at LESS 0)
  message(FATAL_ERROR "the check does not name the include up a layer:\n${said}")
endif()
message(STATUS "planted up a layer:\n${said}")
file(REMOVE "${SCRATCH}/match/lane_play.cpp")

# Sideways: one program reaching into another's folder.
plant(tools/red/options.cpp "#include \"tools/blue/shared.hpp\"")
run_check(fails)
set(sideways "tools/red/options.cpp: #include \"tools/blue/shared.hpp\": tools/red/ may not include tools/blue/ (sideways, between two units of one layer)")
string(FIND "${said}" "${sideways}" at)
if(at LESS 0)
  message(FATAL_ERROR "the check does not name the include between two programs:\n${said}")
endif()
message(STATUS "planted between two programs:\n${said}")
file(REMOVE_RECURSE "${SCRATCH}")
