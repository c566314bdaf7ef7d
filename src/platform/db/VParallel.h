#pragma once
// Work on many items shared out over a few threads: work(0) ... work(parts - 1) run side by side,
// the first on the calling thread, which returns when all are done.

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

namespace VParallel {

// How many parts for n items of at least `perPart` each: 1 to 8, by the processor's cores.
inline size_t parts(size_t n, size_t perPart)
{
    const size_t cores = std::max<size_t>(1, std::min<size_t>(8, std::thread::hardware_concurrency()));
    return std::clamp<size_t>(n / std::max<size_t>(perPart, 1), 1, cores);
}

template <class Work>
void run(size_t parts, const Work& work)
{
    std::vector<std::thread> others;
    for (size_t k = 1; k < parts; ++k)
        others.emplace_back([&work, k] { work(k); });
    if (parts > 0)
        work(0);
    for (std::thread& t : others)
        t.join();
}

} // namespace VParallel
