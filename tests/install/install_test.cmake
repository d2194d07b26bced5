# cmake --install into a fresh prefix: every program in PREFIX/bin and
# nothing else there, the bundled genotypes in PREFIX/share/evoball/genotypes,
# and the installed programs run on the installed genotypes.
# In: BUILD_DIR, SOURCE_DIR, VIEWER (ON or OFF). The prefix is a fresh folder
# below the system's temporary folder, removed at the end, pass or fail.
if(DEFINED ENV{TMPDIR})
  set(temporary "$ENV{TMPDIR}")
else()
  set(temporary /tmp)
endif()
string(RANDOM LENGTH 12 suffix)
set(PREFIX "${temporary}/evoball-install-test-${suffix}")

macro(fail text)
  file(REMOVE_RECURSE "${PREFIX}")
  message(FATAL_ERROR "${text}")
endmacro()

execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE failed OUTPUT_QUIET)
if(failed)
  fail("cmake --install failed: ${failed}")
endif()

set(programs evoball-run evoball-tally evoball-explain evoball-evolve)
if(VIEWER)
  list(APPEND programs evoball)
endif()
foreach(program ${programs})
  if(NOT EXISTS "${PREFIX}/bin/${program}")
    fail("${program} is not installed in ${PREFIX}/bin")
  endif()
endforeach()
file(GLOB installed RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
foreach(name ${installed})
  if(NOT name MATCHES "^evoball(-[a-z]+)*$")
    fail("${PREFIX}/bin holds ${name}, which is not a program of evoball")
  endif()
endforeach()

set(genotypes "${PREFIX}/share/evoball/genotypes")
file(GLOB_RECURSE bundled RELATIVE "${SOURCE_DIR}/genotypes" "${SOURCE_DIR}/genotypes/*")
foreach(name ${bundled})
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${SOURCE_DIR}/genotypes/${name}"
                          "${genotypes}/${name}" RESULT_VARIABLE differ)
  if(differ)
    fail("${genotypes}/${name} is missing or differs from genotypes/${name}")
  endif()
endforeach()

execute_process(COMMAND "${PREFIX}/bin/evoball-run" --red "${genotypes}/red.txt"
                        --blue "${genotypes}/blue.txt" --clock 777 --steps 100
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed OR NOT out MATCHES "^score [0-9]+ : [0-9]+   time : 100\n$")
  fail("the installed evoball-run failed (${failed}): ${out}${err}")
endif()
# Without --red and --blue the installed programs find the installed pair.
execute_process(COMMAND "${PREFIX}/bin/evoball-run" --help OUTPUT_VARIABLE help)
if(NOT help MATCHES "${PREFIX}/share/evoball/genotypes/red.txt")
  message(FATAL_ERROR "the installed evoball-run does not default to the installed red.txt: ${help}")
endif()
execute_process(COMMAND "${PREFIX}/bin/evoball-run" --clock 777 --steps 100
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed OR NOT out MATCHES "^score [0-9]+ : [0-9]+   time : 100\n$")
  message(FATAL_ERROR "the installed evoball-run without --red/--blue failed (${failed}): ${out}${err}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
