# quillet_script_program(<var> <target>): what a test script runs for one of the build's programs.
# Natively the program itself; in a cross build (Windows programs on Linux) a small script beside
# the build that runs it under the cross-compiling emulator (Wine), so one test script serves both.
function(quillet_script_program var target)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(runner "${CMAKE_BINARY_DIR}/runners/${target}")
    set(${var} "${runner}" PARENT_SCOPE)
    get_property(made GLOBAL PROPERTY quillet_runner_${target})
    if(made)
      return()
    endif()
    set_property(GLOBAL PROPERTY quillet_runner_${target} TRUE)
    set(command "")
    foreach(part IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND command "'${part}' ")
    endforeach()
    file(GENERATE OUTPUT "${runner}"
         CONTENT "#!/bin/sh\nexec ${command}'$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    set(${var} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()

# The environment of a test script that stops programs by a signal: under Wine a program without a
# console gets no Ctrl+C, so the script checks everything but the clean stop, and says so.
if(CMAKE_CROSSCOMPILING AND WIN32)
  set(QUILLET_SCRIPT_ENVIRONMENT "QUILLET_SEM_SINAIS=Wine não entrega Ctrl+C a um programa sem console")
else()
  set(QUILLET_SCRIPT_ENVIRONMENT "")
endif()

# quillet_windows_skip(<name> <labels> <reason>): in the Windows build, a test that cannot run there
# stands in the list as skipped, its reason in its output, labelled windows-skip.
function(quillet_windows_skip name labels reason)
  add_test(NAME ${name} COMMAND bash -c "echo \"não roda no Windows: $1\"; exit 77" skip "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 LABELS "${labels};windows-skip")
endfunction()
