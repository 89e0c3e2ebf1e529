/*
 * Checks how the settings chosen in the console become a port configuration, and how long bytes
 * take on the wire under such a configuration. ResolveLineSettings turns list positions into
 * QSerialPort values and throws SerialError for a choice it cannot honour. WireTime then works
 * from the resolved configuration alone, so its cases fill one in directly and skip the first
 * step.
 */
#include "serial/line_settings.h"

#include <gtest/gtest.h>

#include <chrono>

#include "serial/serial_error.h"
#include "tests/support/test_names.h"

namespace {

TEST(LineSettingsTest, DesignValuesAre9600EightNoneOneWithXonXoffUntilStartUp) {
  const LineSettings settings;
  EXPECT_EQ(settings.comm_name, "COM2");
  const PortConfiguration configuration = ResolveLineSettings(settings);
  EXPECT_EQ(configuration.baud_rate, 9600);
  EXPECT_EQ(configuration.data_bits, QSerialPort::Data8);
  EXPECT_EQ(configuration.parity, QSerialPort::NoParity);
  EXPECT_EQ(configuration.stop_bits, QSerialPort::OneStop);
  EXPECT_TRUE(configuration.outx_xon_xoff_flow);
  EXPECT_TRUE(configuration.inx_xon_xoff_flow);
}

// The fields hold positions in a list, not the values themselves: byte_size 3 means eight data
// bits and parity 1 means odd. Stop bits position 1 depends on the platform and has its own test
// at the end.
TEST(LineSettingsTest, SelectorIndexesMapOntoTheLineSettings) {
  LineSettings settings;
  const QSerialPort::DataBits data_bits[] = {QSerialPort::Data5, QSerialPort::Data6,
                                             QSerialPort::Data7, QSerialPort::Data8};
  for (int index = 0; index < 4; ++index) {
    settings.byte_size = index;
    EXPECT_EQ(ResolveLineSettings(settings).data_bits, data_bits[index]) << index;
  }
  const QSerialPort::Parity parities[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                          QSerialPort::EvenParity, QSerialPort::MarkParity,
                                          QSerialPort::SpaceParity};
  for (int index = 0; index < 5; ++index) {
    settings.parity = index;
    EXPECT_EQ(ResolveLineSettings(settings).parity, parities[index]) << index;
  }
  settings.stop_bits = 2;
  EXPECT_EQ(ResolveLineSettings(settings).stop_bits, QSerialPort::TwoStop);
}

struct Unusable {
  const char* what;
  // Breaks one field of otherwise default settings. Since the defaults resolve, a throw can be put
  // down to that field. The lambdas in the table capture nothing, which lets them convert to this
  // plain function pointer.
  void (*spoil)(LineSettings&);
};

class UnusableLineSettingsTest : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableLineSettingsTest, AreRefusedRatherThanReplaced) {
  LineSettings settings;
  GetParam().spoil(settings);
  EXPECT_THROW(ResolveLineSettings(settings), SerialError) << GetParam().what;
}

// The selector rows sit just outside both ends of their lists: with four data bit choices, 0 to 3
// are valid, so -1 and 4 are tried.
INSTANTIATE_TEST_SUITE_P(
    Table, UnusableLineSettingsTest,
    ::testing::Values(Unusable{"empty port name", [](LineSettings& s) { s.comm_name.clear(); }},
                      Unusable{"rate 0", [](LineSettings& s) { s.baud_rate = 0; }},
                      Unusable{"negative rate", [](LineSettings& s) { s.baud_rate = -9600; }},
                      Unusable{"no data bits selected", [](LineSettings& s) { s.byte_size = -1; }},
                      Unusable{"data bits past the list", [](LineSettings& s) { s.byte_size = 4; }},
                      Unusable{"no parity selected", [](LineSettings& s) { s.parity = -1; }},
                      Unusable{"parity past the list", [](LineSettings& s) { s.parity = 5; }},
                      Unusable{"no stop bits selected", [](LineSettings& s) { s.stop_bits = -1; }},
                      Unusable{"stop bits past the list",
                               [](LineSettings& s) { s.stop_bits = 3; }}),
    NameFromWhat());

struct WireTimeCase {
  qint32 rate;
  QSerialPort::DataBits data_bits;
  QSerialPort::Parity parity;
  QSerialPort::StopBits stop_bits;
  qint64 bytes;
  std::chrono::microseconds expected;
};

// The expected time is bytes times bits per byte divided by the rate, rounded up to a whole
// microsecond. Bits per byte are one start bit, the data bits, one parity bit if there is parity,
// and the stop bits. Twelve bytes of 1 + 7 + 1 + 2 = 11 bits make 132 bits, which take 110,000 us
// at 1200 baud.
TEST(LineSettingsTest, WireTimeCountsStartDataParityAndStopBitsAndNeverComesOutShort) {
  using std::chrono::microseconds;
  // The 115200 row checks rounding on a long transfer: 80,000 bytes of 11 bits are 880,000 bits,
  // or 7,638,888.9 us, which must come out as 7,638,889. No bytes take no time.
  const WireTimeCase cases[] = {
      {9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, 960,
       microseconds(1'000'000)},
      {9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, 1,
       microseconds(1042)},  // 1041.7, rounded up
      {1200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop, 12,
       microseconds(110'000)},  // 11 bits a byte
      {750, QSerialPort::Data5, QSerialPort::NoParity, QSerialPort::OneAndHalfStop, 100,
       microseconds(1'000'000)},  // 7.5 bits a byte
      {115200, QSerialPort::Data8, QSerialPort::MarkParity, QSerialPort::OneStop, 80'000,
       microseconds(7'638'889)},
      {9600, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, 0, microseconds(0)},
  };
  for (const WireTimeCase& c : cases) {
    // Filled in by hand, so the row with one and a half stop bits also runs where
    // ResolveLineSettings refuses that choice.
    PortConfiguration configuration;
    configuration.baud_rate = c.rate;
    configuration.data_bits = c.data_bits;
    configuration.parity = c.parity;
    configuration.stop_bits = c.stop_bits;
    EXPECT_EQ(WireTime(configuration, c.bytes), c.expected) << c.rate << " baud, " << c.bytes;
  }
}

// The same selector position resolves on Windows and throws elsewhere. A caller therefore has to
// expect SerialError even for a position that is within the list.
TEST(LineSettingsTest, OneAndAHalfStopBitsOnlyWhereTheLineSendsThem) {
  LineSettings settings;
  settings.stop_bits = 1;
#ifdef _WIN32
  EXPECT_EQ(ResolveLineSettings(settings).stop_bits, QSerialPort::OneAndHalfStop);
#else
  // termios has no 1.5 stop bits; Qt would silently send 1.
  EXPECT_THROW(ResolveLineSettings(settings), SerialError);
#endif
}

}  // namespace
