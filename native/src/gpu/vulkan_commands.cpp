// Command encoding, submission, read mapping and polling.
#include "gpu/vulkan_state.h"

#include <algorithm>
#include <utility>

namespace brakmor::compute {

namespace {

// WebGPU orders every command after the ones before it; one global barrier per command does that.
void full_barrier(VkCommandBuffer commands) {
    // Only shader and transfer writes need ordering as the source; any later read or write by a
    // shader or copy waits for them across all stages.
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_SHADER_READ_BIT | VK_ACCESS_SHADER_WRITE_BIT |
                            VK_ACCESS_TRANSFER_READ_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0,
                         1, &barrier, 0, nullptr, 0, nullptr);
}

// Makes the shader and transfer writes of the submission visible to host reads, so a readback
// buffer mapped after its fence holds the copied bytes. finish() records this barrier last.
void host_read_barrier(VkCommandBuffer commands) {
    VkMemoryBarrier barrier{};
    barrier.sType = VK_STRUCTURE_TYPE_MEMORY_BARRIER;
    barrier.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT | VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(commands, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1,
                         &barrier, 0, nullptr, 0, nullptr);
}

// ONE_TIME_SUBMIT fits because every command buffer here is submitted once and then freed.
void begin(VkCommandBuffer commands) {
    VkCommandBufferBeginInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO;
    info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vk_check(vkBeginCommandBuffer(commands, &info), "vkBeginCommandBuffer");
}

// Rejects a missing state and an encoder after finish(), so nothing is recorded into an ended
// command buffer.
EncoderState& open_encoder(const std::shared_ptr<EncoderState>& state) {
    if (!state || state->finished)
        throw ComputeError("codificador ya cerrado");
    return *state;
}

} // namespace

// The buffer comes from the device's pool. The caller must either free it or hand it to submit,
// which frees it on every path.
VkCommandBuffer DeviceState::allocate_command_buffer() {
    VkCommandBufferAllocateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO;
    info.commandPool = pool;
    info.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    info.commandBufferCount = 1;
    VkCommandBuffer commands = VK_NULL_HANDLE;
    vk_check(vkAllocateCommandBuffers(device, &info, &commands), "vkAllocateCommandBuffers");
    return commands;
}

// Holds the mutex for the whole call. On a lost device, a failed fence creation or a failed
// submit, the buffers are freed before throwing. On success they stay in in_flight with keep_alive
// until retire_front. The returned serial is finished once completed_serial reaches it.
uint64_t DeviceState::submit(std::vector<VkCommandBuffer> buffers,
                             std::vector<std::shared_ptr<const void>> keep_alive) {
    std::lock_guard lock(mutex);
    auto free_buffers = [&] {
        vkFreeCommandBuffers(device, pool, static_cast<uint32_t>(buffers.size()), buffers.data());
    };
    // After the device is lost, submissions fail at once and record nothing.
    if (lost) {
        free_buffers();
        throw ComputeError("vkQueueSubmit falló: VK_ERROR_DEVICE_LOST");
    }
    VkFenceCreateInfo fence_info{};
    fence_info.sType = VK_STRUCTURE_TYPE_FENCE_CREATE_INFO;
    VkFence fence = VK_NULL_HANDLE;
    const VkResult made = vkCreateFence(device, &fence_info, nullptr, &fence);
    // vk_check throws here, after the buffers are freed.
    if (made != VK_SUCCESS) {
        free_buffers();
        vk_check(made, "vkCreateFence");
    }
    VkSubmitInfo info{};
    info.sType = VK_STRUCTURE_TYPE_SUBMIT_INFO;
    info.commandBufferCount = static_cast<uint32_t>(buffers.size());
    info.pCommandBuffers = buffers.data();
    const VkResult submitted = vkQueueSubmit(queue, 1, &info, fence);
    if (submitted != VK_SUCCESS) {
        // A failed submission leaves nothing pending on the device.
        if (submitted == VK_ERROR_DEVICE_LOST)
            lost = true;
        vkDestroyFence(device, fence, nullptr);
        free_buffers();
        vk_check(submitted, "vkQueueSubmit");
    }
    // Serials rise by one per submission, and in_flight keeps them in order, which lets poll wait
    // on the front fence only.
    const uint64_t serial = next_serial++;
    in_flight.push_back(Submission{serial, fence, std::move(buffers), std::move(keep_alive)});
    return serial;
}

// Retires only the oldest submission: its fence, its command buffers and, when popped, its
// keep-alive references. completed_serial then releases map requests up to this serial.
void DeviceState::retire_front() {
    Submission& s = in_flight.front();
    vkDestroyFence(device, s.fence, nullptr);
    vkFreeCommandBuffers(device, pool, static_cast<uint32_t>(s.command_buffers.size()),
                         s.command_buffers.data());
    completed_serial = s.serial;
    in_flight.pop_front();
}

