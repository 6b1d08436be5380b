# The whole export of a ~200 MB file by quillory-gui, as a process, beside
# reading the input and writing the same number of output bytes.
add_executable(rescue_run_bench ${CMAKE_CURRENT_LIST_DIR}/rescue_run_bench.cpp)
target_link_libraries(rescue_run_bench PRIVATE quillory_fixture quillory_run)
target_compile_definitions(rescue_run_bench PRIVATE
  QUILLORY_GUI_PATH="$<TARGET_FILE:quillory-gui>")
add_dependencies(rescue_run_bench quillory-gui)
