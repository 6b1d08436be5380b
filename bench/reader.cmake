add_executable(reader_bench ${CMAKE_CURRENT_LIST_DIR}/reader_bench.cpp ${CMAKE_CURRENT_LIST_DIR}/bench_files.cpp)
target_link_libraries(reader_bench PRIVATE quillory_reader quillory_fixture benchmark::benchmark quillory_huge_pages)
