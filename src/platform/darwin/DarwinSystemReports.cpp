/*
 * Reads the JSON output of system_profiler into the records that DarwinSystemFacts returns. Each
 * reader first uses reportItems, which checks that the text is a JSON object with an array of
 * objects under the expected data type. It then reads fields through text and textOr, so a value
 * that is missing or not a string falls back field by field. objectArray applies the same
 * all-or-nothing check to nested arrays such as screens, modules, devices and USB children.
 * countTree walks those nested "_items" arrays to count devices.
 */
#include "platform/darwin/DarwinSystemReports.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <optional>

namespace velmora::darwin {

namespace {

using Items = QList<QJsonObject>;

// An array counts only when every element is a dictionary; anything else is a missing value.
std::optional<Items> objectArray(const QJsonValue& value)
{
    // One element that is not an object rejects the whole array. This keeps the readers from
    // working on partial lists.
    if (!value.isArray())
        return std::nullopt;
    Items out;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (!v.isObject())
            return std::nullopt;
        out.append(v.toObject());
    }
    return out;
}

// The item array of a report, or nothing when the text is not a report of `dataType`.
std::optional<Items> reportItems(const QString& report, const char* dataType)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(report.toUtf8(), &error);
    // A parse error or a top-level value that is not an object gives nothing. The callers then
    // return their whole-report defaults.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return objectArray(doc.object().value(QLatin1String(dataType)));
}

std::optional<QString> text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

QString textOr(const QJsonObject& o, const char* key, const QString& fallback)
{
    return text(o, key).value_or(fallback);
}

// Counts every node together with all nodes below it. For example, a hub with one device below it,
// next to one other device, counts as 3.
int countTree(const Items& items)
{
    int n = 0;
    for (const QJsonObject& item : items) {
        ++n;
        if (auto children = objectArray(item.value(QLatin1String("_items"))))
            n += countTree(*children);
    }
    return n;
}

} // namespace

QList<GraphicsAdapterInfo> parseGraphicsAdapters(const QString& report)
{
    QList<GraphicsAdapterInfo> out;
    const auto items = reportItems(report, "SPDisplaysDataType");
    if (!items)
        return out;
    for (const QJsonObject& item : *items) {
        GraphicsAdapterInfo gpu;
        gpu.model = textOr(item, "sppci_model", QStringLiteral("Unknown GPU"));
        // Dedicated VRAM is preferred. If it is missing, shared VRAM is used, and if that is
        // missing too, "Shared".
        gpu.vram = text(item, "spdisplays_vram").value_or(textOr(item, "spdisplays_vram_shared", QStringLiteral("Shared")));
        gpu.hardwareAcceleration = textOr(item, "spdisplays_metal", QString()).toLower().contains(QLatin1String("metal"));
        out.append(gpu);
    }
    return out;
}

QList<DisplayDetails> parseDisplays(const QString& report)
{
    QList<DisplayDetails> out;
    const auto items = reportItems(report, "SPDisplaysDataType");
    if (!items)
        return out;
    for (const QJsonObject& item : *items) {
        // Screens are listed under their adapter. An adapter without a valid screen array adds no
        // displays, and all screens are collected into one flat list.
        const auto screens = objectArray(item.value(QLatin1String("spdisplays_ndrvs")));
        if (!screens)
            continue;
        for (const QJsonObject& s : *screens) {
            DisplayDetails d;
            d.name = textOr(s, "_name", QStringLiteral("Unknown Display"));
            d.resolution = textOr(s, "spdisplays_resolution", QStringLiteral("Unknown"));
            d.isHighDensity = textOr(s, "spdisplays_display_type", QString()).toLower().contains(QLatin1String("retina"));
            // The refresh rate field takes the pixel resolution when there is one and falls back
            // to the refresh rate key.
            d.refreshRate = text(s, "spdisplays_pixelresolution").value_or(textOr(s, "spdisplays_refresh_rate", QStringLiteral("N/A")));
            out.append(d);
        }
    }
    return out;
}

StorageDeviceInfo parseStorageDevice(const QString& report)
{
    const auto items = reportItems(report, "SPStorageDataType");
    if (!items || items->isEmpty())
        return {};
    const QJsonObject& first = items->first();
    StorageDeviceInfo info;
    info.mediumType = textOr(first, "spstorage_medium_type", QStringLiteral("Unknown"));
    info.name = textOr(first, "_name", QStringLiteral("Unknown"));
    info.smartStatus = textOr(first, "spstorage_smart_status", QStringLiteral("Not Available"));
    return info;
}

MemoryModuleInfo parseMemoryModules(const QString& report, quint64 physicalMemoryBytes)
{
    const auto items = reportItems(report, "SPMemoryDataType");
    // An empty or unreadable report is taken as unified memory. The size is given in whole GiB,
    // rounded down; for example, 17179869184 >> 30 gives 16.
    if (!items || items->isEmpty()) {
        return {QStringLiteral("Unified (Apple Silicon)"), QStringLiteral("N/A"),
                QString::number(physicalMemoryBytes >> 30) + QStringLiteral(" GB")};
    }
    const QJsonObject& first = items->first();
    MemoryModuleInfo info;
    info.type = text(first, "dimm_type").value_or(textOr(first, "SPMemoryDataType", QStringLiteral("Unknown")));
    info.speed = textOr(first, "dimm_speed", QStringLiteral("Unknown"));
    const auto modules = objectArray(first.value(QLatin1String("_items")));
    // A list of module entries that is empty or invalid is reported as "Integrated".
    info.modules = modules && !modules->isEmpty() ? QString::number(modules->size()) + QStringLiteral(" module(s)")
                                                  : QStringLiteral("Integrated");
    return info;
}

BluetoothControllerInfo parseBluetoothController(const QString& report)
{
    const auto items = reportItems(report, "SPBluetoothDataType");
    if (!items || items->isEmpty())
        return {};
    const QJsonObject& first = items->first();
    const QJsonValue propsValue = first.value(QLatin1String("controller_properties"));
    const QJsonObject props = propsValue.isObject() ? propsValue.toObject() : QJsonObject();
    BluetoothControllerInfo info;
    const QString state = textOr(props, "controller_state", QString()).toLower();
    // Also counts states such as attrib_on.
    info.isPoweredOn = state == QLatin1String("on") || state.contains(QLatin1String("on"));
    info.address = textOr(props, "controller_address", QStringLiteral("Unknown"));
    const auto connected = objectArray(first.value(QLatin1String("device_connected")));
    // Connected devices count only when they form a valid array of objects; otherwise the count is
    // 0.
    info.connectedCount = connected ? static_cast<int>(connected->size()) : 0;
    return info;
}

USBTreeInfo parseUSBTree(const QString& report)
{
    const auto items = reportItems(report, "SPUSBDataType");
    if (!items)
        return {};
    USBTreeInfo info;
    // Each top-level item counts as a controller. Its devices are all the entries nested below it,
    // at any depth.
    info.controllerCount = static_cast<int>(items->size());
    for (const QJsonObject& controller : *items) {
        if (auto children = objectArray(controller.value(QLatin1String("_items"))))
            info.deviceCount += countTree(*children);
    }
    // A valid but empty array still gives a summary of "0 controller(s), 0 device(s)"; only an
    // invalid report gives the default record.
    info.summary = QString::number(info.controllerCount) + QStringLiteral(" controller(s), ")
                 + QString::number(info.deviceCount) + QStringLiteral(" device(s)");
    return info;
}

} // namespace velmora::darwin
