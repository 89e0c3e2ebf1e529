/*
 * Looks for known marks in a User-Agent text and joins the browser and system names found. Both
 * tables are searched in order by FirstFound, so an entry's place matters as much as its text.
 */
#include "remote/phone_browser.h"

#include <QLatin1StringView>

namespace {

// token is searched for as Latin-1; name is read as UTF-8 and may hold Chinese.
struct Mark {
  const char* token;
  const char* name;
};

// First match wins: browsers built on Chrome carry "Chrome/" and "Safari/" as well, and Chrome
// carries "Safari/".
constexpr Mark kBrowsers[] = {
    {"MicroMessenger/", "微信"}, {"Edg", "Edge"},
    {"OPR/", "Opera"},           {"SamsungBrowser/", "Samsung Internet"},
    {"Firefox/", "Firefox"},     {"FxiOS/", "Firefox"},
    {"CriOS/", "Chrome"},        {"Chrome/", "Chrome"},
    {"Chromium/", "Chromium"},   {"Safari/", "Safari"},
};
// iPhone and iPad browsers also say "like Mac OS X", and Android ones say "Linux", so the narrower
// marks come first.
constexpr Mark kSystems[] = {
    {"iPhone", "iPhone"}, {"iPad", "iPad"},     {"Android", "Android"}, {"Windows", "Windows"},
    {"Mac OS X", "Mac"},  {"CrOS", "ChromeOS"}, {"Linux", "Linux"},
};

template <std::size_t N>
const char* FirstFound(const QString& text, const Mark (&marks)[N]) {
  for (const Mark& mark : marks) {
    if (text.contains(QLatin1StringView(mark.token))) return mark.name;
  }
  return nullptr;
}

}  // namespace

QString DescribeBrowser(const QString& user_agent) {
  const char* browser = FirstFound(user_agent, kBrowsers);
  const char* system = FirstFound(user_agent, kSystems);
  QString text = browser ? QString::fromUtf8(browser) : QStringLiteral("未知浏览器");
  if (system) text += QStringLiteral("（%1）").arg(QString::fromUtf8(system));
  return text;
}
