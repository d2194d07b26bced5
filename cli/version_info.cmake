# Writes the version header, touching it only when its text changes, so a
# build relinks the programs only after a commit (or a first edit).
# In: SOURCE_DIR, OUTPUT, VERSION, TEMPLATE.
set(EVOBALL_VERSION "${VERSION}")
set(EVOBALL_COMMIT "")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" status --porcelain
                            --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE failed ERROR_QUIET)
    set(EVOBALL_COMMIT "${commit}")
    if(NOT failed AND changes)
      string(APPEND EVOBALL_COMMIT "-modified")
    endif()
  endif()
endif()
configure_file("${TEMPLATE}" "${OUTPUT}.new" @ONLY)
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
