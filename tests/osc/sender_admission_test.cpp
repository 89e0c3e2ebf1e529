// Who may drive the console: the list as a user types it, and the rule applied to senders.
#include "osc/socket/sender_admission.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_names.h"

namespace {

// One row for ReadSenderAddress. Keep what distinct between rows, since googletest rejects
// duplicate parameterized test names.
struct AddressCase {
  std::string what;
  std::string text;
  std::string canonical;  // empty: not an address
};

// The canonical column is what QHostAddress::toString gives back, so it may differ from the text.
// In 1:0:0:2:0:0:0:3 the run of three zeros becomes the gap and the run of two is written out,
// giving 1:0:0:2::3. A gap beside eight groups is refused, as no group is left for it to stand
// for.
const std::vector<AddressCase> kAddressCases = {
    {"ipv4", "192.168.1.20", "192.168.1.20"},
    {"ipv4 ends", "0.0.0.0", "0.0.0.0"},
    {"ipv4 octet too big", "192.168.1.256", ""},
    {"ipv4 leading zero", "192.168.01.2", ""},
    {"ipv4 three parts", "192.168.1", ""},
    {"ipv4 five parts", "1.2.3.4.5", ""},
    {"ipv4 empty part", "1..3.4", ""},
    {"ipv4 trailing dot", "1.2.3.4.", ""},
    {"ipv6 loopback", "::1", "::1"},
    {"ipv6 full", "fe80:0:0:0:0:0:0:1", "fe80::1"},
    {"ipv6 upper case", "FD00::AB", "fd00::ab"},
    {"ipv6 brackets", "[fe80::1]", "fe80::1"},
    {"ipv6 zone dropped", "fe80::1%eth0", "fe80::1"},
    {"ipv6 empty zone", "fe80::1%", ""},
    {"ipv6 ipv4 tail", "::ffff:10.0.0.1", "10.0.0.1"},
    {"ipv6 two gaps", "fe80::1::2", ""},
    {"ipv6 nine groups", "1:2:3:4:5:6:7:8:9", ""},
    {"ipv6 seven groups", "1:2:3:4:5:6:7", ""},
    {"ipv6 gap with eight groups", "1:2:3:4::5:6:7:8", ""},
    {"ipv6 group too long", "fe80::12345", ""},
    {"ipv6 not hex", "fe80::g", ""},
    {"ipv6 single zero kept", "1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},
    {"ipv6 longest zero run", "1:0:0:2:0:0:0:3", "1:0:0:2::3"},
    {"host name", "tablet.local", ""},
    {"empty", "", ""},
};

class AddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, ReadAndWritten) {
  const std::optional<QHostAddress> address =
      ReadSenderAddress(QString::fromStdString(GetParam().text));
  if (GetParam().canonical.empty()) {
    EXPECT_FALSE(address);
  } else {
    // Must be an ASSERT: the next line dereferences the optional, which is undefined when it is
    // empty.
    ASSERT_TRUE(address);
    EXPECT_EQ(address->toString().toStdString(), GetParam().canonical);
  }
}

INSTANTIATE_TEST_SUITE_P(Text, AddressTest, ::testing::ValuesIn(kAddressCases), NameFromWhat());

struct ListCase {
  std::string what;
  std::string text;
  std::vector<std::string> admitted;  // canonical, in order
  // The entry as it was typed, with the reason it was turned down, in the order of the text.
  std::vector<std::pair<std::string, SenderEntryProblem>> invalid;
};

const std::vector<ListCase> kListCases = {
    {"empty", "", {}, {}},
    {"blanks only", " \n\t ", {}, {}},
    {"separators",
     "10.0.0.1, 10.0.0.2;10.0.0.3\n10.0.0.4 fd00::5",
     {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4", "fd00::5"},
     {}},
    {"full-width separators",
     "10.0.0.1\xEF\xBC\x8C"
     "10.0.0.2\xEF\xBC\x9B"
     "10.0.0.3\xE3\x80\x81"
     "10.0.0.4",
     {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"},
     {}},
    {"duplicates once", "192.168.0.9, 192.168.0.9, ::ffff:192.168.0.9", {"192.168.0.9"}, {}},
    {"every local range",
     "127.0.0.1 10.1.2.3 172.16.0.1 172.31.255.255 192.168.5.5 169.254.1.1 ::1 fe80::1 fc00::1",
     {"127.0.0.1", "10.1.2.3", "172.16.0.1", "172.31.255.255", "192.168.5.5", "169.254.1.1", "::1",
      "fe80::1", "fc00::1"},
     {}},
    {"not local",
     "8.8.8.8 172.32.0.1 0.0.0.0 255.255.255.255 224.0.0.1 2001:db8::1 ::",
     {},
     {{"8.8.8.8", SenderEntryProblem::kNotLocal},
      {"172.32.0.1", SenderEntryProblem::kNotLocal},
      {"0.0.0.0", SenderEntryProblem::kNotLocal},
      {"255.255.255.255", SenderEntryProblem::kNotLocal},
      {"224.0.0.1", SenderEntryProblem::kNotLocal},
      {"2001:db8::1", SenderEntryProblem::kNotLocal},
      {"::", SenderEntryProblem::kNotLocal}}},
    {"typos reported, the rest kept",
     "192.168.1.10, 192.168.1.1O, ipad",
     {"192.168.1.10"},
     {{"192.168.1.1O", SenderEntryProblem::kNotAnAddress},
      {"ipad", SenderEntryProblem::kNotAnAddress}}},
    {"ranges are not taken",
     "192.168.1.0/24",
     {},
     {{"192.168.1.0/24", SenderEntryProblem::kNotAnAddress}}},
};

class ListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ListTest, Parsed) {
  const SenderList list = ParseSenderList(QString::fromStdString(GetParam().text));
  std::vector<std::string> admitted;
  for (const QHostAddress& a : list.addresses) admitted.push_back(a.toString().toStdString());
  EXPECT_EQ(admitted, GetParam().admitted);
  std::vector<std::pair<std::string, SenderEntryProblem>> invalid;
  for (const SenderEntryError& e : list.invalid)
    invalid.push_back({e.entry.toStdString(), e.problem});
  EXPECT_EQ(invalid, GetParam().invalid);
}

INSTANTIATE_TEST_SUITE_P(Typed, ListTest, ::testing::ValuesIn(kListCases), NameFromWhat());

QHostAddress At(const std::string& text) { return QHostAddress(QString::fromStdString(text)); }

struct AdmitCase {
  std::string what;
  bool this_pc_only;
  // Not read when this_pc_only is true.
  std::string list;
  std::string sender;
  bool admitted;
};

const std::vector<AdmitCase> kAdmitCases = {
    {"default admits this pc", true, "", "127.0.0.1", true},
    {"default admits all of loopback", true, "", "127.5.0.9", true},
    {"default admits ipv6 loopback", true, "", "::1", true},
    {"default admits mapped loopback", true, "", "::ffff:127.0.0.1", true},
    {"default refuses the network", true, "", "192.168.1.20", false},
    {"listed admits its address", false, "192.168.1.20 192.168.1.21", "192.168.1.21", true},
    {"listed from a dual-stack socket", false, "192.168.1.20", "::ffff:192.168.1.20", true},
    {"listed refuses others", false, "192.168.1.20", "192.168.1.22", false},
    {"listed refuses this pc unless listed", false, "192.168.1.20", "127.0.0.1", false},
    {"listed this pc", false, "127.0.0.1", "127.0.0.1", true},
    {"an empty list admits nobody", false, "", "192.168.1.20", false},
    {"an empty list admits not even this pc", false, "", "127.0.0.1", false},
    {"a list of typos admits nobody", false, "ipad, 8.8.8.8", "8.8.8.8", false},
};

class AdmitTest : public ::testing::TestWithParam<AdmitCase> {};

TEST_P(AdmitTest, Sender) {
  const AdmitCase& c = GetParam();
  // Only the addresses of the parsed list reach the rule; its invalid entries are dropped here,
  // and ListTest covers them.
  const OscSenderAdmission admission =
      c.this_pc_only
          ? OscSenderAdmission::ThisPcOnly()
          : OscSenderAdmission::Listed(ParseSenderList(QString::fromStdString(c.list)).addresses);
  EXPECT_EQ(admission.Admits(At(c.sender)), c.admitted);
}

INSTANTIATE_TEST_SUITE_P(Rule, AdmitTest, ::testing::ValuesIn(kAdmitCases), NameFromWhat());

}  // namespace
