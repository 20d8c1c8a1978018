# The Windows build: linked fully statically, so that vortalix.exe (and the
# test programs that run under Wine) import nothing but DLLs that ship with
# every Windows. Any C++-runtime choice made elsewhere is overridden here.
include_guard(GLOBAL)

if(MINGW)
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  # MSVC and clang-cl: the C runtime linked in, no VCRUNTIME DLL.
  set(CMAKE_MSVC_RUNTIME_LIBRARY "MultiThreaded$<$<CONFIG:Debug>:Debug>")
endif()
# The tone plays through the wave-out API; the command line is split by
# CommandLineToArgvW; ntdll tells device names from files.
link_libraries(winmm shell32 ntdll)

# DLLs of Windows itself; anything else would have to ship beside the .exe,
# and a Wine program that lacks a DLL exits with 53 without a word.
set(VORTALIX_SYSTEM_DLLS
  "kernel32" "msvcrt" "ucrtbase" "api-ms-win-crt-[a-z0-9-]+" "winmm" "shell32"
  "user32" "advapi32" "ntdll")

find_program(VORTALIX_OBJDUMP NAMES ${CMAKE_OBJDUMP} x86_64-w64-mingw32-objdump objdump
  REQUIRED)

# A post-build check of the executable's imports; a build that imports
# anything else fails and leaves no executable behind.
function(vortalix_windows_executable target)
  list(JOIN VORTALIX_SYSTEM_DLLS "|" allowed)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${VORTALIX_OBJDUMP}"
            "-DEXECUTABLE=$<TARGET_FILE:${target}>" "-DALLOWED=${allowed}"
            -P "${PROJECT_SOURCE_DIR}/cmake/CheckWindowsImports.cmake"
    COMMENT "Checking that ${target} imports only system DLLs"
    VERBATIM)
endfunction()
