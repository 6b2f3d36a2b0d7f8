/*
 * Builds the account check's request, tests the shape of a reply, and runs the check through
 * GetText so that only a valid reply reaches the caller. Blanks are stripped from every part of
 * the request before the name and password are encoded. The reply test counts UTF-8 characters,
 * not bytes. The trace of a failed check names only the address before the query.
 */
#include "client/account/account_check.h"

#include <algorithm>

#include "client/account/account_log.h"
#include "platform/http/query_value.h"

namespace harrowen {
namespace {

std::string WithoutBlanks(std::string text) {
  // Only the space character is removed; tabs and other whitespace stay.
  std::erase(text, ' ');
  return text;
}

}  // namespace

std::string AccountCheckRequest(const std::string& address, const std::string& name,
                                const std::string& password, const std::string& checkSuffix) {
  // Blanks go before encoding, so a name "a b" is sent as "ab"; the suffix is appended without
  // encoding.
  return WithoutBlanks(address) + "?id=" + http::EncodeQueryValue(WithoutBlanks(name)) +
         "&pas=" + http::EncodeQueryValue(WithoutBlanks(password)) + WithoutBlanks(checkSuffix);
}

bool IsValidAccountReply(const std::string& reply) {
  // Characters, not bytes: the reply is UTF-8 inside the program.
  const auto chars = [](std::string_view text) {
    // Counts every byte that is not a 10xxxxxx continuation byte, so "看报" (six bytes) counts as
    // two characters.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  // Only the first separator counts: for "abcdefghij#_#x" the mark is at 10 and passes, with nine
  // characters before it the reply fails; no separator at all is invalid.
  const size_t mark = reply.find(kAccountFieldSeparator);
  return mark != std::string::npos && chars(std::string_view(reply).substr(0, mark)) >= 10 &&
         chars(reply) < 1000;
}

ServiceCall CheckAccountOnline(const std::string& request, bool namesAccount,
                               std::function<void(const std::string& reply)> done) {
  // The request's query holds the password: the trace names the address only.
  const std::string address = request.substr(0, request.find('?'));
  return GetText(
      request, [address, namesAccount, done = std::move(done)](const HttpTextResult& result) {
        if (!result.ok)
          qCDebug(lcAccount) << "the account check at" << address.c_str()
                             << "failed:" << result.cause.c_str();
        else if (namesAccount && !IsValidAccountReply(result.body))
          qCDebug(lcAccount) << "the account check's reply from" << address.c_str()
                             << "was not accepted";
        // Validity is tested again here, so a rejected reply to an unnamed request still yields ""
        // though it was not traced.
        done(result.ok && IsValidAccountReply(result.body) ? result.body : std::string());
      });
}

}  // namespace harrowen
