# 32-bit Linux (i386) on this x86_64 machine: the portable layers, their tests and tools as
# 32-bit code. The kernel here runs no 32-bit programs, so CTest (and test discovery) start
# every test program through the user-mode emulator qemu-i386-static.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
# Large-file interfaces: without them a 32-bit open, seek or stat fails on files above 2 GiB.
set(CMAKE_C_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_CXX_FLAGS_INIT "-m32 -D_FILE_OFFSET_BITS=64")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)

find_program(JEV_QEMU_I386 qemu-i386-static REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${JEV_QEMU_I386})

# libgcrypt and libgpg-error: their i386 development packages cannot be installed beside the
# 64-bit ones, so `./run deps` unpacks them into build/i386-dev; link their static libraries.
get_filename_component(JEV_I386_DEV ${CMAKE_CURRENT_LIST_DIR}/../build/i386-dev/usr ABSOLUTE)
if(NOT EXISTS ${JEV_I386_DEV}/lib/i386-linux-gnu/libgcrypt.a)
  message(FATAL_ERROR "${JEV_I386_DEV} is missing the i386 libgcrypt: run ./run deps first")
endif()
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${JEV_I386_DEV}/include
                                         ${JEV_I386_DEV}/include/i386-linux-gnu)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${CMAKE_C_STANDARD_INCLUDE_DIRECTORIES})
set(GCRYPT_LIB ${JEV_I386_DEV}/lib/i386-linux-gnu/libgcrypt.a CACHE FILEPATH "")
set(GPGERROR_LIB ${JEV_I386_DEV}/lib/i386-linux-gnu/libgpg-error.a CACHE FILEPATH "")
