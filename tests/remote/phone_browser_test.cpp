// The short browser names the 远程控制 window lists phones by.
#include "remote/phone_browser.h"

#include <gtest/gtest.h>

#include "tests/support/test_names.h"

namespace {

struct BrowserRow {
  const char* what;
  const char* user_agent;
  const char* shown;
};

class PhoneBrowserTest : public ::testing::TestWithParam<BrowserRow> {};

TEST_P(PhoneBrowserTest, NamesTheBrowserAndItsSystem) {
  // Both strings are UTF-8 literals, so both go through fromUtf8; the expected labels are not
  // plain ASCII.
  EXPECT_EQ(DescribeBrowser(QString::fromUtf8(GetParam().user_agent)),
            QString::fromUtf8(GetParam().shown));
}

// The names overlap inside the strings, so a match on one token is not enough: Edge also says
// Chrome and Safari, WeChat on Android also says Chrome, and Chrome itself says Safari. Systems do
// the same, with Linux inside the Android strings and Mac OS X inside the iPhone and iPad ones.
// Chrome on an iPad appears as CriOS. An empty string gives the unknown label alone, with no
// system in brackets.
INSTANTIATE_TEST_SUITE_P(
    Table, PhoneBrowserTest,
    ::testing::Values(
        BrowserRow{"chrome on android",
                   "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like "
                   "Gecko) Chrome/120.0.0.0 Mobile Safari/537.36",
                   "Chrome（Android）"},
        BrowserRow{"safari on an iphone",
                   "Mozilla/5.0 (iPhone; CPU iPhone OS 17_1 like Mac OS X) AppleWebKit/605.1.15 "
                   "(KHTML, like Gecko) Version/17.1 Mobile/15E148 Safari/604.1",
                   "Safari（iPhone）"},
        BrowserRow{"chrome on an ipad",
                   "Mozilla/5.0 (iPad; CPU OS 17_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
                   "like Gecko) CriOS/120.0.6099.119 Mobile/15E148 Safari/604.1",
                   "Chrome（iPad）"},
        BrowserRow{"wechat on android",
                   "Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/116.0 Mobile Safari/537.36 MicroMessenger/8.0.44",
                   "微信（Android）"},
        BrowserRow{"edge on windows",
                   "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                   "Gecko) Chrome/120.0 Safari/537.36 Edg/120.0",
                   "Edge（Windows）"},
        BrowserRow{"firefox on linux",
                   "Mozilla/5.0 (X11; Linux x86_64; rv:121.0) Gecko/20100101 Firefox/121.0",
                   "Firefox（Linux）"},
        BrowserRow{"none sent", "", "未知浏览器"}),
    NameFromWhat());

}  // namespace
