# Writes a delay-import library for one system DLL from the toolchain's import library: the same
# functions, but a program linked with it loads the DLL on the first call of one of them instead
# of at start-up.
#   cmake -DNM=nm -DDLLTOOL=dlltool -DIMPLIB=libuser32.a -DDLL=user32.dll -DMACHINE=i386:x86-64
#         -DOUT=libdelay_user32.a -P delay_import_library.cmake
# Only functions are taken (an import library has a call stub, type T, for each of them; data
# exports cannot be delay-loaded). 32-bit names keep their stdcall decoration (_Name@8 is Name@8
# in the definition file), and dlltool's --kill-at imports them by their plain name, as the
# toolchain's own import library does.
foreach(variable NM DLLTOOL IMPLIB DLL MACHINE OUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "delay_import_library.cmake: ${variable} not given")
  endif()
endforeach()

execute_process(COMMAND ${NM} --defined-only ${IMPLIB} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${IMPLIB}")
endif()

set(x86 OFF)
if(MACHINE STREQUAL "i386")
  set(x86 ON)
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(names "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^[0-9a-fA-F]+ T ([A-Za-z_][A-Za-z0-9_@?$]*)$")
    continue()
  endif()
  set(name ${CMAKE_MATCH_1})
  if(x86)
    # Every 32-bit C name carries a leading underscore.
    if(NOT name MATCHES "^_(.+)$")
      continue()
    endif()
    set(name ${CMAKE_MATCH_1})
  endif()
  list(APPEND names "  ${name}")
endforeach()
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count EQUAL 0)
  message(FATAL_ERROR "no functions found in ${IMPLIB}")
endif()
list(JOIN names "\n" exports)

get_filename_component(out_dir ${OUT} DIRECTORY)
get_filename_component(out_name ${OUT} NAME_WE)
set(def ${out_dir}/${out_name}.def)
file(WRITE ${def} "LIBRARY ${DLL}\nEXPORTS\n${exports}\n")

set(kill_at "")
if(x86)
  set(kill_at --kill-at)
endif()
file(REMOVE ${OUT})
execute_process(COMMAND ${DLLTOOL} --machine ${MACHINE} ${kill_at} --input-def ${def}
                        --dllname ${DLL} --output-delaylib ${OUT}
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT EXISTS ${OUT})
  message(FATAL_ERROR "${DLLTOOL} could not write ${OUT}")
endif()
