# Peak memory of the window's commands that read files whole: the text
# snippet and the thumbnails, one case per process.
find_package(ZLIB REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
add_executable(shell_memory_bench ${CMAKE_CURRENT_LIST_DIR}/shell_memory_bench.cpp)
target_link_libraries(shell_memory_bench PRIVATE quillory_shell ZLIB::ZLIB PkgConfig::BENCH_TURBOJPEG)
