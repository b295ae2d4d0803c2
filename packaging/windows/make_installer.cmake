# cmake -DMAKENSIS=... -DSCRIPT=ostrevane.nsi -DFOLDER=deploy -DWORK=... -DVERSION=... -DOUTFILE=... -P make_installer.cmake
#
# Lists the deployed folder for the installer: the files it installs, and the same files and
# their folders for the uninstaller to remove one by one, so that uninstalling never deletes
# anything the installer did not put there (a folder that still holds other files stays).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${FOLDER}" "${FOLDER}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "${FOLDER} is empty: deploy the programs first")
endif()

set(install "")
set(remove "")
set(folders "")
set(current_dir "-")
foreach(file IN LISTS files)
  get_filename_component(dir "${file}" DIRECTORY)
  string(REPLACE "/" "\\" win_file "${file}")
  string(REPLACE "/" "\\" win_dir "${dir}")
  if(NOT dir STREQUAL current_dir)
    set(current_dir "${dir}")
    if(dir STREQUAL "")
      string(APPEND install "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND install "SetOutPath \"$INSTDIR\\${win_dir}\"\n")
      list(APPEND folders "${win_dir}")
    endif()
  endif()
  string(APPEND install "File \"${FOLDER}/${file}\"\n")
  string(APPEND remove "Delete \"$INSTDIR\\${win_file}\"\n")
endforeach()
# The deepest folders first; a folder is removed only when empty.
list(REMOVE_DUPLICATES folders)
list(SORT folders)
list(REVERSE folders)
foreach(dir IN LISTS folders)
  string(APPEND remove "RMDir \"$INSTDIR\\${dir}\"\n")
endforeach()
file(WRITE "${WORK}/install_files.nsh" "${install}")
file(WRITE "${WORK}/remove_files.nsh" "${remove}")

execute_process(COMMAND "${MAKENSIS}" -V2 -INPUTCHARSET UTF8
    "-DVERSION=${VERSION}" "-DOUTFILE=${OUTFILE}" "-DFOLDER=${FOLDER}" "-DLISTS=${WORK}" "${SCRIPT}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "makensis failed (${status})")
endif()
