#pragma once

// Processor features that select faster code paths at run time. Asked once;
// the answer does not change while the process runs.
namespace cpufeatures
{
// True when the processor and the operating system support 256-bit AVX2 code.
bool hasAvx2() noexcept;
} // namespace cpufeatures
