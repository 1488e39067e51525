#include "cleaning/ExclusionStore.h"

#include "cleaning/SafeRemoval.h"

#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace velmora {

namespace {

const QString kKey = QStringLiteral("cleaning/neverClean");

std::filesystem::path normalised(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    return normalFolder(absolute);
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
        if (!bytes.isEmpty() && bytes.front() == '/')
            out.emplace_back(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    return out;
}

void ExclusionStore::save(const std::vector<std::filesystem::path>& paths)
{
    QVariantList list;
    for (const auto& p : paths)
        list.append(QByteArray::fromStdString(p.native()));
    QSettings settings(m_file, QSettings::IniFormat);
    settings.setValue(kKey, list);
    settings.sync();
}

bool ExclusionStore::add(const std::filesystem::path& path)
{
    const std::filesystem::path p = normalised(path);
    std::vector<std::filesystem::path> list = paths();
    if (std::find(list.begin(), list.end(), p) != list.end())
        return false;
    list.push_back(p);
    save(list);
    return true;
}

bool ExclusionStore::remove(const std::filesystem::path& path)
{
    const std::filesystem::path p = normalised(path);
    std::vector<std::filesystem::path> list = paths();
    const auto before = list.size();
    std::erase(list, p);
    if (list.size() == before)
        return false;
    save(list);
    return true;
}

} // namespace velmora
