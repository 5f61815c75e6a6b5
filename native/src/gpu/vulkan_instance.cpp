// Instance, adapter choice and device creation.
#include "gpu/vulkan_state.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace brakmor::compute {

namespace {

// Lower is preferred.
int type_rank(VkPhysicalDeviceType type, PowerPreference preference) {
    // Ranks come from the device type alone, so two devices of the same type tie; for example,
    // with HighPerformance a discrete GPU gets 0 and an integrated one 1, and any other preference
    // swaps those two, while virtual (2), CPU (3) and other types (4) rank the same either way.
    const bool fast = preference == PowerPreference::HighPerformance;
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return fast ? 0 : 1;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return fast ? 1 : 0;
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return 2;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 3;
    default:
        return 4;
    }
}

// Uses the usual two-call query, first for the count and then for the array, and returns the
// lowest-index family that has the compute bit and at least one queue, or nullopt so that
// request_adapter skips the device.
std::optional<uint32_t> compute_queue_family(VkPhysicalDevice device) {
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(device, &count, families.data());
    for (uint32_t i = 0; i < count; ++i)
        if ((families[i].queueFlags & VK_QUEUE_COMPUTE_BIT) != 0 && families[i].queueCount > 0)
            return i;
    return std::nullopt;
}

// What the device itself allows, in the layer's terms.
Limits device_limits(VkPhysicalDevice physical) {
    VkPhysicalDeviceProperties base{};
    vkGetPhysicalDeviceProperties(physical, &base);
    // Maintenance4 properties are chained in only when the device reports API 1.3 or later;
    // otherwise the chain stops at Maintenance3, and m4 keeps its zero value and is never read.
    VkPhysicalDeviceMaintenance4Properties m4{};
    m4.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_4_PROPERTIES;
    VkPhysicalDeviceMaintenance3Properties m3{};
    m3.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MAINTENANCE_3_PROPERTIES;
    const bool has_m4 = base.apiVersion >= VK_API_VERSION_1_3;
    m3.pNext = has_m4 ? &m4 : nullptr;
    VkPhysicalDeviceProperties2 props{};
    props.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
    props.pNext = &m3;
    vkGetPhysicalDeviceProperties2(physical, &props);

    Limits l;
    l.max_buffer_size = m3.maxMemoryAllocationSize;
    // The buffer limit is the smaller of the largest single allocation and, when known, the
    // largest buffer; for example, 4 GiB allocation and 2 GiB buffer give 2 GiB.
    if (has_m4)
        l.max_buffer_size = std::min<uint64_t>(l.max_buffer_size, m4.maxBufferSize);
    l.max_storage_buffer_binding_size = base.limits.maxStorageBufferRange;
    const uint32_t* counts = base.limits.maxComputeWorkGroupCount;
    // A single per-dimension limit is kept, so the smallest of X, Y and Z applies to all three;
    // for example, counts of 65535, 65535 and 1024 give 1024.
    l.max_compute_workgroups_per_dimension = std::min({counts[0], counts[1], counts[2]});
    return l;
}

} // namespace

// Names only the listed codes; any other value is shown as its integer, for example
// VK_ERROR_FRAGMENTED_POOL (-12) becomes "VkResult -12".
std::string vk_result_name(VkResult result) {
    switch (result) {
    case VK_NOT_READY:
        return "VK_NOT_READY";
    case VK_TIMEOUT:
        return "VK_TIMEOUT";
    case VK_INCOMPLETE:
        return "VK_INCOMPLETE";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
        return "VK_ERROR_OUT_OF_HOST_MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return "VK_ERROR_OUT_OF_DEVICE_MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
        return "VK_ERROR_INITIALIZATION_FAILED";
    case VK_ERROR_DEVICE_LOST:
        return "VK_ERROR_DEVICE_LOST";
    case VK_ERROR_MEMORY_MAP_FAILED:
        return "VK_ERROR_MEMORY_MAP_FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT:
        return "VK_ERROR_LAYER_NOT_PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
        return "VK_ERROR_EXTENSION_NOT_PRESENT";
    case VK_ERROR_FEATURE_NOT_PRESENT:
        return "VK_ERROR_FEATURE_NOT_PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
        return "VK_ERROR_INCOMPATIBLE_DRIVER";
    case VK_ERROR_TOO_MANY_OBJECTS:
        return "VK_ERROR_TOO_MANY_OBJECTS";
    case VK_ERROR_OUT_OF_POOL_MEMORY:
        return "VK_ERROR_OUT_OF_POOL_MEMORY";
    default:
        return "VkResult " + std::to_string(static_cast<int>(result));
    }
}

InstanceState::~InstanceState() {
    if (instance != VK_NULL_HANDLE)
        vkDestroyInstance(instance, nullptr);
}

// Requests API 1.1 with no layers or extensions; the handle lives in a shared state that adapters
// and devices copy, so the instance outlives everything created from it.
Instance Instance::create() {
    VkApplicationInfo app{};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.pApplicationName = "brakmor";
    app.pEngineName = "brakmor-compute";
    app.apiVersion = VK_API_VERSION_1_1;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &app;
    auto state = std::make_shared<InstanceState>();
    vk_check(vkCreateInstance(&info, nullptr, &state->instance), "vkCreateInstance");
    return Instance{std::move(state)};
}

