# Third-party libraries: zlib on both platforms; libgcrypt, GoogleTest, Google Benchmark and
# liblzma (a test oracle only) on the host. Windows builds use the system's cryptography.
find_package(ZLIB REQUIRED)

if(JEV_WINDOWS)
  # zlib statically, like the C++ runtime.
  find_library(ZLIB_STATIC_LIB NAMES libz.a REQUIRED)
  add_library(jev_zlib INTERFACE)
  target_include_directories(jev_zlib INTERFACE ${ZLIB_INCLUDE_DIRS})
  target_link_libraries(jev_zlib INTERFACE ${ZLIB_STATIC_LIB})
else()
  find_library(GCRYPT_LIB NAMES gcrypt REQUIRED)
  find_library(GPGERROR_LIB NAMES gpg-error REQUIRED)
  add_library(jev_gcrypt INTERFACE)
  target_link_libraries(jev_gcrypt INTERFACE ${GCRYPT_LIB} ${GPGERROR_LIB})
  add_library(jev_zlib INTERFACE)
  target_link_libraries(jev_zlib INTERFACE ZLIB::ZLIB)
  if(JEV_BUILD_TESTS)
    find_package(GTest REQUIRED)
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(LIBLZMA REQUIRED IMPORTED_TARGET liblzma)
  endif()
  find_package(benchmark QUIET)
endif()
