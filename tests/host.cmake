# refimport as a user runs it: golden pairs of inputs and raw dumps.
refimport_test(host_tests SOURCES host_golden_test.cpp host_cli_test.cpp LIBS refplatform)
add_dependencies(host_tests refimport)
