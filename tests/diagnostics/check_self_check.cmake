# cmake -DWHERE=build|installed -DXVFB_RUN=... -DPROGRAM=... -DINSTALLED=... -DBUILD_DIR=... -DSCRATCH=...
#       -P check_self_check.cmake
# cmake -DWHERE=installed -DEMULATOR=... -DINSTALLED=... -DBUILD_DIR=... -DSCRATCH=... -P check_self_check.cmake
#
# Runs `ostrevane --self-check-dir DIR` under a virtual display, from the build tree or from a
# scratch installation (INSTALLED: the program's path inside it), into a DIR whose parent
# folders do not exist yet, and checks the outcome: exit code 0, a passing report of the
# expected shape, and every file in DIR. With EMULATOR (a Windows program under Wine) the
# display is the session's own, from DISPLAY.
file(REMOVE_RECURSE "${SCRATCH}")
set(program "${PROGRAM}")
if(WHERE STREQUAL "installed")
  execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${SCRATCH}/prefix"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
  endif()
  # On Linux through the link in bin, as a user starts it.
  set(program "${SCRATCH}/prefix/${INSTALLED}")
endif()

set(dir "${SCRATCH}/not/yet/there/check")
if(EMULATOR)
  if("$ENV{DISPLAY}" STREQUAL "")
    message(FATAL_ERROR "no DISPLAY: the window check under Wine needs the display of its session")
  endif()
  # Wine's drive Z: is the host's root folder.
  execute_process(COMMAND "${EMULATOR}" "${program}" --self-check-dir "Z:${dir}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
  execute_process(COMMAND "${XVFB_RUN}" -a "${program}" --self-check-dir "${dir}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()

set(report_file "${dir}/distribution-check.json")
if(NOT EXISTS "${report_file}")
  message(FATAL_ERROR "no report (exit ${status}):\n${out}\n${err}")
endif()
file(READ "${report_file}" report)
message(STATUS "exit code ${status}, report:\n${report}")

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()
macro(expect_value expected)
  string(JSON got ERROR_VARIABLE json_error GET "${report}" ${ARGN})
  if(NOT got STREQUAL "${expected}")
    fail("${ARGN}: '${got}' instead of '${expected}' ${json_error}")
  endif()
endmacro()
# The keys at one indentation, in the order the file holds them (string(JSON MEMBER) sorts
# them, so the order is read from the text).
macro(expect_keys indent expected)
  string(REGEX MATCHALL "\n${indent}\"[A-Za-z0-9_]+\":" found "${report}")
  set(keys "")
  foreach(item IN LISTS found)
    string(REGEX REPLACE "^\n *\"([A-Za-z0-9_]+)\":$" "\\1" key "${item}")
    list(APPEND keys "${key}")
  endforeach()
  if(NOT keys STREQUAL "${expected}")
    fail("keys at indentation '${indent}': ${keys}")
  endif()
endmacro()

if(NOT status EQUAL 0)
  fail("exit code ${status}")
endif()
if(NOT report MATCHES "^{\n  \"result\": \"PASS\",\n" OR NOT report MATCHES "\n}\n$")
  fail("the report does not begin with the passing result or does not end with a line break")
endif()
expect_keys("  " "result;external_customer;version;build_id;qpdf;cases;scope;seconds;input_unchanged;pdf_pages;bookmarks;frozen_worker_roundtrip;qt_initialized;sha256;note")
expect_keys("    " "BR05_page3001_import;BR06_signature_source;BR06_signature_target;BR07_eleven;BR07_ten_thousand;BR07_ten_thousand_one;PF01_04_versions;F06_native_layout")
expect_value(PASS result)
expect_value(1.0.1 version)
expect_value(20260912-repair1 build_id)
expect_value(5 pdf_pages)
expect_value(7 bookmarks)
expect_value(10000 cases BR07_ten_thousand saved)
string(JSON versions LENGTH "${report}" cases PF01_04_versions)
if(NOT versions EQUAL 5)
  fail("${versions} version entries")
endif()
expect_value(ON cases F06_native_layout controls save)
if(NOT report MATCHES "\n  \"seconds\": [0-9]+\\.[0-9]+,\n" OR NOT report MATCHES "\"pixels_per_inch\": [0-9]+\\.[0-9]+,\n")
  fail("seconds or pixels per inch not written as real numbers")
endif()

file(SHA256 "${dir}/self-check-output.pdf" output_digest)
expect_value("${output_digest}" sha256)
file(SHA256 "${dir}/ten-thousand.pdf" limit_digest)
expect_value("${limit_digest}" cases BR07_ten_thousand sha256)

foreach(name self-check-output.pdf roundtrip.csv bad-page-3001.csv unsigned-orphan-indirect-FT.pdf
    eleven.pdf ten-thousand.pdf ten.pdf
    version-1.3-None.pdf version-1.4-None.pdf version-1.7-None.pdf version-2.0-None.pdf version-1.4-1.7.pdf
    version-1.3-None-out.pdf version-1.4-None-out.pdf version-1.7-None-out.pdf version-2.0-None-out.pdf
    version-1.4-1.7-out.pdf)
  if(NOT EXISTS "${dir}/${name}")
    fail("missing ${name}")
  endif()
endforeach()
foreach(name self-check-stage.pdf roundtrip-stage.csv)
  if(EXISTS "${dir}/${name}")
    fail("stage name ${name} remains")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "self-check from the ${WHERE} program:\n${failures}")
endif()
