# Puts the page together: page.html with its style, the emscripten module,
# the bundled genotypes and the page's script in place of its markers.
# Arguments: SOURCE_DIR (web/), CORE (the module's script), GENOTYPES (the
# folder of the bundled genotypes), OUTPUT (evoball.html, written whole).
cmake_policy(VERSION 3.25)
file(READ ${SOURCE_DIR}/page.html page)
file(READ ${SOURCE_DIR}/page.css style)
file(READ ${SOURCE_DIR}/page.js script)
file(READ ${CORE} core)

# A script ends at the first "</script": none may hold one.
foreach(part core script)
  string(FIND "${${part}}" "</script" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the page's ${part} holds </script and cannot be inlined")
  endif()
endforeach()

# The genotypes as one JavaScript object of path (below genotypes/) to text.
file(GLOB_RECURSE files RELATIVE ${GENOTYPES} ${GENOTYPES}/*.txt)
list(SORT files)
set(genotypes "{")
foreach(name ${files})
  file(READ ${GENOTYPES}/${name} text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(APPEND genotypes "\n\"${name}\": \"${text}\",")
endforeach()
string(APPEND genotypes "\n}")

foreach(marker STYLE CORE GENOTYPES SCRIPT)
  string(FIND "${page}" "/*@${marker}@*/" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "page.html has no marker /*@${marker}@*/")
  endif()
endforeach()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "/*@GENOTYPES@*/" "${genotypes}" page "${page}")
string(REPLACE "/*@SCRIPT@*/" "${script}" page "${page}")
# The module last: its text is the largest and holds no marker of its own.
string(REPLACE "/*@CORE@*/" "${core}" page "${page}")
file(WRITE ${OUTPUT}.partial "${page}")
file(RENAME ${OUTPUT}.partial ${OUTPUT})