// Works in two phases. Under the lock it waits for in-flight fences oldest first until the
// deadline, then settles each map request whose serial has completed; when the device is lost,
// every request fails with Error. The callbacks run after the lock is released, so a callback may
// call back into the device without deadlocking.
void DeviceState::poll(std::chrono::nanoseconds max_wait) {
    struct Due {
        MapRequest request;
        MapStatus status;
        std::string failure;
    };
    std::vector<Due> due;
    {
        std::lock_guard lock(mutex);
        // One deadline covers all fences; with max_wait zero, vkWaitForFences gets timeout 0 and
        // only checks status without blocking.
        const auto deadline = std::chrono::steady_clock::now() + max_wait;
        while (!in_flight.empty() && !lost) {
            const auto left =
                std::max(deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
            const VkResult r = vkWaitForFences(device, 1, &in_flight.front().fence, VK_TRUE,
                                               static_cast<uint64_t>(left.count()));
            if (r == VK_SUCCESS) {
                retire_front();
                continue;
            }
            // Any result other than success or timeout marks the device lost: the loop stops and
            // every pending map fails.
            if (r != VK_TIMEOUT)
                lost = true; // the device lost, or a driver that no longer answers
            break;
        }
        for (auto it = maps.begin(); it != maps.end();) {
            // A request stays queued while the device works and its serial has not completed yet.
            if (!lost && it->after_serial > completed_serial) {
                ++it;
                continue;
            }
            MapStatus status = lost ? MapStatus::Error : MapStatus::Success;
            std::string failure = lost ? "dispositivo GPU perdido" : "";
            BufferState& b = *it->buffer;
            // The buffer's whole memory is mapped once; a buffer already mapped reuses that
            // pointer, and only the requested window is recorded.
            if (status == MapStatus::Success && b.mapped == nullptr) {
                void* ptr = nullptr;
                const VkResult r = vkMapMemory(device, b.memory, 0, VK_WHOLE_SIZE, 0, &ptr);
                if (r == VK_SUCCESS) {
                    b.mapped = static_cast<const uint8_t*>(ptr);
                } else {
                    status = MapStatus::Error;
                    failure = "vkMapMemory falló: " + vk_result_name(r);
                }
            }
            if (status == MapStatus::Success) {
                // mapped_offset and mapped_size bound what mapped_range will hand out.
                b.mapped_offset = it->offset;
                b.mapped_size = it->size;
            }
            due.push_back({std::move(*it), status, std::move(failure)});
            it = maps.erase(it);
        }
    }
    // The callbacks run outside the lock, in the order their requests were settled.
    for (Due& d : due)
        d.request.callback(d.status, d.failure);
}

// Returns true only if no submission is still in flight after one poll. A lost device with pending
// work returns false, because poll stops waiting once the device is lost.
bool DeviceState::drain(std::chrono::nanoseconds max_wait) {
    poll(max_wait);
    std::lock_guard lock(mutex);
    return in_flight.empty();
}

// Frees only a command buffer that was never submitted; after submission, DeviceState frees it.
EncoderState::~EncoderState() {
    if (commands != VK_NULL_HANDLE && !submitted)
        vkFreeCommandBuffers(device->device, device->pool, 1, &commands);
}

// The request is tied to next_serial - 1, the newest submission so far, so it resolves once
// everything submitted before this call has finished. For example, after serials 0 to 4 it waits
// for serial 4. The range check also rejects an offset + size that wraps.
void Buffer::map_async_read(uint64_t offset, uint64_t size, MapCallback callback) {
    if (!state->host_visible || offset + size > state->size || offset + size < offset)
        throw ComputeError("mapeo de lectura inválido");
    DeviceState& device = *state->device;
    std::lock_guard lock(device.mutex);
    device.maps.push_back(MapRequest{state, offset, size, device.next_serial - 1, std::move(callback)});
}

// mapped points at offset 0 of the buffer's memory, so offset is absolute in the buffer and must
// fall inside the window of the last successful map.
std::span<const uint8_t> Buffer::mapped_range(uint64_t offset, uint64_t size) const {
    if (state->mapped == nullptr || offset < state->mapped_offset ||
        offset + size > state->mapped_offset + state->mapped_size)
        throw ComputeError("rango no mapeado");
    return {state->mapped + offset, size};
}

// Does nothing if the buffer is not mapped; clearing mapped makes the next map request map the
// memory again.
void Buffer::unmap() {
    if (state->mapped == nullptr)
        return;
    vkUnmapMemory(state->device->device, state->memory);
    state->mapped = nullptr;
}

// Allocates a command buffer and begins recording at once; the label is ignored.
CommandEncoder Device::create_command_encoder(std::string_view) {
    auto encoder = std::make_shared<EncoderState>();
    encoder->device = state;
    encoder->commands = state->allocate_command_buffer();
    begin(encoder->commands);
    return CommandEncoder{std::move(encoder)};
}

// A pass is only a flag on the shared encoder state, so only one can be open at a time and copies
// are refused while it is.
ComputePass CommandEncoder::begin_compute_pass(std::string_view) {
    EncoderState& e = open_encoder(state);
    if (e.in_pass)
        throw ComputeError("pase de cómputo ya abierto");
    e.in_pass = true;
    return ComputePass{state};
}

// The pipeline state is kept alive until the submission retires; set_bind_group also takes its
// layout from here.
void ComputePass::set_pipeline(const ComputePipeline& pipeline) {
    EncoderState& e = open_encoder(state);
    vkCmdBindPipeline(e.commands, VK_PIPELINE_BIND_POINT_COMPUTE, pipeline.state->pipeline);
    e.pipeline = pipeline.state;
    e.keep_alive.push_back(pipeline.state);
}

// Must follow set_pipeline, because the descriptor set is bound with the bound pipeline's layout.
void ComputePass::set_bind_group(uint32_t index, const BindGroup& group) {
    EncoderState& e = open_encoder(state);
    if (!e.pipeline)
        throw ComputeError("bind group sin pipeline");
    vkCmdBindDescriptorSets(e.commands, VK_PIPELINE_BIND_POINT_COMPUTE, e.pipeline->layout->layout, index, 1,
                            &group.state->set, 0, nullptr);
    e.keep_alive.push_back(group.state);
}

// The barrier before each dispatch orders it after everything recorded earlier, copies included.
void ComputePass::dispatch_workgroups(uint32_t x, uint32_t y, uint32_t z) {
    EncoderState& e = open_encoder(state);
    full_barrier(e.commands);
    vkCmdDispatch(e.commands, x, y, z);
}

// Records no Vulkan command; it only clears the pass flag so copies and finish() are allowed
// again.
void ComputePass::end() {
    open_encoder(state).in_pass = false;
}

// Refused inside a pass or past either buffer's size; both buffers are kept alive until the
// submission retires.
void CommandEncoder::copy_buffer_to_buffer(const Buffer& source, uint64_t source_offset,
                                           const Buffer& destination, uint64_t destination_offset,
                                           uint64_t size) {
    EncoderState& e = open_encoder(state);
    if (e.in_pass)
        throw ComputeError("copia dentro de un pase de cómputo");
    if (source_offset + size > source.size() || destination_offset + size > destination.size())
        throw ComputeError("copia fuera de los buffers");
    full_barrier(e.commands);
    const VkBufferCopy region{source_offset, destination_offset, size};
    vkCmdCopyBuffer(e.commands, source.state->buffer, destination.state->buffer, 1, &region);
    e.keep_alive.push_back(source.state);
    e.keep_alive.push_back(destination.state);
}

// Appends the host-read barrier and ends recording; finished then blocks further recording and
// allows Queue::submit.
CommandBuffer CommandEncoder::finish() {
    EncoderState& e = open_encoder(state);
    if (e.in_pass)
        throw ComputeError("pase de cómputo sin cerrar");
    host_read_barrier(e.commands);
    vk_check(vkEndCommandBuffer(e.commands), "vkEndCommandBuffer");
    e.finished = true;
    return CommandBuffer{state};
}

// vkCmdUpdateBuffer requires a 4-byte-aligned offset and size and at most 65536 bytes, hence the
// checks. The bytes are copied, so the caller's span need not outlive the call. The writes queue
// on the device and all go into the next Queue::submit, whichever encoder it carries.
void Queue::write_buffer(const Buffer& buffer, uint64_t offset, std::span<const uint8_t> bytes) {
    // Recorded as a buffer update at the head of the next submission.
    if (bytes.size() % 4 != 0 || offset % 4 != 0 || bytes.size() > 65536 ||
        offset + bytes.size() > buffer.size())
        throw ComputeError("escritura de cola inválida");
    std::lock_guard lock(state->mutex);
    state->writes.push_back(
        PendingWrite{buffer.state, offset, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

// Takes every queued write under the lock and records them into a head command buffer placed
// before the encoder's commands, so each update lands before this submission's dispatches and
// copies.
void Queue::submit(CommandBuffer commands) {
    EncoderState& e = *commands.state;
    if (!e.finished || e.submitted)
        throw ComputeError("command buffer no enviable");
    std::vector<PendingWrite> writes;
    {
        std::lock_guard lock(state->mutex);
        writes.swap(state->writes);
    }
    std::vector<VkCommandBuffer> buffers;
    std::vector<std::shared_ptr<const void>> keep = std::move(e.keep_alive);
    if (!writes.empty()) {
        VkCommandBuffer head = state->allocate_command_buffer();
        try {
            begin(head);
            // The barrier also orders these updates after commands from earlier submissions, such
            // as a previous chunk's dispatch still reading the params buffer.
            full_barrier(head);
            for (const PendingWrite& w : writes) {
                vkCmdUpdateBuffer(head, w.buffer->buffer, w.offset, w.bytes.size(), w.bytes.data());
                keep.push_back(w.buffer);
            }
            vk_check(vkEndCommandBuffer(head), "vkEndCommandBuffer");
        } catch (...) {
            vkFreeCommandBuffers(state->device, state->pool, 1, &head);
            throw;
        }
        buffers.push_back(head);
    }
    buffers.push_back(e.commands);
    e.submitted = true; // the submission frees it from now on, also when submitting fails
    state->submit(std::move(buffers), std::move(keep));
}

// Forwards to DeviceState::poll, which also runs the map callbacks that are due.
void Device::poll(std::chrono::nanoseconds max_wait) {
    state->poll(max_wait);
}

} // namespace brakmor::compute
