#pragma once
// Shows the busy cursor while a long load or save runs; small files never flicker it.
#include <cstddef>

namespace tessarin {

class TBusyCursor {
public:
    explicit TBusyCursor(size_t bytes);
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;

    // Files from this size on take long enough to notice.
    static constexpr size_t kThreshold = size_t(8) << 20;

private:
    bool shown_ = false;
};

}  // namespace tessarin
