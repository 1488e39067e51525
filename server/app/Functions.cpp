// Callable functions: run as the signed-in user, payload a dictionary of texts, result a dictionary.
#include "app/Address.h"
#include "app/App.h"
#include "app/Text.h"

#include <boost/json.hpp>

#include <cstdio>
#include <set>

namespace velmora::server {

namespace json = boost::json;

namespace {

// Reads a required field. A missing key and an explicit null both give a 400 that names the field.
// as_string relies on callFunction having checked that every payload value is a string.
std::string text(const json::object& data, std::string_view name)
{
    auto it = data.find(name);
    if (it == data.end() || it->value().is_null())
        throw ApiError{400, "invalid-argument", "Missing value \"" + std::string(name) + "\"."};
    return std::string(it->value().as_string());
}

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx). For example, "é" (0xC3 0xA9)
// counts as 1, so the report limits measure characters, not bytes. Malformed UTF-8 is not
// rejected; each non-continuation byte counts.
std::size_t characters(std::string_view s)
{
    std::size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80)
            ++n;
    return n;
}

} // namespace

// The session is required before the body is parsed, so an unauthenticated caller is refused
// first. An empty body, a missing "data" or a null "data" each give an empty payload. Otherwise
// "data" must be an object whose values are all strings without NUL bytes. The function's result
// is wrapped as {"result": ...}.
HttpResponse App::callFunction(const HttpRequest& request, const std::string& name)
{
    const auto session = requireSession(request);
    json::object data;
    if (!request.body.empty()) {
        std::error_code ec;
        json::value v = json::parse(request.body, ec);
        if (ec || !v.is_object())
            throw kBodyNotJsonObject;
        auto& o = v.as_object();
        if (auto it = o.find("data"); it != o.end() && !it->value().is_null()) {
            if (!it->value().is_object())
                throw ApiError{400, "invalid-argument", "The payload must be a dictionary of texts."};
            data = std::move(it->value().as_object());
        }
    }
    // The whole payload is checked up front, including fields no function reads, so text() and
    // runFunction can treat every value as a string.
    for (const auto& kv : data) {
        if (!kv.value().is_string())
            throw ApiError{400, "invalid-argument", "The payload must be a dictionary of texts."};
        if (kv.value().as_string().find('\0') != json::string::npos)
            throw kNulInText;
    }
    return jsonResponse(200, json::object{{"result", runFunction(name, session, data)}});
}

// Dispatches on the exact name. The session's cached user is used when present; otherwise it is
// loaded by uid, and a user that no longer exists counts as unauthenticated. Unknown names end in
// a 404 that quotes at most 64 characters of the name.
json::object App::runFunction(const std::string& name, const SessionInfo& session, const json::object& data)
{
    auto user = session.user ? session.user : m_store.userById(session.uid);
    if (!user)
        throw kUnauthenticated;
    // Every function that writes is paced per account, so one account cannot fill the store.
    static const std::set<std::string, std::less<>> kWrites{"saveUserData", "changeEmail", "deleteAccount",
                                                            "submitReport", "agreeNotice"};
    // The budget is charged before any argument is checked, so a rejected call still uses up one
    // write.
    if (kWrites.contains(name))
        checkWriteBudget(user->uid, name);

    if (name == "saveUserData") {
        const std::string userId = text(data, "userId");
        if (userId != user->uid)
            throw ApiError{403, "permission-denied", "You can only save your own user data."};
        // "email" is optional. When given, it only has to match the account under addressKey, and
        // the record is always saved with the account's own email.
        const auto email = data.if_contains("email") ? std::string(data.at("email").as_string()) : std::string();
        if (!email.empty() && addressKey(email) != addressKey(user->email))
            throw ApiError{400, "invalid-argument", "The email does not match the signed-in account."};
        m_store.saveUserRecord(user->uid, user->email, unixNow());
        return {{"success", true}, {"userId", user->uid}};
    }
    if (name == "getUserProfile") {
        return {{"uid", user->uid}, {"email", user->email}, {"emailVerified", user->verified},
                {"createdAt", isoDate(user->createdAt)}};
    }
    if (name == "changeEmail") {
        const std::string newEmail = text(data, "newEmail");
        // newEmail is read first, so a missing field gives a 400 before the recent-login check.
        requireRecentLogin(session);
        const auto address = normalizeAddress(newEmail);
        if (!address)
            throw ApiError{400, "invalid-argument", "The email address is badly formatted."};
        // Setting the current address again returns an empty result, with no store write and no
        // mail.
        if (address->display == user->email)
            return {};
        // The store answers false when another account has the address. The in-memory user changes
        // only after the store has accepted the change.
        if (!m_store.changeEmail(user->uid, address->display))
            throw ApiError{409, "email-already-in-use", "The email address is already in use by another account."};
        user->email = address->display;
        // A failed verification mail is only logged. The change stands and the caller still gets
        // success.
        try {
            sendVerificationMail(*user);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora.server.mail: verification mail for a changed address not sent: %s\n", e.what());
        }
        return {};
    }
    if (name == "deleteAccount") {
        requireRecentLogin(session);
        // Needs a recent login like changeEmail. The user is deleted from the store first and then
        // revoked in the hub.
        m_store.deleteUser(user->uid);
        m_hub.revokeUser(user->uid);
        return {};
    }
    if (name == "submitReport") {
        const std::string title = text(data, "title");
        const std::string message = text(data, "message");
        if (title.empty())
            throw ApiError{400, "invalid-argument", "A report needs a title."};
        if (message.empty())
            throw ApiError{400, "invalid-argument", "A report needs a message."};
        // The limits count code points, so a 200-letter title of two-byte letters is 400 bytes and
        // still passes.
        if (characters(title) > 200)
            throw ApiError{400, "invalid-argument", "The title is too long (at most 200 characters)."};
        if (characters(message) > 10000)
            throw ApiError{400, "invalid-argument", "The message is too long (at most 10000 characters)."};
        // A new report gets a random "r_" id, status "pending" and the current date. The response
        // echoes the stored fields.
        ReportRow report{randomId("r_"), user->uid, title, message, "pending", isoDate(unixNow())};
        m_store.addReport(report);
        return {{"reportId", report.id}, {"title", report.title}, {"message", report.message},
                {"date", report.date},   {"status", report.status}};
    }
    if (name == "getUserReports") {
        json::array list;
        // Lists only the signed-in user's reports, all of them, in the order the store returns.
        for (const auto& r : m_store.reports(user->uid))
            list.push_back(json::object{{"id", r.id},         {"userId", r.userId}, {"title", r.title},
                                        {"message", r.message}, {"status", r.status}, {"date", r.date}});
        return {{"reports", std::move(list)}};
    }
    if (name == "agreeNotice") {
        const std::string noticeId = text(data, "noticeId");
        // Agreeing again changes nothing and tells no stream anything.
        if (m_store.agreeNotice(user->uid, noticeId) == AgreeOutcome::NotFound)
            throw ApiError{404, "not-found", "No such notice."};
        return {};
    }
    throw ApiError{404, "not-found", "Function " + name.substr(0, 64) + " does not exist."};
}

} // namespace velmora::server
