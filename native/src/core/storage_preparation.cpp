#include "core/storage_preparation.h"

#include <algorithm>
#include <new>
#include <utility>

namespace brakmor {

namespace {

constexpr size_t page_bytes = 4096;
// Pages written between two looks at the stop request.
constexpr size_t chunk_bytes = size_t{2} << 20;

// Writes a zero into every page: fresh pages read as zero, so the bytes do not change.
void touch_pages(uint8_t* data, size_t bytes, const std::stop_token& stop) {
    for (size_t at = 0; at < bytes && !stop.stop_requested(); at += chunk_bytes) {
        const size_t end = std::min(bytes, at + chunk_bytes);
        for (size_t page = at; page < end; page += page_bytes)
            reinterpret_cast<volatile uint8_t*>(data)[page] = 0;
    }
}

} // namespace

bool StoragePreparation::needed(size_t bytes) const {
    const size_t length = GridStorage::mapped_length(bytes);
    return length != 0 && !pool_->keeps(length);
}

void StoragePreparation::start(size_t bytes) {
    finish();
    if (!needed(bytes))
        return;
    worker_ = std::jthread([pool = pool_, bytes](std::stop_token stop) {
        try {
            GridStorage storage = pool->take(bytes);
            touch_pages(storage.data(), storage.mapped_bytes(), stop);
            pool->give_back(std::move(storage));
        } catch (const std::bad_alloc&) {
            // Nothing prepared: the next grid maps its own storage and reports a failure itself.
        }
    });
}

void StoragePreparation::finish() noexcept {
    if (!worker_.joinable())
        return;
    worker_.request_stop();
    worker_.join();
}

} // namespace brakmor
