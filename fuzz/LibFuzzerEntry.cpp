// The libFuzzer entry of one target; ORVEL_FUZZ_TARGET names its harness.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return ORVEL_FUZZ_TARGET(data, size);
}
