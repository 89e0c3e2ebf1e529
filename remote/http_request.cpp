/*
 * Parses a request head in one pass over the bytes received so far and keeps no state between
 * calls, so the caller passes the whole beginning again when more arrives. ParseHttpHead first
 * finds the empty line, then checks the request line, then sorts the headers by name. The first
 * fault ends the parse through Refused, and nothing read until then is returned.
 */
#include "remote/http_request.h"

#include <algorithm>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

bool IsTokenChar(char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal is given no end for b and would read past a
  // shorter one.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value lists token (Connection: keep-alive, Upgrade).
bool ListsToken(std::string_view value, std::string_view token) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    // At the last entry comma is npos and substr takes all that remains. Whole entries are
    // compared, so "keep-alive, Upgrade" lists upgrade but "upgrades" does not.
    if (EqualsIgnoringCase(Trim(value.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

HttpHead Refused(int status) {
  HttpHead head;
  head.state = HttpHead::State::kRefused;
  head.status = status;
  return head;
}

// "HTTP/d.d": 1.0 and 1.1 are read, any other version is not supported.
int CheckVersion(std::string_view version, bool& http11) {
  // The length is checked first, which makes the fixed indexes below valid. "HTTP/2.0" is well
  // formed and gets 505, while "HTTP/2" is too short and gets 400.
  if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' ||
      version[5] < '0' || version[5] > '9' || version[7] < '0' || version[7] > '9') {
    return 400;
  }
  if (version == "HTTP/1.1") {
    http11 = true;
    return 0;
  }
  return version == "HTTP/1.0" ? 0 : 505;
}

}  // namespace

HttpHead ParseHttpHead(std::string_view received) {
  // Empty lines before the request line are allowed.
  std::size_t start = 0;
  while (received.substr(start, 2) == kLineEnd) start += 2;
  const std::size_t end = received.find("\r\n\r\n", start);
  if (end == std::string_view::npos) {
    // A caller that looks at no more than kMaxHeadBytes would never see the end of such a head, so
    // waiting longer is pointless.
    return received.size() >= http_request::kMaxHeadBytes ? Refused(431) : HttpHead{};
  }
  if (end + 4 > http_request::kMaxHeadBytes) return Refused(431);
  HttpHead head;
  // Counted from the start of received, so it includes any empty lines skipped above.
  head.head_bytes = end + 4;
  // Keeps the "\r\n" of the last header but not the empty line, so every line in the loop has an
  // ending and line_end is always found.
  std::string_view rest = received.substr(start, end + 2 - start);
  bool first = true;
  bool connection_upgrade = false;
  bool upgrade_websocket = false;
  while (!rest.empty()) {
    const std::size_t line_end = rest.find(kLineEnd);
    const std::string_view line = rest.substr(0, line_end);
    rest.remove_prefix(line_end + 2);
    // The line was cut at "\r\n", so a '\r' or '\n' still inside it stands alone. Refusing it
    // keeps such bytes out of the stored target and host.
    if (line.find_first_of("\r\n") != std::string_view::npos || line.find('\0') != line.npos) {
      return Refused(400);
    }
    if (first) {
      first = false;
      const std::size_t space1 = line.find(' ');
      const std::size_t space2 = line.find(' ', space1 == line.npos ? line.npos : space1 + 1);
      // Exactly two spaces are accepted. In "GET / HTTP/1.1" they are at 3 and 5, so the target is
      // 5 - 3 - 1 = 1 character long.
      if (space1 == line.npos || space2 == line.npos || line.find(' ', space2 + 1) != line.npos) {
        return Refused(400);
      }
      const std::string_view method = line.substr(0, space1);
      const std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
      if (!IsToken(method) || target.empty()) return Refused(400);
      if (const int status = CheckVersion(line.substr(space2 + 1), head.http11); status != 0) {
        return Refused(status);
      }
      head.method = method;
      head.target = target;
      continue;
    }
    const std::size_t colon = line.find(':');
    // A space is no token character, so this also refuses a blank before the colon and a
    // continuation line that starts with one.
    if (colon == line.npos || !IsToken(line.substr(0, colon))) return Refused(400);
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Host")) {
      // With two Host headers it would be unclear which one the caller should check, so even equal
      // ones are refused.
      if (head.has_host) return Refused(400);
      head.has_host = true;
      head.host = value;
    } else if (EqualsIgnoringCase(name, "Content-Length")) {
      // Compared as text: "00" or an empty value also counts as a body.
      if (value != "0") head.has_body = true;
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
      head.has_body = true;
    } else if (EqualsIgnoringCase(name, "Connection")) {
      // Either header may come in several lines; one match among them is enough.
      connection_upgrade = connection_upgrade || ListsToken(value, "upgrade");
    } else if (EqualsIgnoringCase(name, "Upgrade")) {
      upgrade_websocket = upgrade_websocket || ListsToken(value, "websocket");
    }
  }
  head.websocket_upgrade = connection_upgrade && upgrade_websocket;
  head.state = HttpHead::State::kComplete;
  return head;
}
