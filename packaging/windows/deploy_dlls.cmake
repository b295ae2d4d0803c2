# ostrevane_deploy_dlls(FOLDER FILES SEARCH SYSTEM OBJDUMP STRIP), run at install time.
#
# Copies into FOLDER every DLL that the given files (paths relative to FOLDER) load, and the
# DLLs those load in turn, taken from the first SEARCH folder that has it. A DLL found in no
# SEARCH folder must be a part of Windows: it must be named in SYSTEM (a folder of system DLLs),
# or be an API set ("api-ms-win-...", "ext-ms-win-...": names the Windows loader resolves, never
# files to ship), or the deployment stops, since the program would not start where that DLL is
# missing.
# Each DLL is looked at once, so the walk ends with the finite set of DLLs involved.
# Not CMake's file(GET_RUNTIME_DEPENDENCIES): for Windows programs it folds every imported name
# to lower case before looking for it, and on this case-sensitive file system Qt6Core.dll is then
# never found (CMake 3.25, tried). With STRIP
# (a strip program; an installation with --strip gives it) every DLL copied and every given DLL
# loses its debugging symbols, as the installed programs do.
cmake_policy(VERSION 3.25)

function(ostrevane_deploy_dlls folder files search system objdump strip)
  file(GLOB system_dlls RELATIVE "${system}" "${system}/*.dll")
  string(TOLOWER "${system_dlls}" system_dlls)
  set(queue "")
  foreach(file IN LISTS files)
    list(APPEND queue "${folder}/${file}")
  endforeach()
  set(seen "")
  set(copied "")
  while(queue)
    list(POP_FRONT queue current)
    execute_process(COMMAND "${objdump}" -p "${current}" RESULT_VARIABLE status OUTPUT_VARIABLE dump
      ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot read the imports of ${current}: ${error}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
    foreach(line IN LISTS imports)
      string(REGEX REPLACE "^DLL Name: " "" name "${line}")
      string(STRIP "${name}" name)
      string(TOLOWER "${name}" key)
      if(key IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${key}")
      set(found "")
      foreach(dir IN LISTS search)
        if(EXISTS "${dir}/${name}")
          set(found "${dir}/${name}")
          break()
        endif()
      endforeach()
      if(found)
        file(INSTALL "${found}" DESTINATION "${folder}")
        list(APPEND queue "${folder}/${name}")
        list(APPEND copied "${folder}/${name}")
      elseif(NOT key IN_LIST system_dlls AND NOT key MATCHES "^(api|ext)-ms-win-")
        message(FATAL_ERROR "${name}, which ${current} loads, is neither built nor a part of Windows")
      endif()
    endforeach()
  endwhile()
  if(strip)
    foreach(file IN LISTS files)
      if(file MATCHES "[.]dll$")
        list(APPEND copied "${folder}/${file}")
      endif()
    endforeach()
    foreach(dll IN LISTS copied)
      execute_process(COMMAND "${strip}" --strip-unneeded "${dll}" RESULT_VARIABLE status ERROR_VARIABLE error)
      if(NOT status EQUAL 0)
        message(FATAL_ERROR "cannot strip ${dll}: ${error}")
      endif()
    endforeach()
  endif()
endfunction()
