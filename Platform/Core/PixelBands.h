#pragma once
// Splits large pixel passes over both cores.
//
// Full-frame copies and blends are bound by memory bandwidth, and one core
// alone cannot saturate it: a second core nearly doubles the rate. Passes
// over small areas stay on the calling thread, where the hand-over would
// cost more than it saves.
#include <cstdint>
#include <functional>

namespace platform {

// Below this many pixels a pass runs on the calling thread alone.
inline constexpr std::int64_t ParallelPixelThreshold = 256 * 1024;

// Runs Body(Begin, End) over the rows [0, Rows). When Pixels (the amount of
// work) reaches ParallelPixelThreshold the rows are split into two bands, the
// lower one run by a helper thread; returns when both bands are done. Body
// must only touch its own rows. Exceptions from either band are rethrown.
void ForEachRowBand(std::int32_t Rows, std::int64_t Pixels,
                    const std::function<void(std::int32_t Begin, std::int32_t End)>& Body);

// Runs Body(Part) for every Part in [0, Parts). When Pixels reaches
// ParallelPixelThreshold the caller and the helper thread take the parts in
// turn from a shared counter, so the core that starts later or copies more
// slowly simply takes fewer of them: for passes whose cost per pixel varies
// over the image. Body must only touch its own part's pixels. A part that
// throws ends the pass (parts already running finish, no other starts) and
// its exception reaches the caller.
void ForEachPart(std::int32_t Parts, std::int64_t Pixels, const std::function<void(std::int32_t Part)>& Body);

// Announces a parallel pass (ForEachRowBand or ForEachPart over at least
// ParallelPixelThreshold pixels) that the caller will start shortly: the
// helper thread wakes now and waits awake for a while, so that its waking
// overlaps the caller's preparation instead of delaying the pass.
void WarmPixelHelper();

// Turns the band splitting off (false) or on again; for measurements.
void SetParallelPixelPasses(bool Enabled);

}  // namespace platform
