# Failures and hostile inputs: allocations, refills and file operations failing
# in turn, a process killed in the middle of a rewrite, inputs nobody checked.
refimport_test(reliability_cas_tests SOURCES reliability_cas_test.cpp LIBS cascore contract)
refimport_test(reliability_platform_tests SOURCES reliability_profile_test.cpp LIBS refplatform)
refimport_test(reliability_isi_tests SOURCES reliability_isi_test.cpp LIBS isicore contract)
refimport_test(reliability_host_tests SOURCES reliability_host_test.cpp LIBS hostcore)
target_compile_definitions(reliability_host_tests PRIVATE EXAMPLES_DIR="${PROJECT_SOURCE_DIR}/examples")
add_dependencies(reliability_host_tests refimport isifilter casfilter)

# refimport itself with an output fault plan taken from the environment, for
# failing or killing the run at each of its output operations in turn.
find_package(CLI11 REQUIRED)
add_executable(refimport_faults ${PROJECT_SOURCE_DIR}/host/main.cpp support/output_fault_plan.cpp)
target_link_libraries(refimport_faults PRIVATE hostcore CLI11::CLI11)
target_compile_definitions(refimport_faults PRIVATE REFIMPORT_VERSION="${PROJECT_VERSION}")
add_dependencies(reliability_host_tests refimport_faults)
