# Each plug-in loaded, used and unloaded many times in one process.
refimport_test(lifecycle_tests SOURCES lifecycle_test.cpp isi_options_test.cpp cas_dialogs_test.cpp LIBS hostcore)
add_dependencies(lifecycle_tests isifilter casfilter)

# refimport's dialogs in a real terminal (tmux).
refimport_test(terminal_tests SOURCES terminal_refimport_test.cpp LIBS refplatform)
add_dependencies(terminal_tests refimport isifilter casfilter)
