# expect_same_file(COPY ORIGINAL WHAT), for the installation checks: COPY must exist and hold
# the bytes of ORIGINAL; a failure, named by WHAT, goes to the caller's fail().
macro(expect_same_file copy original what)
  if(NOT EXISTS "${copy}")
    fail("missing ${what}")
  else()
    file(SHA256 "${copy}" same_file_got)
    file(SHA256 "${original}" same_file_want)
    if(NOT same_file_got STREQUAL same_file_want)
      fail("${what} differs from ${original}")
    endif()
  endif()
endmacro()
