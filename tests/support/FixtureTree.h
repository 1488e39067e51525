#pragma once

// A small machine under a temporary root for the Linux adapters: files with given bytes, folders
// and symbolic links at machine paths ("proc/meminfo"), removed when the object goes away.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velmora::testing {

class FixtureTree {
public:
    FixtureTree() { EXPECT_TRUE(m_dir.isValid()); }
    QString root() const { return m_dir.path(); }
    QString home() const { return m_dir.path() + "/home/user"; }

    void file(const QString& rel, const QByteArray& content)
    {
        const QString path = root() + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(content);
    }
    void dir(const QString& rel) { QDir().mkpath(root() + "/" + rel); }
    void link(const QString& rel, const QString& target)
    {
        const QString path = root() + "/" + rel;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(QFile::link(target, path)) << path.toStdString();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace velmora::testing
