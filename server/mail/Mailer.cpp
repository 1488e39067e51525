/*
 * Renders a Mail into a CRLF-terminated message with From, To, Subject, Date, Message-ID and MIME
 * headers, then delivers it one of two ways chosen by whether smtpUrl is empty. With no SMTP URL,
 * the constructor creates the mailbox folder and each send writes an owner-only .eml file there,
 * then prints the recipient and link to standard output. Otherwise the text is uploaded through
 * libcurl's SMTP client with TLS required. Every delivery failure surfaces as std::runtime_error.
 */
#include "mail/Mailer.h"

#include "auth/Crypto.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace velmora::server {
namespace {

// Returns the text between the first '<' and the first '>', so "Velmora <no-reply@localhost>"
// gives "no-reply@localhost". If either bracket is missing or they are out of order, the whole
// string comes back unchanged.
std::string addressPart(const std::string& from)
{
    const auto lt = from.find('<');
    const auto gt = from.find('>');
    if (lt != std::string::npos && gt != std::string::npos && gt > lt)
        return from.substr(lt + 1, gt - lt - 1);
    return from;
}

// Uses gmtime_r rather than gmtime so concurrent senders do not share a static buffer; the time is
// always UTC, hence the fixed +0000 zone.
std::string rfc2822Now()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    return buf;
}

struct UploadState {
    const std::string* text;
    std::size_t offset;
};

// libcurl calls this repeatedly to pull the message, and each call copies at most size*nmemb bytes
// from the current offset. Once the offset reaches the end it returns 0, which tells curl the
// upload is complete.
std::size_t readChunk(char* ptr, std::size_t size, std::size_t nmemb, void* user)
{
    auto* s = static_cast<UploadState*>(user);
    const std::size_t room = size * nmemb;
    const std::size_t n = std::min(room, s->text->size() - s->offset);
    std::memcpy(ptr, s->text->data() + s->offset, n);
    s->offset += n;
    return n;
}

void writePrivateFile(const std::filesystem::path& path, const std::string& text)
{
    // O_EXCL makes the open fail if the name already exists, so an existing mail is never
    // overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("could not write the mail to the mailbox folder");
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried, and a short write simply loops for the rest.
        if (n < 0 && errno == EINTR)
            continue;
        // On an error or a zero-byte write, the partial file is removed so no truncated mail is
        // left behind.
        if (n <= 0) {
            ::close(fd);
            std::filesystem::remove(path);
            throw std::runtime_error("could not write the mail to the mailbox folder");
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0)
        throw std::runtime_error("could not write the mail to the mailbox folder");
}

} // namespace

Mailer::Mailer(MailSettings settings) : m_settings(std::move(settings))
{
    if (m_settings.smtpUrl.empty())
        std::filesystem::create_directories(m_settings.mailbox);
}

std::string Mailer::render(const Mail& mail) const
{
    // Addresses were checked to hold no line breaks before they got here.
    const std::string domain = [&] {
        // The Message-ID domain is whatever follows '@' in the sender address, falling back to
        // "localhost" when there is no '@'.
        const std::string a = addressPart(m_settings.from);
        const auto at = a.find('@');
        return at == std::string::npos ? std::string("localhost") : a.substr(at + 1);
    }();
    std::string text;
    text += "From: " + m_settings.from + "\r\n";
    text += "To: " + mail.to + "\r\n";
    text += "Subject: " + mail.subject + "\r\n";
    text += "Date: " + rfc2822Now() + "\r\n";
    text += "Message-ID: <" + randomId("") + "@" + domain + ">\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=utf-8\r\n";
    text += "Content-Transfer-Encoding: 8bit\r\n\r\n";
    // Bare LF line ends in the body become CRLF, the line ending mail requires.
    for (char ch : mail.body) {
        if (ch == '\n')
            text += "\r\n";
        else
            text += ch;
    }
    text += "\r\n";
    return text;
}

void Mailer::send(const Mail& mail)
{
    const std::string text = render(mail);
    if (m_settings.smtpUrl.empty())
        writeToMailbox(mail, text);
    else
        sendSmtp(mail, text);
}

void Mailer::writeToMailbox(const Mail& mail, const std::string& text)
{
    const auto stamp = std::chrono::duration_cast<std::chrono::microseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
    // The name is microseconds since the epoch plus eight random characters, so names sort by time
    // and two mails written in the same microsecond still differ.
    const std::string name = std::to_string(stamp) + "-" + randomId("").substr(0, 8);
    const auto tmp = m_settings.mailbox / (name + ".tmp");
    const auto final = m_settings.mailbox / (name + ".eml");
    writePrivateFile(tmp, text); // the mail holds a one-time link: owner only from the first byte
    std::filesystem::rename(tmp, final); // readers see whole mails only

    // The development mailbox has no reader but the developer: name the recipient and the link
    // the mail holds (or its file when it holds none) on the console.
    const auto start = std::min(mail.body.find("https://"), mail.body.find("http://"));
    // npos is the largest size_t, so std::min picks whichever scheme appears first and yields npos
    // only when neither does. The link then runs to the next whitespace, or to the body's end when
    // there is none.
    const std::string link = start == std::string::npos
                                 ? final.string()
                                 : mail.body.substr(start, mail.body.find_first_of(" \t\r\n", start) - start);
    std::printf("mail to %s: %s\n", mail.to.c_str(), link.c_str());
    std::fflush(stdout);
}

void Mailer::sendSmtp(const Mail& mail, const std::string& text)
{
    CURL* curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("could not start the mail client");
    UploadState state{&text, 0};
    // The recipient list holds the single address in angle brackets.
    curl_slist* rcpt = curl_slist_append(nullptr, ("<" + mail.to + ">").c_str());
    const std::string from = "<" + addressPart(m_settings.from) + ">";
    curl_easy_setopt(curl, CURLOPT_URL, m_settings.smtpUrl.c_str());
    if (!m_settings.smtpUser.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, m_settings.smtpUser.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, m_settings.smtpPassword.c_str());
    }
    // STARTTLS is required: with "try", anyone on the path could strip it and read the links.
    curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &state);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // The 30-second limit covers the whole SMTP exchange.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // Keeps libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(rcpt);
    curl_easy_cleanup(curl);
    // The list and handle are already freed here, so nothing leaks on the throw path.
    if (rc != CURLE_OK)
        throw std::runtime_error(std::string("the mail server refused the mail: ") + curl_easy_strerror(rc));
}

} // namespace velmora::server
