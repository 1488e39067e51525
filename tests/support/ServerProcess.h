#pragma once

// Starts the real velmora-server on a free loopback port with a throw-away SQLite store and
// mailbox folder, and reads the mails it writes. Used by the accounts integration and window tests.

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace velmora::testing {

class ServerProcess {
public:
    // The built server: the build's own target, or VELMORA_SERVER_BIN from the environment.
    static QString binary()
    {
        const QString fromEnv = qEnvironmentVariable("VELMORA_SERVER_BIN");
        if (!fromEnv.isEmpty())
            return fromEnv;
#ifdef VELMORA_SERVER_BIN
        return QStringLiteral(VELMORA_SERVER_BIN);
#else
        return {};
#endif
    }
    static bool available() { return !binary().isEmpty() && QFile::exists(binary()); }

    ServerProcess()
    {
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("VELMORA_STORE"), QStringLiteral("sqlite:") + m_dir.filePath(QStringLiteral("velmora.db")));
        m_env.insert(QStringLiteral("VELMORA_MAILBOX"), mailbox());
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    }
    ~ServerProcess() { stop(); }

    // `port` 0 takes a free one; a restart may ask for the port it had before.
    bool start(quint16 port = 0)
    {
        m_output.clear();
        m_process.setProcessEnvironment(m_env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        // App tests sign in many times from one address; the per-client hashing budget is the
        // server's own tests' concern.
        m_process.start(binary(), {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(port),
                                   QStringLiteral("--threads"), QStringLiteral("2"),
                                   QStringLiteral("--hash-requests-per-minute"), QStringLiteral("100000")});
        if (!m_process.waitForStarted(10000))
            return false;
        QElapsedTimer timer;
        timer.start();
        static const QRegularExpression listening(QStringLiteral("listening on (?:http://)?([0-9.]+):([0-9]+)"));
        while (timer.elapsed() < 15000) {
            m_output += m_process.readAll();
            const auto match = listening.match(QString::fromUtf8(m_output));
            if (match.hasMatch()) {
                m_url = QUrl(QStringLiteral("http://%1:%2").arg(match.captured(1), match.captured(2)));
                return true;
            }
            if (m_process.state() != QProcess::Running)
                return false;
            m_process.waitForReadyRead(200);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QUrl url() const { return m_url; }
    QString output() { return QString::fromUtf8(m_output += m_process.readAll()); }
    QString mailbox() const { return m_dir.filePath(QStringLiteral("mailbox")); }

    // Runs `velmora-server admin <args>` on the same store; returns its exit code.
    int admin(const QStringList& args, QString* out = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(m_env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(binary(), QStringList{QStringLiteral("admin")} + args);
        p.waitForFinished(20000);
        if (out)
            *out = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The link of kind `path` ("verify-email", "reset-password") in the newest mail to `address`,
    // waiting up to `timeoutMs` for it to arrive.
    QString latestLink(const QString& address, const QString& path, int timeoutMs = 5000) const
    {
        QElapsedTimer timer;
        timer.start();
        const QRegularExpression link(QStringLiteral("https?://\\S*/") + QRegularExpression::escape(path) +
                                      QStringLiteral("\\?token=[A-Za-z0-9_\\-%.~=]+"));
        do {
            QString best;
            QDateTime bestTime;
            QDirIterator it(mailbox(), {QStringLiteral("*.eml")}, QDir::Files);
            while (it.hasNext()) {
                const QString file = it.next();
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                const QString text = QString::fromUtf8(f.readAll());
                if (!text.contains(QStringLiteral("To: ") , Qt::CaseInsensitive) ||
                    !text.contains(address, Qt::CaseInsensitive))
                    continue;
                const auto m = link.match(text);
                const QDateTime t = QFileInfo(file).lastModified();
                if (m.hasMatch() && (best.isEmpty() || t >= bestTime)) {
                    best = m.captured(0);
                    bestTime = t;
                }
            }
            if (!best.isEmpty())
                return best;
            QThread::msleep(50);
        } while (timer.elapsed() < timeoutMs);
        return {};
    }

    int mailCount() const
    {
        return static_cast<int>(QDir(mailbox()).entryList({QStringLiteral("*.eml")}, QDir::Files).size());
    }

private:
    QTemporaryDir m_dir;
    QProcessEnvironment m_env;
    QProcess m_process;
    QByteArray m_output;
    QUrl m_url;
};

} // namespace velmora::testing
