/*
 * Keeps the "never clean" paths as a list of raw path bytes under one key of an INI settings file,
 * with no state kept between calls beyond the file name. Each call opens the settings afresh:
 * paths() reads the list, and add() and remove() read it, edit a copy and write the whole list
 * back through save(). add() stores a path only after resolving it against the disk. remove() also
 * accepts the normalised spelling of an entry, so it can drop an entry whose target is gone.
 */
#include "cleaning/ExclusionStore.h"

#include "cleaning/SafeRemoval.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace velmora {

namespace {

const QString kKey = QStringLiteral("cleaning/neverClean");

std::filesystem::path normalised(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    return normalFolder(absolute);
}

// The path with every link resolved; nothing when nothing exists there.
std::optional<std::filesystem::path> resolvedExisting(const std::filesystem::path& path)
{
    // Given nullptr, realpath allocates the result, which is copied and then freed; it fails when
    // the path or a folder on it does not exist.
    char* real = realpath(normalised(path).c_str(), nullptr);
    if (!real)
        return std::nullopt;
    std::filesystem::path out(real);
    std::free(real);
    return out;
}

} // namespace

ExclusionStore::ExclusionStore(QString file) : m_file(std::move(file)) {}

QString ExclusionStore::defaultFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmora/cleaning.conf");
}

std::vector<std::filesystem::path> ExclusionStore::paths() const
{
    QSettings settings(m_file, QSettings::IniFormat);
    std::vector<std::filesystem::path> out;
    for (const QVariant& v : settings.value(kKey).toList()) {
        const QByteArray bytes = v.toByteArray();
        // Empty values and values not starting with '/' are skipped, so a hand-edited relative
        // entry never reaches a scan.
        if (!bytes.isEmpty() && bytes.front() == '/')
            out.emplace_back(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return out;
}

bool ExclusionStore::save(const std::vector<std::filesystem::path>& paths)
{
    QVariantList list;
    for (const auto& p : paths)
        list.append(QByteArray::fromStdString(p.native()));
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(kKey, list);
    // sync() writes the file now, so status() reports a failed write to the caller.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

ExclusionStore::Change ExclusionStore::add(const std::filesystem::path& path)
{
    // Checked before resolving, since realpath would otherwise take `~` as a folder name inside
    // the working folder.
    if (!path.empty() && path.native().front() == '~')
        return {Result::literalTilde, path};
    const auto p = resolvedExisting(path);
    if (!p)
        return {Result::missingPath, normalised(path)};
    std::vector<std::filesystem::path> list = paths();
    // Comparing the resolved path stores two spellings of the same target only once.
    if (std::find(list.begin(), list.end(), *p) != list.end())
        return {Result::alreadyThere, *p};
    list.push_back(*p);
    if (!save(list))
        return {Result::notWritten, *p};
    return {Result::added, *p};
}

ExclusionStore::Change ExclusionStore::remove(const std::filesystem::path& path)
{
    std::vector<std::filesystem::path> list = paths();
    std::filesystem::path stored = normalised(path);
    // The normalised spelling is tried first, so an entry whose target was deleted (where realpath
    // now fails) can still be removed; only on a miss are links resolved.
    if (std::find(list.begin(), list.end(), stored) == list.end()) {
        if (const auto p = resolvedExisting(path))
            stored = *p;
    }
    const auto before = list.size();
    // std::erase removes every equal copy, and the size comparison tells whether any was there.
    std::erase(list, stored);
    if (list.size() == before)
        return {Result::notThere, stored};
    if (!save(list))
        return {Result::notWritten, stored};
    return {Result::removed, stored};
}

} // namespace velmora
