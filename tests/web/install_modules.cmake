# Installs the page tests' node packages exactly as the lock file pins them
# into MODULES (below the build folder), from npm's cache when it holds them.
# Arguments: SOURCE_DIR (tests/web/), MODULES, NPM. Does nothing when the
# installed lock file is already this one.
file(MAKE_DIRECTORY ${MODULES})
set(installed_lock ${MODULES}/node_modules/.package-lock.json)
if(EXISTS ${installed_lock} AND EXISTS ${MODULES}/package-lock.json)
  file(SHA256 ${SOURCE_DIR}/package-lock.json wanted)
  file(SHA256 ${MODULES}/package-lock.json have)
  if(wanted STREQUAL have)
    return()
  endif()
endif()
file(COPY ${SOURCE_DIR}/package.json ${SOURCE_DIR}/package-lock.json DESTINATION ${MODULES})
execute_process(
  COMMAND ${NPM} ci --prefer-offline --no-audit --no-fund --ignore-scripts
  WORKING_DIRECTORY ${MODULES}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed in ${MODULES}")
endif()
