# cmake -DBUILD_DIR=... -DPREFIX=... -DSOURCE_DIR=... -DEXPECT_GUI=0|1 -DEXPECT_CLI=0|1 -P check_install.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${out}\n${err}")
endif()

set(failures "")
macro(fail text)
  string(APPEND failures "  ${text}\n")
endmacro()
include("${CMAKE_CURRENT_LIST_DIR}/same_file.cmake")

set(program_dir "${PREFIX}/lib/ostrevane")

# The samples beside the real executables, byte for byte the committed ones.
foreach(pair "source-report.pdf;output/pdf" "revised-report.pdf;output/pdf" "sample-edited-bookmarks.csv;output")
  list(GET pair 0 name)
  list(GET pair 1 folder)
  expect_same_file("${program_dir}/samples/${name}" "${SOURCE_DIR}/${folder}/${name}"
    "${program_dir}/samples/${name}")
endforeach()

foreach(file "share/doc/ostrevane/GUIDE.md" "share/doc/ostrevane/LICENSE" "share/doc/ostrevane/copyright"
             "share/applications/ostrevane.desktop")
  if(NOT EXISTS "${PREFIX}/${file}")
    fail("missing ${PREFIX}/${file}")
  endif()
endforeach()
if(EXISTS "${PREFIX}/share/applications/ostrevane.desktop")
  file(READ "${PREFIX}/share/applications/ostrevane.desktop" entry)
  if(NOT entry MATCHES "^\\[Desktop Entry\\]\n" OR NOT entry MATCHES "\nExec=ostrevane\n")
    fail("desktop entry lacks its group header or Exec=ostrevane")
  endif()
endif()

if(EXISTS "${PREFIX}/share/doc/ostrevane/copyright")
  file(READ "${PREFIX}/share/doc/ostrevane/copyright" copyright)
  if(NOT copyright MATCHES "\nLicense: GPL-3.0-or-later\n")
    fail("the copyright file does not name GPL-3.0-or-later")
  endif()
endif()

# Each program: the executable in the private folder, and a relative link in bin that
# resolves to it.
foreach(pair "ostrevane;${EXPECT_GUI}" "ostrevane-cli;${EXPECT_CLI}")
  list(GET pair 0 program)
  list(GET pair 1 expected)
  set(real "${program_dir}/${program}")
  set(link "${PREFIX}/bin/${program}")
  if(expected)
    if(NOT EXISTS "${real}" OR IS_DIRECTORY "${real}" OR IS_SYMLINK "${real}")
      fail("missing program ${real}")
    endif()
    if(NOT IS_SYMLINK "${link}")
      fail("${link} is not a symbolic link")
    else()
      file(READ_SYMLINK "${link}" target)
      file(REAL_PATH "${link}" resolved)
      file(REAL_PATH "${real}" real_resolved)
      if(IS_ABSOLUTE "${target}" OR NOT resolved STREQUAL real_resolved)
        fail("${link} -> ${target} does not lead to ${real} by a relative link")
      endif()
    endif()
  elseif(EXISTS "${real}" OR EXISTS "${link}")
    fail("${program} installed although it is not built")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "installed layout under ${PREFIX} is wrong:\n${failures}")
endif()
message(STATUS "installed layout under ${PREFIX} is complete")
