# Values of the deployment: hosts, keys and secrets of the service. They are compiled into the
# programs through one generated header. The defaults point at the local stand-in service
# (tools/standin), so that a default build runs here as it is.
set(VELA_STANDIN_PORT 18080 CACHE STRING "Port of the local stand-in service (the next port serves as a second host, the one after as the SMS gateway)")
math(EXPR _alt_port "${VELA_STANDIN_PORT} + 1")

# The values whose defaults name the stand-in's port, and those defaults for a port (into
# <prefix>_<value>).
set(_vela_port_values VELA_REST_HOST VELA_STAT_HOST VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST
                      VELA_SERVERLIST_URL VELA_SMS_PORT VELA_MICROBLOG_HOST VELA_SOCIAL_HOST)
function(vela_port_defaults port prefix)
  set(host "127.0.0.1:${port}")
  foreach(var VELA_REST_HOST VELA_STAT_HOST VELA_UPDATE_HOST VELA_WEB_HOST VELA_ACCOUNT_HOST VELA_MICROBLOG_HOST
              VELA_SOCIAL_HOST)
    set(${prefix}_${var} "${host}" PARENT_SCOPE)
  endforeach()
  set(${prefix}_VELA_SERVERLIST_URL "http://${host}/clientupdate/config/serverlist.txt" PARENT_SCOPE)
  math(EXPR sms "${port} + 2")
  set(${prefix}_VELA_SMS_PORT "${sms}" PARENT_SCOPE)
endfunction()
vela_port_defaults(${VELA_STANDIN_PORT} _default)

# A cache from an earlier configure holds the defaults of the port it was configured with: it
# records that port (trees configured before that record only the second host's port) and which
# values still held their defaults. Those follow the port now; a value the user set stays as it
# is, whether given on the first configure or a later one. A value already in the cache of a first
# configure was given there (-D).
if(DEFINED CACHE{VELA_DEFAULTS_PORT})
  set(_cached_port "${VELA_DEFAULTS_PORT}")
elseif(DEFINED CACHE{VELA_STANDIN_ALT_PORT})
  math(EXPR _cached_port "${VELA_STANDIN_ALT_PORT} - 1")
endif()
if(DEFINED _cached_port)
  vela_port_defaults(${_cached_port} _cached)
endif()
set(_defaulted "")
foreach(_var ${_vela_port_values})
  if(NOT DEFINED CACHE{${_var}})
    list(APPEND _defaulted ${_var})  # set to its default below
  elseif(DEFINED _cached_port AND "$CACHE{${_var}}" STREQUAL "${_cached_${_var}}" AND
         (NOT DEFINED CACHE{VELA_DEFAULTED_VALUES} OR _var IN_LIST VELA_DEFAULTED_VALUES))
    list(APPEND _defaulted ${_var})
    if(NOT _cached_port STREQUAL VELA_STANDIN_PORT)
      get_property(_help CACHE ${_var} PROPERTY HELPSTRING)
      set(${_var} "${_default_${_var}}" CACHE STRING "${_help}" FORCE)
    endif()
  endif()
endforeach()
set(VELA_DEFAULTS_PORT "${VELA_STANDIN_PORT}" CACHE INTERNAL "The stand-in port of the cached defaults")
set(VELA_DEFAULTED_VALUES "${_defaulted}" CACHE INTERNAL "The values that hold their defaults")

set(VELA_REST_HOST      "${_default_VELA_REST_HOST}" CACHE STRING "REST host[:port] (path /api/rest/)")
set(VELA_API_KEY        "0123456789abcdef0123456789abcdef" CACHE STRING "REST API key (32 lower-case letters and digits)")
set(VELA_API_SECRET     "fedcba9876543210fedcba9876543210" CACHE STRING "REST shared secret (32 lower-case letters and digits)")
set(VELA_STAT_HOST      "${_default_VELA_STAT_HOST}" CACHE STRING "Statistics and share report host[:port]")
set(VELA_UPDATE_HOST    "${_default_VELA_UPDATE_HOST}" CACHE STRING "Update host[:port] (update.ini, feedback page, server list)")
set(VELA_WEB_HOST       "${_default_VELA_WEB_HOST}" CACHE STRING "Host[:port] of the service's web pages (client page, home page)")
set(VELA_ACCOUNT_HOST   "${_default_VELA_ACCOUNT_HOST}" CACHE STRING "Host[:port] of the account pages (registration, password)")
set(VELA_SERVERLIST_URL "${_default_VELA_SERVERLIST_URL}" CACHE STRING "The updater's server-list address")
set(VELA_SMS_HOST       "127.0.0.1" CACHE STRING "SMS gateway host (the gateway's port is part of its address)")
set(VELA_SMS_PORT       "${_default_VELA_SMS_PORT}" CACHE STRING "SMS gateway port")
set(VELA_SMS_USER       "kwrtpmx-1" CACHE STRING "SMS gateway account")
set(VELA_SMS_PASSWORD   "12a345" CACHE STRING "SMS gateway password")
set(VELA_MICROBLOG_HOST "${_default_VELA_MICROBLOG_HOST}" CACHE STRING "Microblog share page host[:port]")
set(VELA_MICROBLOG_APPKEY "1234567890" CACHE STRING "Microblog app key (10 digits)")
set(VELA_SOCIAL_HOST    "${_default_VELA_SOCIAL_HOST}" CACHE STRING "Social-network share page host[:port]")
set(VELA_STANDIN_ALT_PORT "${_alt_port}" CACHE INTERNAL "")

set(VELA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deployment.h.in ${VELA_GENERATED_DIR}/vela_deployment.h @ONLY)
add_library(vela_deployment INTERFACE)
target_include_directories(vela_deployment INTERFACE ${VELA_GENERATED_DIR})
