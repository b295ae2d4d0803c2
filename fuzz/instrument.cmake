# The whole tree, not only the fuzz targets, is built for libFuzzer: coverage of the product
# code is what guides the fuzzer, and the sanitizers watch that code as it runs.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "OSTREVANE_FUZZ needs clang (libFuzzer); configure with CMAKE_CXX_COMPILER=clang++-19")
endif()
add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

# QPDF 11's JSON.hh defaults the destructor of JSON::JSON_array, which holds a
# std::vector<JSON>, inside the still incomplete class JSON. In C++20 that destructor is
# constexpr, and clang (14 to 19 alike) instantiates it on the spot, so no unit that includes a
# QPDF header compiles; GCC defers it. The fuzz build reads a copy of the header in which that
# one destructor is defined after the class, with the same meaning. A QPDF whose header no
# longer has the line is used as it is.
set(qpdf_json_header "${QPDF_INCLUDEDIR}/qpdf/JSON.hh")
set(qpdf_json_inline "        virtual ~JSON_array() = default;\n")
file(READ "${qpdf_json_header}" qpdf_json_text)
string(FIND "${qpdf_json_text}" "${qpdf_json_inline}" qpdf_json_at)
if(NOT qpdf_json_at EQUAL -1)
  set(qpdf_json_end "#endif // JSON_HH")
  string(FIND "${qpdf_json_text}" "${qpdf_json_end}" qpdf_json_end_at)
  if(qpdf_json_end_at EQUAL -1)
    message(FATAL_ERROR "Unexpected layout of ${qpdf_json_header}")
  endif()
  string(REPLACE "${qpdf_json_inline}" "        virtual ~JSON_array();\n" qpdf_json_text "${qpdf_json_text}")
  string(REPLACE "${qpdf_json_end}" "inline JSON::JSON_array::~JSON_array() = default;\n\n${qpdf_json_end}"
         qpdf_json_text "${qpdf_json_text}")
  set(qpdf_shim "${PROJECT_BINARY_DIR}/qpdf-shim")
  # Written only when it changes, so that configuring again rebuilds nothing.
  file(WRITE "${qpdf_shim}/JSON.hh.new" "${qpdf_json_text}")
  configure_file("${qpdf_shim}/JSON.hh.new" "${qpdf_shim}/qpdf/JSON.hh" COPYONLY)
  include_directories(BEFORE SYSTEM "${qpdf_shim}")
endif()
