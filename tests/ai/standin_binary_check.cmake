# Runs mentovo-standin for a moment and checks its first line and its CA.
file(REMOVE_RECURSE "${STATE_DIR}")
execute_process(
  COMMAND timeout --signal=TERM 2 "${STANDIN}" --port 0 --state-dir "${STATE_DIR}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCH "^[^\n]*" first_line "${out}")
if(NOT first_line MATCHES "^listening https://127\\.0\\.0\\.1:([0-9]+) ca=(.+)$")
  message(FATAL_ERROR "unexpected first line: '${first_line}' (stderr: ${err})")
endif()
set(port "${CMAKE_MATCH_1}")
set(ca "${CMAKE_MATCH_2}")
if(port EQUAL 0 OR NOT EXISTS "${ca}")
  message(FATAL_ERROR "port ${port} or CA ${ca} missing")
endif()
file(READ "${ca}" ca_text)
if(NOT ca_text MATCHES "BEGIN CERTIFICATE")
  message(FATAL_ERROR "${ca} is not a PEM certificate")
endif()
