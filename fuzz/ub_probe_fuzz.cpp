// Not a parser: a target that meets undefined behaviour (a signed overflow)
// on every input that starts with "UB" and a byte above 0. The fuzz tests
// run it to show that such a finding ends the run as a crash does and keeps
// its input.
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3 || data[0] != 'U' || data[1] != 'B') return 0;
  volatile int32_t largest = INT32_MAX;
  volatile int32_t sum = largest + static_cast<int32_t>(data[2]);
  (void)sum;
  return 0;
}
