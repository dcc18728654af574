// The output stream of the page: what the writers write goes to the page in
// blocks, never collected whole in the program's memory.
#pragma once
#include <cstdio>

// A stream whose bytes go to page_output; null when it cannot be made. One
// is open at a time: they share one buffer.
std::FILE* OpenPageOutput();
