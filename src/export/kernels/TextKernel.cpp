// Which kernel cleans long texts: the fastest this processor has, chosen when text is first cleaned, or the
// one KV_TEXT_KERNEL names (for a user with a strange result, and for the tests).

#include "export/RowText.h"

#include "base/Assert.h"
#include "base/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kv {

namespace {

// The shuffle that gathers the bytes kept is an instruction of SSSE3, the compress of 64 bytes one of
// AVX-512 VBMI2, which not every x86-64 processor has (this one, say, has AVX-512 without it).
std::vector<TextKernel> processorKernels()
{
    std::vector<TextKernel> kernels { TextKernel::Scalar };
#if defined(__SSE2__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3") != 0)
        kernels.push_back(TextKernel::Ssse3);
    if (__builtin_cpu_supports("avx512bw") != 0 && __builtin_cpu_supports("avx512vbmi2") != 0
        && __builtin_cpu_supports("popcnt") != 0)
        kernels.push_back(TextKernel::Avx512);
#endif
    return kernels;
}

constexpr TextKernel kKernels[] = { TextKernel::Scalar, TextKernel::Ssse3, TextKernel::Avx512 };

} // namespace

namespace detail {
TextKernel g_textKernel = TextKernel::Scalar;
bool g_textKernelChosen = false;
} // namespace detail

std::string_view textKernelName(TextKernel kernel)
{
    switch (kernel) {
    case TextKernel::Scalar:
        return "scalar";
    case TextKernel::Ssse3:
        return "ssse3";
    case TextKernel::Avx512:
        return "avx512";
    }
    return "unknown";
}

std::vector<TextKernel> availableTextKernels()
{
    return processorKernels();
}

TextKernelChoice chooseTextKernel(const char* forced, const std::vector<TextKernel>& available)
{
    const TextKernel best = available.back();
    if (forced == nullptr || *forced == '\0')
        return { best, {} };
    const std::string_view name(forced);
    for (const TextKernel kernel : kKernels) {
        if (name != textKernelName(kernel))
            continue;
        if (std::find(available.begin(), available.end(), kernel) != available.end())
            return { kernel, {} };
        return { best,
            "KV_TEXT_KERNEL=" + std::string(name) + ": this processor has no " + std::string(name)
                + " kernel; text is cleaned by the " + std::string(textKernelName(best)) + " kernel" };
    }
    std::vector<std::string> names;
    for (const TextKernel kernel : kKernels)
        names.emplace_back(textKernelName(kernel));
    return { best,
        "KV_TEXT_KERNEL=" + std::string(name) + " is no kernel (" + listText(names) + "); text is cleaned by the "
            + std::string(textKernelName(best)) + " kernel" };
}

TextKernel detail::chooseTextKernelOnce()
{
    const TextKernelChoice choice = chooseTextKernel(std::getenv("KV_TEXT_KERNEL"), processorKernels());
    // The one thing the core writes to stderr itself: the variable is a developer's, read where no front end
    // sees it, and a kernel the user asked for and does not get must not pass in silence.
    if (!choice.notice.empty())
        std::fprintf(stderr, "%s\n", choice.notice.c_str());
    g_textKernel = choice.kernel;
    g_textKernelChosen = true;
    return g_textKernel;
}

void setTextKernel(TextKernel kernel)
{
    const std::vector<TextKernel> kernels = processorKernels();
    KV_ASSERT(std::find(kernels.begin(), kernels.end(), kernel) != kernels.end(),
        "this processor has no " + std::string(textKernelName(kernel)) + " kernel");
    detail::g_textKernel = kernel;
    detail::g_textKernelChosen = true;
}

} // namespace kv
