# The deployment values that a configure generates (cmake/Deployment.cmake): a value the user set
# stays as it is, on a fresh configure and across later ones; a tree configured again with another
# stand-in port moves the values that are still the old port's defaults, and only those.
#
# cmake -DFIXTURE=<project of Deployment.cmake alone> -DWORK_DIR=<scratch folder>
#       -DGENERATOR=<generator> -DREPORT=<report file> -P deployment_test.cmake
# Writes a report in the form of GoogleTest's XML reports; fails when any case failed.
cmake_minimum_required(VERSION 3.20)

foreach(_arg FIXTURE WORK_DIR GENERATOR REPORT)
  if(NOT DEFINED ${_arg})
    message(FATAL_ERROR "deployment_test.cmake needs -D${_arg}=...")
  endif()
endforeach()
file(REMOVE_RECURSE "${WORK_DIR}")

set(_cases "")
set(_failed_cases 0)

# begin_case(<name>): the checks that follow belong to that case, in a build tree of its own.
macro(begin_case name)
  set(_case "${name}")
  list(APPEND _cases "${name}")
  set(_failures_${name} "")
  set(_tree "${WORK_DIR}/${name}")
endmacro()

# configure(<what> [cmake arguments...]): configures the case's tree (a fresh one the first time)
# and reads the generated header into H_<name> for each value.
function(configure what)
  execute_process(COMMAND ${CMAKE_COMMAND} -G "${GENERATOR}" -S "${FIXTURE}" -B "${_tree}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${_case}: the configure (${what}) failed:\n${out}")
  endif()
  file(STRINGS "${_tree}/generated/vela_deployment.h" lines REGEX "^#define VELA_")
  foreach(line IN LISTS lines)
    if(line MATCHES "^#define (VELA_[A-Z_]+) +\"?([^\"]*)\"?$")
      set(H_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}" PARENT_SCOPE)
    endif()
  endforeach()
  set(_step "${what}" PARENT_SCOPE)
endfunction()

# expect(<value name> <expected>): the generated header holds that value.
function(expect name expected)
  if(NOT "${H_${name}}" STREQUAL "${expected}")
    set(text "${_step}: ${name} is \"${H_${name}}\", expected \"${expected}\"")
    message(STATUS "FAILED ${_case}: ${text}")
    set(_failures_${_case} "${_failures_${_case}};${text}" PARENT_SCOPE)
  endif()
endfunction()

# expect_defaults(<port> [value names...]): those values are the defaults of that stand-in port.
function(expect_defaults port)
  math(EXPR sms "${port} + 2")
  math(EXPR alt "${port} + 1")
  foreach(name IN LISTS ARGN)
    if(name STREQUAL "VELA_SERVERLIST_URL")
      expect(${name} "http://127.0.0.1:${port}/clientupdate/config/serverlist.txt")
    elseif(name STREQUAL "VELA_SMS_PORT")
      expect(${name} "${sms}")
    else()
      expect(${name} "127.0.0.1:${port}")
    endif()
  endforeach()
  expect(VELA_STANDIN_PORT "${port}")
  expect(VELA_STANDIN_ALT_PORT "${alt}")
  set(_failures_${_case} "${_failures_${_case}}" PARENT_SCOPE)
endfunction()

set(_hosts VELA_REST_HOST VELA_STAT_HOST VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST
           VELA_SOCIAL_HOST)
set(_port_values ${_hosts} VELA_SERVERLIST_URL VELA_SMS_PORT)

# ---- Cases ------------------------------------------------------------------------------------

# A fresh configure with hosts of the user's: they are compiled in as given, the rest are defaults.
begin_case(AFreshConfigureKeepsTheUsersValues)
configure("fresh, REST and statistics hosts given" -DVELA_REST_HOST=127.0.0.1:9000 -DVELA_STAT_HOST=127.0.0.1:9000)
expect(VELA_REST_HOST "127.0.0.1:9000")
expect(VELA_STAT_HOST "127.0.0.1:9000")
expect_defaults(18080 VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST VELA_SOCIAL_HOST
                VELA_SERVERLIST_URL VELA_SMS_PORT)
