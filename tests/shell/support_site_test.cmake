# The support host setting as the configure step takes it: a plain host name gives the site
# https://<host>; anything else stops with a message that names the setting and the value.
# Each case runs in a CMake of its own, and one refused value goes through a real configure.
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch dir> -DGENERATOR=<name> -P <this file>
# With -DHOST=<value> it runs the check on that one value and prints the site.
cmake_minimum_required(VERSION 3.25)

if(DEFINED HOST)
  include(${SOURCE_DIR}/cmake/support_site.cmake)
  sparvel_support_site("${HOST}" site)
  message("site=${site}")
  return()
endif()

set(accepted sparvel.app help.example.org localhost x a-b.c1 192.0.2.1 Sparvel.App
  xn--sprvel-gua.app)
set(refused https://sparvel.app sparvel.app/ sparvel.app:443 sparvel.app/support -sparvel.app
  sparvel-.app sparvel..app .sparvel.app sparvel.app. "spar vel.app" user@sparvel.app
  spärvel.app "sparvel.app#windows")

set(failures "")
set(refusal "which is not")  # the message goes on; CMake wraps it at other blanks

# Appends to failures, in the caller's scope, unless code and output are what the case expects.
function(expect what code out want_ok want_text)
  string(FIND "${out}" "${want_text}" at)
  if((want_ok AND NOT code EQUAL 0) OR (NOT want_ok AND code EQUAL 0) OR at EQUAL -1)
    set(failures "${failures}\n${what}: expected \"${want_text}\", got exit ${code}: ${out}"
      PARENT_SCOPE)
  endif()
endfunction()

function(check_one host)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} -DHOST=${host} -P ${CMAKE_CURRENT_LIST_FILE}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(host IN_LIST accepted)
    expect("\"${host}\"" "${code}" "${out}" TRUE "site=https://${host}\n")
  else()
    expect("\"${host}\"" "${code}" "${out}" FALSE
      "SPARVEL_SUPPORT_HOST is \"${host}\", ${refusal}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

foreach(host IN LISTS accepted refused)
  check_one("${host}")
endforeach()
check_one("")

# The value the setting used to hold, through the configure step of the whole project.
set(build ${WORK_DIR}/configure)
file(REMOVE_RECURSE ${build})
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -G ${GENERATOR}
    -DSPARVEL_SUPPORT_HOST=https://sparvel.app
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(REMOVE_RECURSE ${build})
expect("configure" "${code}" "${out}" FALSE
  "SPARVEL_SUPPORT_HOST is \"https://sparvel.app\", ${refusal}")

if(failures)
  message(FATAL_ERROR "support host cases that went wrong:${failures}")
endif()
