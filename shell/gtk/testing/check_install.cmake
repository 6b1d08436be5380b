# Installs the build into a fresh prefix and checks that a Linux desktop
# finds the program: the executable, its desktop entry naming it and the
# icon, and the icon itself; nothing else is installed.
# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -DENTRY=<desktop entry>
#       -DICON=<built icon> -P check_install.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

file(GLOB_RECURSE installed RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
set(expected
  bin/quillory-gui
  share/applications/com.tollerby.quillory.desktop
  share/icons/hicolor/256x256/apps/com.tollerby.quillory.png)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed: ${installed}\nexpected: ${expected}")
endif()

execute_process(COMMAND "${PREFIX}/bin/quillory-gui" --rescue-run RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "the installed program does not run: ${status}")
endif()
foreach(pair "share/applications/com.tollerby.quillory.desktop|${ENTRY}"
             "share/icons/hicolor/256x256/apps/com.tollerby.quillory.png|${ICON}")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 target)
  list(GET pair 1 source)
  file(SHA256 "${PREFIX}/${target}" got)
  file(SHA256 "${source}" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${target} differs from ${source}")
  endif()
endforeach()

file(STRINGS "${PREFIX}/share/applications/com.tollerby.quillory.desktop" lines)
foreach(line "Type=Application" "Name=Quillory" "Exec=quillory-gui" "Icon=com.tollerby.quillory"
             "Terminal=false")
  if(NOT line IN_LIST lines)
    message(FATAL_ERROR "the desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
