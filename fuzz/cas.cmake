# The Chemical Abstracts filter's targets: LOADREF over whole inputs, and the
# options word's reading and rewriting of a settings file.
refimport_fuzzer(fuzz_cas_loadref SOURCES fuzz_cas_loadref.cpp LIBS cascore contract)
refimport_fuzzer(fuzz_casoptions SOURCES fuzz_casoptions.cpp LIBS cascore contract)
