// Dispatch geometry and the run of one chunk: parameters, dispatch, copy, mapped readback.
#include "gpu/gpu_context.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace brakmor::gpu {

namespace {

// Used twice per chunk, once for poll and once for the channel wait, so one readback can wait
// about 60 seconds before it fails.
constexpr auto readback_wait = std::chrono::seconds(30);

// One message from the mapping callback to the waiting call. The callback may come after the call
// has given up; it then finds nobody listening and its message is dropped with the channel.
struct ReadbackChannel {
    std::mutex mutex;
    std::condition_variable ready;
    std::optional<std::pair<compute::MapStatus, std::string>> message;
};

// The lambda owns a reference to the channel, so the channel stays alive if the callback runs
// after run_chunk has thrown on a timeout.
compute::MapCallback readback_map_callback(std::shared_ptr<ReadbackChannel> channel) {
    return [channel = std::move(channel)](compute::MapStatus status, std::string_view text) {
        {
            std::lock_guard lock(channel->mutex);
            // Only the first message is kept; a second callback cannot overwrite a status the
            // waiter may already be reading.
            if (!channel->message)
                channel->message.emplace(status, std::string(text));
        }
        channel->ready.notify_one();
    };
}

} // namespace

Dispatch plan_dispatch(uint32_t count, uint32_t max_dispatch) {
    // count is divided by 4 and then by 256, each rounded up in 64 bits so that count near
    // UINT32_MAX cannot overflow; for example, 10,000,000 gives 2,500,000 and then 9766 groups,
    // laid out as gx=9766, gy=1 when max_dispatch is 65535.
    const uint32_t groups = static_cast<uint32_t>(((uint64_t{count} + 3) / 4 + 255) / 256);
    // A count of 0 gives 0 groups, but gx is still at least 1, so the division on the next line
    // cannot divide by zero.
    const uint32_t gx = std::max(std::min(groups, max_dispatch), 1u);
    const uint32_t gy = static_cast<uint32_t>((uint64_t{groups} + gx - 1) / gx);
    if (gy > max_dispatch)
        throw GpuFailure("dispatch inválido: total_groups=" + std::to_string(groups) +
                         " gx=" + std::to_string(gx) + " gy=" + std::to_string(gy) +
                         " max_dispatch_x=" + std::to_string(max_dispatch));
    // The fourth field, gx * 256, is the width of one row of the grid, using the same 256 per
    // group as above.
    return Dispatch{groups, gx, std::max(gy, 1u), gx * 256};
}

void run_chunk(GpuContext& context, const ChunkBuffers& b, std::span<const uint8_t> params,
               const Dispatch& dispatch, uint32_t count, uint8_t* out, bool op_kernel) {
    context.queue.write_buffer(*b.params, 0, params);
    compute::CommandEncoder encoder = context.device.create_command_encoder(
        op_kernel ? "brakmor-gpu-op-encoder" : "brakmor-gpu-resample-encoder");
    compute::ComputePass pass =
        encoder.begin_compute_pass(op_kernel ? "brakmor-gpu-op-pass" : "brakmor-gpu-resample-pass");
    pass.set_pipeline(b.pipeline->pipeline);
    pass.set_bind_group(0, *b.bind_group);
    pass.dispatch_workgroups(dispatch.gx, dispatch.gy, 1);
    pass.end();
    // At least 4 bytes, so the copy and the mapping are never empty, even for a tiny count.
    const uint64_t bytes = std::max<uint64_t>(packed_size(count), 4);
    encoder.copy_buffer_to_buffer(*b.output, 0, *b.readback, 0, bytes);
    context.queue.submit(encoder.finish());

    auto channel = std::make_shared<ReadbackChannel>();
    compute::Buffer readback = *b.readback;
    readback.map_async_read(0, bytes, readback_map_callback(channel));
    // The mapping callback may run inside this poll, before the wait below starts.
    context.device.poll(readback_wait);

    std::unique_lock lock(channel->mutex);
    // The predicate covers a message that arrived during poll, so a notify that fired before the
    // wait is not missed.
    if (!channel->ready.wait_for(lock, readback_wait, [&] { return channel->message.has_value(); }))
        throw GpuFailure(op_kernel ? "timeout esperando readback op GPU" : "timeout esperando readback GPU");
    if (channel->message->first != compute::MapStatus::Success)
        throw GpuFailure((op_kernel ? "map_async readback op falló: " : "map_async readback falló: ") +
                         channel->message->second);
    lock.unlock();
    const std::span<const uint8_t> mapped = readback.mapped_range(0, bytes);
    // Only count bytes go to out, although the mapped range may be longer.
    std::memcpy(out, mapped.data(), count);
    readback.unmap();
}

} // namespace brakmor::gpu