set(_tree "${WORK_DIR}/${_case}-port")
configure("fresh, another port and a server list given" -DVELA_STANDIN_PORT=18600
          -DVELA_SERVERLIST_URL=http://127.0.0.1:9000/clientupdate/config/serverlist.txt -DVELA_SMS_PORT=9002)
expect(VELA_SERVERLIST_URL "http://127.0.0.1:9000/clientupdate/config/serverlist.txt")
expect(VELA_SMS_PORT "9002")
expect_defaults(18600 ${_hosts})

# A tree configured again with another stand-in port: every default follows the port, there and
# back; values that do not name the stand-in stay.
begin_case(AnotherPortMovesTheDefaults)
configure("fresh" -DVELA_API_KEY=abcdefabcdefabcdefabcdefabcdef12)
expect_defaults(18080 ${_port_values})
configure("again with port 18600" -DVELA_STANDIN_PORT=18600)
expect_defaults(18600 ${_port_values})
expect(VELA_API_KEY "abcdefabcdefabcdefabcdefabcdef12")
expect(VELA_SMS_HOST "127.0.0.1")
configure("again with the same port")
expect_defaults(18600 ${_port_values})
configure("again with port 18080" -DVELA_STANDIN_PORT=18080)
expect_defaults(18080 ${_port_values})

# Values the user set, on the first configure or a later one, stay across port changes, also
# those that name the old port's stand-in without being its defaults.
begin_case(AUsersValueStaysAcrossPortChanges)
configure("fresh, values given" -DVELA_REST_HOST=127.0.0.1:9000
          -DVELA_SERVERLIST_URL=http://127.0.0.1:18080/lists/servers.txt -DVELA_SMS_PORT=25)
configure("again, a web host given" -DVELA_WEB_HOST=127.0.0.1:18600)
configure("again with port 18600" -DVELA_STANDIN_PORT=18600)
expect(VELA_REST_HOST "127.0.0.1:9000")
expect(VELA_SERVERLIST_URL "http://127.0.0.1:18080/lists/servers.txt")
expect(VELA_SMS_PORT "25")
expect(VELA_WEB_HOST "127.0.0.1:18600")
expect_defaults(18600 VELA_STAT_HOST VELA_UPDATE_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST VELA_SOCIAL_HOST)
configure("again with port 18700" -DVELA_STANDIN_PORT=18700)
expect(VELA_REST_HOST "127.0.0.1:9000")
expect(VELA_WEB_HOST "127.0.0.1:18600")
expect(VELA_SMS_PORT "25")
expect_defaults(18700 VELA_STAT_HOST VELA_UPDATE_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST VELA_SOCIAL_HOST)

# Trees configured before the cache recorded which values hold their defaults, and before it
# recorded the port of its defaults: their defaults follow a new port all the same, and a value of
# the user's stays.
begin_case(AnOlderTreeMovesOnlyItsDefaults)
configure("fresh, a REST host given" -DVELA_REST_HOST=127.0.0.1:9000)
configure("again without the record of defaults, with port 18600" -UVELA_DEFAULTED_VALUES -DVELA_STANDIN_PORT=18600)
expect(VELA_REST_HOST "127.0.0.1:9000")
expect_defaults(18600 VELA_STAT_HOST VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST
                VELA_SOCIAL_HOST VELA_SERVERLIST_URL VELA_SMS_PORT)
configure("again without either record, with port 18700" -UVELA_DEFAULTED_VALUES -UVELA_DEFAULTS_PORT
          -DVELA_STANDIN_PORT=18700)
expect(VELA_REST_HOST "127.0.0.1:9000")
expect_defaults(18700 VELA_STAT_HOST VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST
                VELA_SOCIAL_HOST VELA_SERVERLIST_URL VELA_SMS_PORT)

# ---- Report -----------------------------------------------------------------------------------

function(xml_text out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

set(_body "")
list(LENGTH _cases _count)
foreach(_name IN LISTS _cases)
  string(APPEND _body "    <testcase name=\"${_name}\" status=\"run\" result=\"completed\" classname=\"Deployment\">\n")
  set(_list "${_failures_${_name}}")
  list(FILTER _list EXCLUDE REGEX "^$")
  if(_list)
    math(EXPR _failed_cases "${_failed_cases} + 1")
    foreach(_text IN LISTS _list)
      xml_text(_text "${_text}")
      string(APPEND _body "      <failure message=\"${_text}\" type=\"\"/>\n")
    endforeach()
  endif()
  string(APPEND _body "    </testcase>\n")
endforeach()
file(WRITE "${REPORT}" "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
     "<testsuites tests=\"${_count}\" failures=\"${_failed_cases}\" name=\"AllTests\">\n"
     "  <testsuite name=\"Deployment\" tests=\"${_count}\" failures=\"${_failed_cases}\">\n"
     "${_body}  </testsuite>\n</testsuites>\n")
if(_failed_cases GREATER 0)
  message(FATAL_ERROR "${_failed_cases} of ${_count} cases failed")
endif()
message(STATUS "${_count} cases passed")
