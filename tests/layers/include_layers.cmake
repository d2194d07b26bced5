# Fails when a file of the core includes a header of a layer above its own:
# sim <- perception <- controller <- viewer and tools, no arrow back.
# Run as: cmake -DSOURCE_DIR=<repository> -P include_layers.cmake
set(layers sim perception controller)
set(above_sim perception controller match farm cli files scene tools)
set(above_perception controller match farm cli files scene tools)
set(above_controller match farm cli files scene tools)

set(wrong 0)
foreach(layer ${layers})
  list(JOIN above_${layer} "|" above)
  file(GLOB sources ${SOURCE_DIR}/${layer}/*.hpp ${SOURCE_DIR}/${layer}/*.cpp)
  foreach(source ${sources})
    file(STRINGS ${source} includes REGEX "^#include \"(${above})/")
    foreach(line ${includes})
      file(RELATIVE_PATH name ${SOURCE_DIR} ${source})
      message(SEND_ERROR "${name}: ${line}: ${layer}/ may include only the layers below it")
      math(EXPR wrong "${wrong} + 1")
    endforeach()
  endforeach()
endforeach()
if(wrong EQUAL 0)
  message(STATUS "no include runs back up the layers")
endif()
