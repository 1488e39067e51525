#pragma once
// Outgoing mail: .eml files in a mailbox folder (development default) or SMTP through libcurl.
// Mail bodies carry single-use links, so mail sent through SMTP is never logged; a mail written to
// the development mailbox is announced on standard output with its recipient and link.
#include <filesystem>
#include <string>

namespace velmora::server {

struct MailSettings {
    std::filesystem::path mailbox;
    std::string smtpUrl;      // empty: write to the mailbox
    std::string smtpUser;
    std::string smtpPassword; // from the environment only
    std::string from = "Velmora <no-reply@localhost>";
};

struct Mail {
    std::string to;
    std::string subject;
    std::string body;
};

class Mailer {
public:
    explicit Mailer(MailSettings settings);
    // Throws std::runtime_error with a readable reason when the mail cannot be delivered.
    void send(const Mail& mail);
    const MailSettings& settings() const { return m_settings; }

private:
    std::string render(const Mail& mail) const;
    void writeToMailbox(const Mail& mail, const std::string& text);
    void sendSmtp(const Mail& mail, const std::string& text);
    MailSettings m_settings;
};

} // namespace velmora::server