std::optional<Adapter> Instance::request_adapter(PowerPreference preference,
                                                 SoftwareAdapters software) const {
    uint32_t count = 0;
    vk_check(vkEnumeratePhysicalDevices(state->instance, &count, nullptr), "vkEnumeratePhysicalDevices");
    std::vector<VkPhysicalDevice> devices(count);
    // The array may change between the two calls, so VK_INCOMPLETE is accepted and the vector is
    // trimmed to the count actually written.
    const VkResult listed = vkEnumeratePhysicalDevices(state->instance, &count, devices.data());
    if (listed != VK_SUCCESS && listed != VK_INCOMPLETE)
        vk_check(listed, "vkEnumeratePhysicalDevices");
    devices.resize(count);

    std::optional<Adapter> best;
    // Starts above every rank type_rank can return, so the first usable device always becomes the
    // best.
    int best_rank = 1 << 30;
    for (VkPhysicalDevice device : devices) {
        VkPhysicalDeviceProperties props{};
        vkGetPhysicalDeviceProperties(device, &props);
        const std::optional<uint32_t> family = compute_queue_family(device);
        // Devices below API 1.1 or without a compute queue family cannot run the compute path and
        // are never candidates.
        if (props.apiVersion < VK_API_VERSION_1_1 || !family)
            continue;
        if (props.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && software == SoftwareAdapters::Refused)
            continue;
        const int rank = type_rank(props.deviceType, preference);
        // The strict comparison keeps the earlier enumerated device when ranks tie.
        if (rank < best_rank) {
            best_rank = rank;
            // The physical handle is stored as an integer, and the shared instance state is copied
            // in so that it stays alive while the adapter exists.
            best = Adapter{state, reinterpret_cast<uint64_t>(device), *family};
        }
    }
    return best;
}

AdapterInfo Adapter::info() const {
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(reinterpret_cast<VkPhysicalDevice>(physical_device), &props);
    // strnlen bounds the name to the fixed array, so a name that fills the whole array without a
    // terminator is still read safely.
    return {std::string(props.deviceName, strnlen(props.deviceName, sizeof(props.deviceName))),
            BackendKind::Vulkan};
}

Device Adapter::request_device(std::string_view, const Limits& required) {
    const auto physical = reinterpret_cast<VkPhysicalDevice>(physical_device);
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(physical, &props);
    // The kernels run 256 invocations along X per workgroup.
    if (props.limits.maxComputeWorkGroupInvocations < 256 || props.limits.maxComputeWorkGroupSize[0] < 256)
        throw ComputeError("dispositivo sin grupos de 256 invocaciones");

    auto state = std::make_shared<DeviceState>();
    state->instance = instance;
    state->physical = physical;
    state->queue_family = queue_family;
    vkGetPhysicalDeviceMemoryProperties(physical, &state->memory);

    const Limits own = device_limits(physical);
    // Each limit is the smaller of the request and the device's own value, so the reported limits
    // never exceed either; buffer creation and binding check against these.
    state->limits.max_buffer_size = std::min(required.max_buffer_size, own.max_buffer_size);
    state->limits.max_storage_buffer_binding_size =
        std::min(required.max_storage_buffer_binding_size, own.max_storage_buffer_binding_size);
    state->limits.max_compute_workgroups_per_dimension =
        std::min(required.max_compute_workgroups_per_dimension, own.max_compute_workgroups_per_dimension);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{};
    queue_info.sType = VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO;
    queue_info.queueFamilyIndex = queue_family;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
    info.queueCreateInfoCount = 1;
    info.pQueueCreateInfos = &queue_info;
    // No features or extensions are enabled; a single queue from the adapter's compute family is
    // created, and queue index 0 is retrieved from it.
    vk_check(vkCreateDevice(physical, &info, nullptr, &state->device), "vkCreateDevice");
    vkGetDeviceQueue(state->device, queue_family, 0, &state->queue);

    VkCommandPoolCreateInfo pool_info{};

    pool_info.sType = VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO;
    // The reset flag lets command buffers from this pool be reset and recorded again one at a
    // time.
    pool_info.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    pool_info.queueFamilyIndex = queue_family;
    vk_check(vkCreateCommandPool(state->device, &pool_info, nullptr, &state->pool), "vkCreateCommandPool");
    Device device;
    device.state = std::move(state);
    return device;
}

// A null device means creation never got that far, so nothing is destroyed; the pool belongs to
// the device and is destroyed first.
DeviceState::~DeviceState() {
    if (device == VK_NULL_HANDLE)
        return;
    if (pool != VK_NULL_HANDLE)
        vkDestroyCommandPool(device, pool, nullptr);
    vkDestroyDevice(device, nullptr);
}

Device::~Device() {
    if (!state)
        return;
    // Work that never finishes keeps the device state (and what it holds) alive through the
    // submissions' references: leaking it is safer than freeing memory the GPU may still write.
    if (!state->drain(std::chrono::seconds(30)))
        return;
    // The maps and writes are cleared only after a successful drain and under the state mutex, so
    // that any other holder of the state sees a consistent change.
    std::lock_guard lock(state->mutex);
    state->maps.clear();
    state->writes.clear();
}

const Limits& Device::limits() const {
    return state->limits;
}

Queue Device::queue() const {
    return Queue{state};
}

} // namespace brakmor::compute
