/*
 * Builds the macOS wording for the Performance mode once and serves it as a single constant
 * object. makeTexts fills a PerformanceTexts value with several groups of text. These are the
 * per-kind description texts, a title, detail and chat prompt for each finding, and the labels,
 * key names and fallback values used in reading details. It also holds the rating choices and the
 * opening and closing of the chat's system prompt. darwinPerformanceTexts keeps the result in a
 * function-local static, so makeTexts runs only on first use and every caller shares the same
 * object. Placeholders named in braces, such as {load} or {count}, stay in the strings as written.
 */
#include "performance/darwin/DarwinPerformanceTexts.h"

namespace velmora {

namespace {

// Runs only once, from the static initialiser in darwinPerformanceTexts, so any cost of building
// the strings is paid on first use.
PerformanceTexts makeTexts()
{
    // t starts default-constructed, so any field not assigned below keeps its default value.
    PerformanceTexts t;
    // The groups are positional: the n-th group belongs to the n-th kind. Inserting, dropping or
    // reordering a group shifts the texts of every later kind. There are fourteen groups of six
    // strings each. By content, each group gives a short subtitle, how the value is read, why it
    // matters, a severity line, common causes and a suggested remedy. The severity lines begin
    // with a level word such as Critical, High, Medium or Informational.
    t.kinds = {{
        {QStringLiteral("Real-time CPU load across cores"),
         QStringLiteral("We read the 1-minute load average via getloadavg() and divide by active processor count to calculate real-time CPU utilisation. We also enumerate all running processes with 'ps -A'."),
         QStringLiteral("High CPU load delays every task on the system — UI animations stutter, app launches slow, and background tasks compete for time slices. Above 85%, the system scheduler starts dropping work entirely."),
         QStringLiteral("Critical - high CPU usage slows down system"),
         QStringLiteral("Background apps, runaway processes, malware"),
         QStringLiteral("Use our Process Manager to identify and terminate high-CPU processes")},
        {QStringLiteral("RAM usage and memory pressure"),
         QStringLiteral("We query the Mach VM subsystem (host_statistics64) for wired, active, inactive, and free page counts. Memory pressure is derived from the wired-page ratio against total physical RAM."),
         QStringLiteral("When physical RAM is exhausted, macOS compresses memory (swap). Compressed memory reads/writes are ~10× slower than DRAM. Critical pressure means even moving the mouse may lag."),
         QStringLiteral("Critical - low memory causes slowdowns and crashes"),
         QStringLiteral("Memory leaks, too many apps, browser tabs"),
         QStringLiteral("Our Memory Optimizer can free up RAM and identify memory-hungry apps")},
        {QStringLiteral("Boot time and login items"),
         QStringLiteral("We count .plist files in ~/Library/LaunchAgents — each represents a background agent that auto-starts at login and runs continuously, consuming CPU and RAM."),
         QStringLiteral("Each launch agent runs a background process from the moment you log in. 15+ agents can add 10–30 seconds to boot time and keep consuming CPU and RAM even when you're not using the associated app."),
         QStringLiteral("Medium - affects boot time and system responsiveness"),
         QStringLiteral("Too many launch agents, heavy startup apps"),
         QStringLiteral("Use our Startup Optimizer to manage launch agents efficiently")},
        {QStringLiteral("Battery capacity and cycle count"),
         QStringLiteral("We read current and maximum capacity from IOPSCopyPowerSourcesInfo and poll the AppleSmartBattery IORegistry entry for CycleCount. Health is calculated as current ÷ maximum capacity."),
         QStringLiteral("A battery below 80% capacity delivers fewer hours per charge. Below 50%, sudden shutdowns can occur under load. Swollen batteries can physically damage the trackpad, keyboard, and logic board."),
         QStringLiteral("High - affects portability and device longevity"),
         QStringLiteral("High cycle count, degraded capacity, background drain"),
         QStringLiteral("Our Battery Monitor tracks health and suggests power optimizations")},
        {QStringLiteral("Active network interfaces"),
         QStringLiteral("We enumerate all active network interfaces via getifaddrs(), filtering for IPv4 addresses excluding loopback. VPN (utun) interfaces are detected and flagged separately."),
         QStringLiteral("No active interfaces means no internet. VPN interfaces add encryption overhead — typically 5–20% throughput reduction. Misconfigured DNS or duplicate gateways can cause intermittent dropouts."),
         QStringLiteral("High - affects connectivity and download speeds"),
         QStringLiteral("Slow WiFi, VPN issues, bandwidth congestion"),
         QStringLiteral("Our Network Analyzer identifies connection issues")},
        {QStringLiteral("Disk read/write statistics"),
         QStringLiteral("We read volumeTotalCapacity and volumeAvailableCapacity via NSURL resource values for the home volume. Free space below 15% triggers warnings as macOS requires headroom for virtual memory."),
         QStringLiteral("macOS uses free disk space as swap (virtual memory). Below 10 GB free, VM paging degrades severely. Below 5 GB, the system may refuse to open apps or save files entirely."),
         QStringLiteral("Critical - affects overall system speed"),
         QStringLiteral("Full disk, fragmentation, slow SSD/HDD"),
         QStringLiteral("Use our Disk Optimizer and Smart Cleaner to free space")},
        {QStringLiteral("System thermal state"),
         QStringLiteral("We read ProcessInfo.thermalState — the kernel's own thermal assessment. States range from Nominal (cool) through Fair, Serious, and Critical, at which point CPU throttling activates automatically."),
         QStringLiteral("In Critical thermal state, the CPU clock is forcibly reduced by 30–70% to prevent hardware damage. Sustained high temperatures accelerate solder fatigue and reduce long-term CPU/GPU lifespan."),
         QStringLiteral("High - overheating causes throttling and damage"),
         QStringLiteral("Blocked vents, high CPU load, thermal paste degradation"),
         QStringLiteral("Our Thermal Monitor alerts when temperatures are too high")},
        {QStringLiteral("GPU model, VRAM and Metal support"),
         QStringLiteral("We parse 'system_profiler SPDisplaysDataType -json' to extract GPU model, VRAM, and Metal API support status. Metal is required by all modern macOS graphics APIs."),
         QStringLiteral("Without Metal support, macOS falls back to software rendering for UI composition, video playback, and GPU compute — typically 5–20× slower. All macOS 12+ features require Metal."),
         QStringLiteral("High - GPU drives graphics, video, and compute workloads"),
         QStringLiteral("Driver issues, high VRAM usage, thermal throttling"),
         QStringLiteral("Our GPU Monitor tracks utilization and VRAM pressure in real time")},
        {QStringLiteral("Processor model, cores and speed"),
         QStringLiteral("We read the machdep.cpu.brand_string sysctl for the full CPU model string, hw.physicalcpu for core count, and hw.cpufrequency for base clock speed (Intel; Apple Silicon omits frequency)."),
         QStringLiteral("Fewer physical cores means less parallelism for compilation, video export, and multi-app use. Intel Macs also run Rosetta 2 for Apple Silicon apps, adding a small translation overhead."),
         QStringLiteral("Informational - identifies the processor powering your Mac"),
         QStringLiteral("Older CPUs may bottleneck modern workloads"),
         QStringLiteral("Use our Performance Advisor to see if an upgrade is recommended")},
        {QStringLiteral("Connected displays and resolution"),
         QStringLiteral("We parse 'system_profiler SPDisplaysDataType -json', extracting display name, resolution, Retina status, and refresh rate from the spdisplays_ndrvs array for each connected GPU."),
         QStringLiteral("Each additional display requires the GPU to composite and push an extra framebuffer. At 4K@60Hz, each display adds ~1 GB/s of GPU memory bandwidth demand. Non-Retina displays render at 1:1 pixel mapping, disabling subpixel smoothing."),
         QStringLiteral("Medium - display health affects productivity and eye strain"),
         QStringLiteral("Incorrect resolution, high refresh drain, colour profile issues"),
         QStringLiteral("Our Display Optimizer recommends ideal settings for your screen")},
        {QStringLiteral("Storage technology and health"),
         QStringLiteral("We parse 'system_profiler SPStorageDataType -json' for the primary volume's medium type (SSD/HDD/Flash/NVMe), drive model, and SMART health status reported by the drive firmware."),
         QStringLiteral("SMART failures precede physical drive failure. A rotational HDD has ~100–200 MB/s peak throughput vs 3–7 GB/s for NVMe — the difference is felt on every app launch, file open, and system boot."),
         QStringLiteral("High - storage type directly impacts read/write speed"),
         QStringLiteral("HDD fragmentation, SSD wear, low NVMe headroom"),
         QStringLiteral("Our Disk Health tool monitors SSD wear and HDD fragmentation")},
        {QStringLiteral("RAM type, speed and capacity"),
         QStringLiteral("We parse 'system_profiler SPMemoryDataType -json' for DIMM type (DDR3/DDR4/LPDDR5/Unified), speed in MHz, and slot count. Apple Silicon Macs report unified memory instead of discrete DIMMs."),
         QStringLiteral("DDR3 at 1600 MHz has roughly half the bandwidth of DDR4 at 3200 MHz, and a fraction of Apple Unified Memory. Low RAM forces compression and swapping, degrading the entire system's responsiveness."),
         QStringLiteral("High - RAM speed and type affect system throughput"),
         QStringLiteral("Low-frequency RAM, insufficient slots, mixed modules"),
         QStringLiteral("Our Memory Advisor identifies upgrade opportunities")},
        {QStringLiteral("Bluetooth state and paired devices"),
         QStringLiteral("We parse 'system_profiler SPBluetoothDataType -json' for controller power state, MAC address, and the list of currently connected devices. Paired device count is read from the device_connected array."),
         QStringLiteral("Bluetooth and Wi-Fi share the 2.4 GHz band. Many paired devices increase background polling traffic. Interference from nearby devices or microwave ovens can cause audio dropouts and input lag."),
         QStringLiteral("Medium - affects wireless peripherals and audio quality"),
         QStringLiteral("Interference, outdated firmware, too many paired devices"),
         QStringLiteral("Our Bluetooth Manager lists all paired devices and signal quality")},
        {QStringLiteral("USB bus devices and bandwidth"),
         QStringLiteral("We parse 'system_profiler SPUSBDataType -json', recursively counting all USB devices across all host controllers. Device counts above 20 per bus can cause bandwidth contention and drop-outs."),
         QStringLiteral("USB 2.0 hubs share 480 Mb/s across all ports. Connecting multiple storage devices, cameras, and audio interfaces to one bus causes bandwidth starvation and possible data corruption."),
         QStringLiteral("Medium - port health affects peripherals and charging"),
         QStringLiteral("Overloaded bus, slow USB-A devices, hub conflicts"),
         QStringLiteral("Our Port Analyzer enumerates all USB devices and bandwidth usage")},
    }};

    // Findings are stored by the numeric value of their FindingKind. Their texts carry brace
    // placeholders: {load}, {processes}, {used}, {total}, {count}, {health}, {cycles}, {freeGB},
    // {model}, {brand}, {names}, {drive}, {smart}, {devices}, {controllers}, {type} and {speed}. A
    // finding's detail and prompt do not always use the same names. The memoryCritical detail uses
    // none while its prompt uses {used}. The insufficientRam prompt adds {type} and {speed}, which
    // its detail lacks.
    auto& f = t.findings;
    // The lambda captures f by reference, so each call writes straight into t.findings. Calling it
    // twice for one kind keeps only the later strings, and a kind never passed here keeps its
    // default entry.
    auto set = [&f](FindingKind k, const char* title, const char* detail, const char* prompt) {
        // All three texts go through fromUtf8 because the literals hold non-ASCII characters such
        // as em and en dashes, which a Latin-1 conversion would garble.
        f[std::size_t(k)] = {QString::fromUtf8(title), QString::fromUtf8(detail), QString::fromUtf8(prompt)};
    };
    using K = FindingKind;
    set(K::cpuCritical, "CPU Critically Overloaded",
        "Load is {load}% — the system may become unresponsive. Runaway processes or malware are common causes.",
        "My CPU load is at {load}% with {processes} active processes. This is critically high. What are the most likely causes and how should I fix it using your tools?");
    set(K::cpuHigh, "High CPU Load Detected",
        "Load is {load}%. Background tasks or heavy apps are consuming significant CPU time.",
        "My CPU load is {load}% with {processes} processes running. What background tasks should I look for and how can your Process Manager help me reduce this?");
    set(K::manyProcesses, "Unusually High Process Count",
        "{processes} processes running. A large number of processes can contribute to CPU and memory pressure.",
        "I have {processes} processes running on my Mac. Is this too many and how can I safely reduce it?");
    set(K::memoryCritical, "Critical Memory Pressure",
        "Wired memory is extremely high. The system is likely swapping to disk, causing severe slowdowns.",
        "My Mac is experiencing critical memory pressure with {used}% RAM in use. The system is probably swapping heavily. What should I do immediately and how can your Memory Cleaner help?");
    set(K::memoryHigh, "High Memory Usage",
        "{used}% of {total} GB RAM is in use. Close unused apps or upgrade RAM.",
        "My Mac is using {used}% of its {total} GB RAM and memory pressure is High. What apps are likely the culprits and how can your Memory Optimizer free up RAM?");
    set(K::lowTotalMemory, "Low Total RAM Installed",
        "Only {total} GB of RAM detected. Modern macOS and apps benefit from 16 GB or more.",
        "My Mac only has {total} GB of RAM. How much does this limit performance for everyday tasks and what upgrade options does your app recommend?");
    set(K::startupCritical, "Too Many Launch Agents",
        "{count} launch agents found. This will significantly slow your boot time and increase idle CPU/RAM usage.",
        "I have {count} launch agents installed on my Mac. This seems like a lot. Can you help me understand which ones are safe to disable using your Startup Optimizer?");
    set(K::startupMany, "Many Launch Agents Present",
        "{count} launch agents detected. Reducing this can improve boot time and responsiveness.",
        "I have {count} launch agents. How do I decide which ones to keep and which to remove, and how does your Startup Optimizer help with this?");
    set(K::batteryCritical, "Battery Health Critical",
        "Battery capacity is below 50% ({health}%). Replacement is strongly recommended.",
        "My Mac battery is at only {health}% health with {cycles} charge cycles. It's critical. What are my options and how can your Battery Monitor help me manage this?");
    set(K::batteryDegraded, "Degraded Battery Capacity",
        "Capacity is {health}%. You may notice reduced battery life. Consider servicing the battery.",
        "My battery is at {health}% health with {cycles} cycles. How does your Battery Health Monitor help me track degradation and when should I consider replacement?");
    set(K::batteryCycles, "High Battery Cycle Count",
        "{cycles} charge cycles detected. Apple rates most Mac batteries to ~1000 cycles before significant degradation.",
        "My battery has {cycles} charge cycles. The Apple-rated limit is about 1000. What can I expect and how should I manage battery usage going forward?");
    set(K::noNetwork, "No Network Connection",
        "No active network interfaces detected. Internet access is unavailable.",
        "My Mac has no active network interfaces. What are the common causes of this and how can I troubleshoot network connectivity on macOS?");
    set(K::vpnActive, "VPN Interface Active",
        "A VPN tunnel (utun) interface is detected. VPNs can reduce network throughput.",
        "I have a VPN interface active (utun). How can this affect my overall network speed and what should I know about performance while on VPN?");
    set(K::diskFull, "Disk Almost Full",
        "Only {freeGB} GB free ({used}% used). macOS needs free space for virtual memory and system tasks. Performance will degrade severely.",
        "My Mac disk is {used}% full with only {freeGB} GB remaining. This is critical. How can your Disk Optimizer and Smart Cleaner help me recover space quickly?");
    set(K::diskLow, "Low Disk Space",
        "{freeGB} GB free. Consider freeing space before the system starts throttling.",
        "My disk is {used}% full with {freeGB} GB free. What kinds of files take up the most space on a Mac and how does your cleaner prioritize what to remove?");
    set(K::thermalCritical, "System Thermally Critical",
        "macOS has declared a critical thermal state. The CPU will throttle aggressively to avoid damage. Ensure vents are unobstructed and stop heavy tasks immediately.",
        "My Mac is in a CRITICAL thermal state. Performance is being throttled. What immediate steps should I take and how does your Thermal Monitor help prevent this from happening again?");
    set(K::thermalWarm, "System Running Warm",
        "Thermal state is Serious/Warm. Sustained high temperatures can degrade long-term hardware reliability.",
        "My Mac's thermal state is Warm/Serious. What are the common causes and how can your app help me identify which process is responsible for the heat?");
    set(K::gpuNoHardwareApi, "Metal Not Supported",
        "GPU '{model}' does not report Metal support. Many modern macOS features and apps require Metal for hardware acceleration.",
        "My GPU '{model}' does not support Metal. What macOS features am I missing out on and is there anything I can do to improve GPU performance without Metal?");
    set(K::gpuUnknown, "GPU Model Undetected",
        "The GPU model could not be identified. This can happen with some external GPUs or older hardware.",
        "My GPU model shows as Unknown. How can I find out what GPU my Mac actually has and what does this mean for performance?");
    set(K::cpuVendor, "Intel CPU Detected",
        "Your Mac uses an Intel processor. Apple Silicon Macs offer significantly better performance-per-watt and are recommended for future-proofing.",
        "My Mac has an Intel CPU ({brand}). How does this compare to Apple Silicon in terms of performance and efficiency, and what should I know about running modern macOS workloads?");
    set(K::fewCores, "Low Core Count",
        "Only {count} physical CPU core(s) detected. Multi-threaded workloads like video editing or compilation will be noticeably slower.",
        "My Mac only has {count} physical CPU cores. What kinds of tasks will suffer most and how can your Performance Optimizer help me get the most out of limited cores?");
    set(K::lowDensityDisplay, "Non-Retina Display Connected",
        "{names} is not a Retina display. Text and graphics will appear less sharp compared to Retina screens.",
        "I have a non-Retina display connected: {names}. How does this affect macOS rendering and what display settings can improve clarity?");
    set(K::manyDisplays, "Multiple Displays Connected",
        "{count} displays detected. Each additional display increases GPU and memory bandwidth demands.",
        "I have {count} displays connected. How does this affect my GPU and overall system performance, and are there settings I should adjust?");
    set(K::smartFailure, "SMART Failure Detected",
        "Drive '{drive}' reports a SMART failure ({smart}). Back up your data immediately — drive failure may be imminent.",
        "My drive '{drive}' has a SMART status of '{smart}'. This sounds serious. What should I do right now and how does your Disk Health tool help me monitor this?");
    set(K::smartUnverified, "SMART Status Unverified",
        "SMART status is '{smart}' — not confirmed healthy. Monitor this drive closely.",
        "My drive's SMART status is '{smart}' which is not verified. What does this mean and how should I monitor my drive health?");
    set(K::rotationalDrive, "Rotational HDD Detected",
        "A spinning hard drive is significantly slower than SSD/NVMe. Upgrading to SSD can dramatically improve system responsiveness.",
        "My Mac uses a rotational hard drive ({drive}). How much of a performance impact does this have compared to SSD and what does upgrading involve?");
    set(K::insufficientRam, "Insufficient RAM for Modern Workloads",
        "{total} GB installed. macOS and common apps (browser, Office, etc.) comfortably consume 8–16 GB. Expect memory pressure.",
        "My Mac only has {total} GB of {type} RAM running at {speed}. Is this enough for day-to-day use and what workloads will suffer the most?");
    set(K::ddr3Ram, "Older DDR3 RAM Detected",
        "DDR3 memory is slower than DDR4/DDR5 and LPDDR5 used in Apple Silicon. This may bottleneck memory-intensive workloads.",
        "My Mac has DDR3 RAM at {speed}. How does this compare to modern DDR4/5 or Apple unified memory and what tasks will feel the most limited?");
    set(K::bluetoothOff, "Bluetooth Is Off",
        "Bluetooth is currently disabled. Wireless peripherals (keyboard, mouse, AirPods) will not function.",
        "Bluetooth is turned off on my Mac. Are there any performance or security benefits to keeping it off when not in use, and how do I manage it efficiently?");
    set(K::manyBluetooth, "Many Paired Bluetooth Devices",
        "{count} devices paired. A large number of paired devices can cause connection delays and occasional interference.",
        "I have {count} Bluetooth devices paired to my Mac. Can this cause any performance or connectivity issues and how can your Bluetooth Manager help me clean this up?");
    set(K::manyUsb, "High USB Device Count",
        "{devices} USB devices enumerated across {controllers} controller(s). Overloaded USB buses can cause devices to disconnect or perform slowly.",
        "I have {devices} USB devices connected across {controllers} controllers. Can this overload my USB bus and how does your Port Analyzer help me manage this?");
    set(K::noUsbControllers, "No USB Controllers Found",
        "Could not detect USB controllers. This may be normal on some Mac configurations or indicates a driver issue.",
        "My Mac shows no USB controllers in the diagnostic. What could cause this and should I be concerned?");

    // The product rates what it could not read as the worst case, and never rates a disk poor.
    t.unreadFacts = UnreadFactRating::worstCase;
    t.diskPoorFraction = 2.0;
    // Kept lowercase, unlike the capitalised brand wording in emptyBrand and vendorArchitecture
    // below.
    t.excellentCpuVendor = QStringLiteral("apple");

    // The remaining fields are plain text labels, keys and fallback values. None of them is read
    // from the system here.
    t.osKey = QStringLiteral("macOS");
    // Uses the placeholder {percent}, while the CPU findings name the load {load}. The two are
    // separate names.
    t.cpuValue = QStringLiteral("{percent}% load");
    // Takes both {percent} and {cores}.
    t.cpuDetails = QStringLiteral("CPU load: {percent}% across {cores} cores");
    t.cpuLoadKey = QStringLiteral("Current CPU Load");
    // Three startup keys cover three kinds of folder. The startupDetails text below speaks only of
    // the user folder, matching the boot-time kind description, which counts only
    // ~/Library/LaunchAgents.
    t.startupUserKey = QStringLiteral("User LaunchAgents");
    t.startupSystemAgentsKey = QStringLiteral("System LaunchAgents");
    t.startupSystemDaemonsKey = QStringLiteral("System LaunchDaemons");
    // Shares the {count} name with the two launch-agent findings.
    t.startupValue = QStringLiteral("{count} agents");
    t.startupDetails = QStringLiteral("{count} user launch agents in ~/Library/LaunchAgents");
    // Text telling the user where login items are managed; it is not a path the code opens.
    t.startupManageAt = QStringLiteral("System Settings > Login Items");
    // This detail line and noBatteryStatus below form the wording pair for a machine without a
    // battery.
    t.noBatteryDetails = QStringLiteral("No battery detected (desktop Mac)");
    t.noBatteryStatus = QStringLiteral("Desktop Mac or not detected");
    t.cycleLimitKey = QStringLiteral("Apple Cycle Limit");
    // Matches the roughly 1000-cycle figure quoted in the batteryCycles finding. Changing one
    // without the other makes the texts disagree.
    t.cycleLimitValue = QStringLiteral("~1000 cycles");
    // This name and the file system below are fixed text, not values queried from the volume.
    t.defaultVolumeName = QStringLiteral("Macintosh HD");
    t.defaultFileSystem = QStringLiteral("APFS");
    // Names the same source the thermal kind's description says it reads.
    t.thermalSource = QStringLiteral("ProcessInfo.thermalState (kernel)");
    // The same API name appears in the gpuNoHardwareApi finding and in the GPU kind's description.
    t.graphicsApiKey = QStringLiteral("Metal");
    t.noAdapterValue = QStringLiteral("Unknown");
    t.noDisplayValue = QStringLiteral("No display data");
    // Ties to the processor kind's description, which says frequency is omitted on one
    // architecture.
    t.unknownFrequency = QStringLiteral("N/A (Apple Silicon)");
    t.emptyBrand = QStringLiteral("Apple Silicon");
    // The vendor and other architecture labels are the two choices shown in processor details.
    t.vendorArchitecture = QStringLiteral("ARM64 (Apple Silicon)");
    t.otherArchitecture = QStringLiteral("x86_64 (Intel)");
    // Matches the display kind's description and the lowDensityDisplay finding, which both use
    // this term.
    t.densityKey = QStringLiteral("Retina");
    t.unifiedBandwidth = QStringLiteral("~100+ GB/s (Apple Unified)");
    // The emoji is a UTF-8 literal inside QStringLiteral, so the source file must stay saved as
    // UTF-8 for it to survive.
    t.optimizeTip = QStringLiteral("💡 Consider optimizing via System Settings or quitting unused apps.");

    // Opens the chat's system prompt; the closing text below finishes it.
    t.chatOpening = QStringLiteral("You are a helpful macOS performance expert. You're discussing real data from the user's Mac.");
    // Begins with two newlines, which set it off as its own paragraph from whatever precedes it.
    // It names the tool by the literal identifier analyze_performance_metric.
    t.chatClosing = QStringLiteral(
        "\n\nYour role is to be genuinely helpful:\n\n"
        "1. **Explain what this metric means** in plain English. Most users aren't tech experts.\n\n"
        "2. **Be honest about performance issues**. If something is bad, say so clearly. Don't sugarcoat.\n\n"
        "3. **Give practical advice** they can act on:\n"
        "   - Close specific apps\n"
        "   - Adjust system settings\n"
        "   - Check for common problems\n"
        "   - When to be concerned vs. when it's normal\n\n"
        "4. **You can mention any tool that helps** - including built-in macOS utilities like Activity Monitor, "
        "Terminal commands, or features of this app. Be neutral and helpful.\n\n"
        "5. **If the user asks about a specific diagnostic finding**, explain:\n"
        "   - What caused it\n"
        "   - How serious it is\n"
        "   - What they should do about it\n\n"
        "6. **If you don't know something**, say so. Don't make things up.\n\n"
        "7. **Be conversational and concise**. Answer the question directly, then offer to explain more if needed.\n\n"
        "The user came to this chat from a specific performance metric they're concerned about. Help them "
        "understand it and feel confident about what to do next.\n\n"
        "You can use the analyze_performance_metric tool for deeper analysis if needed.");
    // Returned by value into the static in darwinPerformanceTexts, which keeps it for the rest of
    // the program.
    return t;
}

} // namespace

// Each call returns a reference to the same object, which stays valid for the whole run, so
// callers may keep the reference.
const PerformanceTexts& darwinPerformanceTexts()
{
    // Static local initialisation is thread-safe in C++11 and later, so concurrent first calls
    // still run makeTexts only once.
    static const PerformanceTexts texts = makeTexts();
    return texts;
}

} // namespace velmora
