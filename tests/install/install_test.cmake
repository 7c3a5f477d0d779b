# Installs the build in BUILD_DIR into a temporary prefix and checks what came out.
string(RANDOM LENGTH 8 suffix)
set(root "$ENV{TMPDIR}")
if(NOT root)
  set(root /tmp)
endif()
set(prefix "${root}/showreel-install-${suffix}")
set(elsewhere "${root}/showreel-elsewhere-${suffix}")
file(MAKE_DIRECTORY "${elsewhere}")

function(fail message)
  file(REMOVE_RECURSE "${prefix}" "${elsewhere}")
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  fail("cmake --install failed: ${errors}")
endif()
foreach(file bin/showreel bin/showreel-tool share/showreel/3d/station.lws share/showreel/2d/glyphs.png)
  if(NOT EXISTS "${prefix}/${file}")
    fail("${file} is not installed")
  endif()
endforeach()

foreach(program showreel showreel-tool)
  execute_process(COMMAND "${prefix}/bin/${program}" --version OUTPUT_VARIABLE said RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT said STREQUAL "${program} ${VERSION}\n")
    fail("${program} --version said \"${said}\" (exit ${result})")
  endif()
endforeach()

# From a folder that holds nothing of the show: it loads (a missing file would end it with
# exit code 1 and a line on stderr) and plays until it is asked to stop.
execute_process(
  # Leak checking is off here: the video driver's GL libraries keep allocations past exit
  # (under the sanitizers); the player's own leaks are checked by its other tests.
  COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0
          timeout --preserve-status -s TERM 6 "${prefix}/bin/showreel" window
  WORKING_DIRECTORY "${elsewhere}"
  RESULT_VARIABLE result ERROR_VARIABLE errors OUTPUT_QUIET)
if(NOT result EQUAL 0 OR NOT errors STREQUAL "")
  fail("the installed player, started in ${elsewhere}, ended with ${result}: ${errors}")
endif()
file(REMOVE_RECURSE "${prefix}" "${elsewhere}")
