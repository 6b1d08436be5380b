# Output speed and memory of the export writers over a large generated table.
add_executable(exports_bench ${CMAKE_CURRENT_LIST_DIR}/exports_bench.cpp)
target_link_libraries(exports_bench PRIVATE quillory_exports benchmark::benchmark quillory_huge_pages)
