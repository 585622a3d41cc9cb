// The simulator's sources are an executable of their own, not a library, so
// this test program compiles the parts it tests here (the file name follows
// the pattern the test build collects). The pseudo-terminal and main are
// tested through the built program in devsim_process_test.cpp.
#include "../../tools/devsim/device_memory.cpp"
#include "../../tools/devsim/device_simulator.cpp"
#include "../../tools/devsim/devsim_options.cpp"
#include "../../tools/devsim/track_generator.cpp"
