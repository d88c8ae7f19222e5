# cmake -DBUILD=<build folder> -DSTAGING=<folder> -DNSI=<quillet.nsi> -DVERSION=<x.y.z>
#       -DOUTFILE=<setup.exe> -DMAKENSIS=<makensis> -P make-installer.cmake
#
# Stages the Windows install of BUILD in a fresh STAGING folder (so a file no longer installed is
# not shipped either), writes the installer's lists of it and runs makensis.
#
# The lists make the uninstaller take away exactly what the installer put in the program folder,
# which is also the shop's data folder (CFe.ini, Vendas, Notas, xml...): every staged file by
# name, then every staged folder, deepest first and only when empty. Nothing the installer did not
# put there is touched. They go into <STAGING>.nsh:
#
#   QUILLET_INSTALL_FILES     SetOutPath and File for each staged file
#   QUILLET_UNINSTALL_FILES   Delete for each of them, then RMDir for each folder
#   QUILLET_ESTIMATED_SIZE    the staged size in KiB, for Windows' list of programs
foreach(var BUILD STAGING NSI VERSION OUTFILE MAKENSIS)
  if("${${var}}" STREQUAL "")
    message(FATAL_ERROR "make-installer.cmake: ${var} is not set")
  endif()
endforeach()

# Failing commands show what they said; succeeding ones stay quiet in the build's output.
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}")
  endif()
endfunction()

file(REMOVE_RECURSE "${STAGING}")
run("staging the install" "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${STAGING}" --strip)

file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${STAGING}" "${STAGING}/*")
set(files "")
set(folders "")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${STAGING}/${entry}")
    list(APPEND folders "${entry}")
  else()
    list(APPEND files "${entry}")
  endif()
endforeach()
if(NOT files)
  message(FATAL_ERROR "nothing staged in ${STAGING}")
endif()
list(SORT files)
list(SORT folders)

# NSIS reads "$" as the start of a variable, and the lists take Windows separators.
function(nsis_path out path)
  string(REPLACE "$" "$$" path "${path}")
  string(REPLACE "/" "\\" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

set(install "!macro QUILLET_INSTALL_FILES\n")
set(uninstall "!macro QUILLET_UNINSTALL_FILES\n")
set(size 0)
set(current_folder "-")
foreach(file IN LISTS files)
  get_filename_component(folder "${file}" DIRECTORY)
  if(NOT folder STREQUAL current_folder)
    set(current_folder "${folder}")
    if(folder STREQUAL "")
      string(APPEND install "  SetOutPath \"$INSTDIR\"\n")
    else()
      nsis_path(win_folder "${folder}")
      string(APPEND install "  SetOutPath \"$INSTDIR\\${win_folder}\"\n")
    endif()
  endif()
  string(REPLACE "$" "$$" source "${STAGING}/${file}")
  string(APPEND install "  File \"${source}\"\n")
  nsis_path(win_file "${file}")
  string(APPEND uninstall "  Delete \"$INSTDIR\\${win_file}\"\n")
  file(SIZE "${STAGING}/${file}" bytes)
  math(EXPR size "${size} + ${bytes}")
endforeach()
# Reversed, each folder comes after the folders inside it.
list(REVERSE folders)
foreach(folder IN LISTS folders)
  nsis_path(win_folder "${folder}")
  string(APPEND uninstall "  RMDir \"$INSTDIR\\${win_folder}\"\n")
endforeach()
string(APPEND install "!macroend\n")
string(APPEND uninstall "!macroend\n")
math(EXPR size "(${size} + 1023) / 1024")

set(lists "${STAGING}.nsh")
file(WRITE "${lists}" "${install}\n${uninstall}\n!define QUILLET_ESTIMATED_SIZE ${size}\n")

# Written elsewhere and renamed, so a failed run leaves no installer that looks finished.
file(REMOVE "${OUTFILE}")
run("makensis" "${MAKENSIS}" -V2 -INPUTCHARSET UTF8 "-DVERSION=${VERSION}" "-DOUTFILE=${OUTFILE}.part"
  "-DFILES=${lists}" "${NSI}")
file(RENAME "${OUTFILE}.part" "${OUTFILE}")
