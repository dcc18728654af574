# The guard of the plug-ins' entry points, in a program with an operator new
# that fails on request.
refimport_test(entry_guard_tests SOURCES entry_guard_test.cpp LIBS refplatform)
target_include_directories(entry_guard_tests PRIVATE ${CMAKE_SOURCE_DIR}/contract)
add_dependencies(entry_guard_tests isifilter casfilter)
