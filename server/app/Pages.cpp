// The pages a person opens from a mail link, and the terms of service.
#include "app/Address.h"
#include "app/App.h"
#include "app/Text.h"

namespace velmora::server {

namespace {

// Wraps content in a complete HTML document with a fixed style. The title is escaped here, but
// content goes in as it is, so callers must escape any text they put into it. The CSP allows only
// inline style and forms posting to the same origin, so the reset form works while scripts and
// outside resources are blocked.
HttpResponse page(int status, const std::string& title, const std::string& content)
{
    HttpResponse r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.headers.emplace_back("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action 'self'");
    r.headers.emplace_back("Referrer-Policy", "no-referrer"); // the page address holds a one-time token
    // DENY keeps these pages from being shown inside another site's frame.
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.body = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
             "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
             "<title>" + htmlEscape(title) + "</title><style>"
             "body{font-family:-apple-system,system-ui,sans-serif;background:#1c1c1e;color:#fff;max-width:40em;"
             "margin:3em auto;padding:0 1em;line-height:1.5}a{color:#bf9cff}input{display:block;width:100%;"
             "padding:.6em;margin:.3em 0 1em;border-radius:8px;border:0;background:#3a3a3c;color:#fff}"
             "button{padding:.7em 1.4em;border:0;border-radius:8px;background:#7d4cdb;color:#fff;font-size:1em}"
             ".error{color:#ff6b6b}h2{margin-top:2em}</style></head><body>\n<h1>" + htmlEscape(title) + "</h1>\n" +
             content + "\n</body></html>\n";
    return r;
}

// Every token failure gives this one page with status 400, so the reader is not told which check
// failed.
HttpResponse invalidLink()
{
    return page(400, "This link is invalid or has expired",
                "<p>The link has already been used or is too old. Ask for a new one from the Velmora app.</p>");
}

// The token goes back in a hidden field so the POST to /reset-password can check it again. It is
// escaped because it comes straight from the request. A non-empty error is shown above the form.
HttpResponse resetForm(int status, const std::string& token, const std::string& error)
{
    std::string content;
    if (!error.empty())
        content += "<p class=\"error\">" + htmlEscape(error) + "</p>";
    content += "<form method=\"post\" action=\"/reset-password\">"
               "<input type=\"hidden\" name=\"token\" value=\"" + htmlEscape(token) + "\">"
               "<label>New password<input type=\"password\" name=\"password\" autocomplete=\"new-password\" required></label>"
               "<label>Confirm new password<input type=\"password\" name=\"confirm\" autocomplete=\"new-password\" required></label>"
               "<p>" + htmlEscape(App::kPasswordPolicyMessage) + ".</p>"
               "<button type=\"submit\">Set new password</button></form>";
    return page(status, "Set a new password", content);
}

} // namespace

// The token comes from the query string and is turned into tokenDigest before any store call, so
// the store is asked only about digests. An empty token is refused without a store call, and any
// false answer from verifyWithLink gives the same invalid-link page.
HttpResponse App::verifyEmailPage(const HttpRequest& request)
{
    const auto params = parseForm(splitTarget(request.target).second);
    const auto it = params.find("token");
    if (it == params.end() || it->second.empty())
        return invalidLink();
    if (!m_store.verifyWithLink(tokenDigest(it->second), unixNow()))
        return invalidLink();
    return page(200, "Your email has been verified",
                "<p>You can now sign in to Velmora with your new account.</p>");
}

// Only checks the "reset" token with peekLinkToken; the password itself changes in
// resetPasswordSubmit. Unlike verifyEmailPage, an empty token is not refused early and goes to the
// store.
HttpResponse App::resetPasswordPage(const HttpRequest& request)
{
    const auto params = parseForm(splitTarget(request.target).second);
    const auto it = params.find("token");
    if (it == params.end() || !m_store.peekLinkToken(tokenDigest(it->second), "reset", unixNow()))
        return invalidLink();
    return resetForm(200, it->second, {});
}

// Missing form fields read as empty strings. The cheap checks (token, matching passwords, policy)
// run before checkHashBudget and the costly hash, so a mismatched or weak password never uses the
// client's hashing budget.
HttpResponse App::resetPasswordSubmit(const HttpRequest& request)
{
    const auto form = parseForm(request.body);
    auto get = [&](const char* k) {
        auto it = form.find(k);
        return it == form.end() ? std::string() : it->second;
    };
    const std::string token = get("token");
    const std::string password = get("password");
    const auto now = unixNow();
    // The same now is passed to the peek here and to resetWithLink below, so both judge expiry at
    // one instant.
    if (!m_store.peekLinkToken(tokenDigest(token), "reset", now))
        return invalidLink();
    if (password != get("confirm"))
        return resetForm(400, token, "The passwords do not match.");
    if (!meetsPasswordPolicy(password))
        return resetForm(400, token, kPasswordPolicyMessage);
    checkHashBudget(clientAddress(request));
    const std::string hash = hashing([&] { return hashPassword(password, m_settings.passwordLimits); });
    // resetWithLink checks the token again. If another request used the token between the peek and
    // this call, the answer is the invalid-link page; the hash is then wasted but nothing changes.
    auto uid = m_store.resetWithLink(tokenDigest(token), hash, now);
    if (!uid)
        return invalidLink();
    // The account's sessions are revoked in the hub. The failed-login counters are cleared under
    // the keys addressKey(email) and addressKey(email) + "|" + client address, so earlier failures
    // no longer block the new password.
    m_hub.revokeUser(*uid);
    if (auto user = m_store.userById(*uid)) {
        m_failedByAccount.clear(addressKey(user->email));
        m_failedByAccountClient.clear(addressKey(user->email) + "|" + clientAddress(request));
    }
    return page(200, "Your password has been changed", "<p>You can now sign in to Velmora with your new password.</p>");
}

// The text is fixed and holds no request data, so nothing needs escaping. Only the word for the
// machine changes, and it is chosen at compile time.
HttpResponse App::termsPage()
{
    // The machine the app runs on, in its own platform's word.
#if defined(__APPLE__)
    const std::string machine = "your Mac";
#else
    const std::string machine = "your computer";
#endif
    return page(200, "Velmora Terms of Service",
                "<p>These terms govern your use of Velmora, the desktop care app for " + machine +
                ", and of the Velmora account service.</p>"
                "<section id=\"eula\"><h2>End-User License Agreement</h2>"
                "<p>Velmora is licensed, not sold, to you for use on computers that you own or control. You may not "
                "copy, modify or redistribute the app except as the law allows.</p>"
                "<p>Velmora cleans files, measures performance and checks protection settings on your computer. You "
                "decide which items are removed; review them before you confirm. We are not liable for data that "
                "you choose to delete.</p>"
                "<p>Your account holds your email address, the reports you send and the notices we post to you. "
                "You can delete your account and this data at any time from the account settings.</p>"
                "<p>The app is provided \"as is\", without warranty of any kind, to the extent the law permits.</p>"
                "</section>"
                "<section id=\"privacy\"><h2>Privacy</h2><p>We use your email address only to sign you in, to send "
                "you account mail and to answer your reports.</p></section>");
}

} // namespace velmora::server
