# sparvel-embed, built with an encoder that fails on one page file, must fail the build: a
# non-zero exit, a message naming that file, and no page table written.
#   cmake -DTOOL=<embed tool> -DWORK_DIR=<scratch dir> -P <this file>
cmake_minimum_required(VERSION 3.25)

set(pages ${WORK_DIR}/pages)
set(out ${WORK_DIR}/embedded_page_table.cpp)
file(REMOVE_RECURSE ${WORK_DIR})
file(WRITE ${pages}/assets/a.js "export const a = 1;\n")
file(WRITE ${pages}/assets/b.css "body { color: red; } /* brotli-fails-here */\n")
file(WRITE ${pages}/index.html "<!doctype html><script src=\"/assets/a.js\"></script>\n")

execute_process(COMMAND ${TOOL} pages ${pages} ${out}
  RESULT_VARIABLE code OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)

set(failures "")
if(code EQUAL 0)
  string(APPEND failures "\nexit code 0, expected a failure")
endif()
string(FIND "${stderr}" "${pages}/assets/b.css" named)
if(named EQUAL -1)
  string(APPEND failures "\nstandard error does not name ${pages}/assets/b.css: ${stderr}")
endif()
foreach(written ${out} ${out}.tmp)
  if(EXISTS ${written})
    string(APPEND failures "\n${written} was written")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  message(FATAL_ERROR "sparvel-embed with a failing encoder (exit ${code}):${failures}")
endif()
