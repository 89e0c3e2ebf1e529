// The streaming frame decoder: every command frame whole, byte by byte, split at every
// offset, and among garbage.
#include "protocol/frame_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "protocol/frames.h"

// Stands outside the unnamed namespace because gtest finds PrintTo through the namespace of the
// type, and DecodedFrame is global. Just the raw bytes are printed, so frames that differ only in
// command or parameters look alike in a failure.
void PrintTo(const DecodedFrame& frame, std::ostream* os) {
  *os << "{" << BytesToHexText(frame.raw) << "}";
}

namespace {

Bytes Hex(std::string_view text) { return HexTextToBytes(text); }

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Builds the expected frame from the layout without using the decoder: three header bytes, the
// command at index 3, the parameters, and one terminator. AC 25 26 0B 01 0D gives command 0B and
// parameters 01. The shortest valid input is five bytes, where the parameter range is empty.
DecodedFrame Frame(const Bytes& raw) {
  DecodedFrame frame;
  frame.command = raw.at(3);
  frame.parameters.assign(raw.begin() + 4, raw.end() - 1);
  frame.raw = raw;
  return frame;
}

// Everything observable after a stream has been fed, in one value, so that a test can compare
// frames and counters at once.
struct Result {
  std::vector<DecodedFrame> frames;
  std::size_t skipped = 0;
  std::size_t bad = 0;
  std::size_t count = 0;
  std::size_t pending = 0;
  // Compares every member, so a field added here takes part in all the tests that use Decode.
  bool operator==(const Result&) const = default;
};

void PrintTo(const Result& r, std::ostream* os) {
  *os << "frames:";
  for (const auto& f : r.frames) *os << " {" << BytesToHexText(f.raw) << "}";
  *os << " skipped " << r.skipped << " bad " << r.bad << " count " << r.count << " pending "
      << r.pending;
}

// Feeds stream in chunks of the given sizes (the rest in one last chunk) and checks the
// invariants that hold after every chunk.
Result Decode(const Bytes& stream, const std::vector<std::size_t>& chunk_sizes = {}) {
  FrameDecoder decoder;
  Result result;
  std::size_t offset = 0;
  std::size_t raw_bytes = 0;
  // Captures by reference: each call moves offset on and adds to the running totals, so the checks
  // below cover everything fed so far and not just the last chunk.
  auto feed = [&](std::size_t size) {
    const auto frames = decoder.Feed(std::span(stream).subspan(offset, size));
    offset += size;
    for (const auto& frame : frames) raw_bytes += frame.raw.size();
    result.frames.insert(result.frames.end(), frames.begin(), frames.end());
    // A frame of the greatest length has to be accepted or rejected as soon as its last byte is
    // there, so what waits is shorter than that.
    EXPECT_LT(decoder.pending_bytes(), FrameDecoder::kMaxFrameLength);
    // Every byte fed is in exactly one place: in a returned frame, skipped, or pending. A byte
    // lost or counted twice during a resync shows up here at the chunk where it happens.
    EXPECT_EQ(raw_bytes + decoder.skipped_bytes() + decoder.pending_bytes(), offset);
    EXPECT_EQ(decoder.frames(), result.frames.size());
  };
  // Clamped to what is left, so sizes that add up to more than the stream do no harm.
  for (std::size_t size : chunk_sizes) feed(std::min(size, stream.size() - offset));
  // When the chunks have used up the stream this feeds an empty span, which must change nothing.
  feed(stream.size() - offset);
  result.skipped = decoder.skipped_bytes();
  result.bad = decoder.bad_frames();
  result.count = decoder.frames();
  result.pending = decoder.pending_bytes();
  return result;
}

Result ByteByByte(const Bytes& stream) {
  return Decode(stream, std::vector<std::size_t>(stream.size(), 1));
}

// Every command frame: the worked examples and the edge cases.
std::vector<Bytes> AllFrames() {
  return {
      Hex("AC 25 26 0A 00 01 FF 0D"),  // channel 1 at full
      Hex("AC 25 26 0A 00 13 9B 0D"),  // channel 19, position 100
      Hex("AC 25 26 0A 02 00 00 0D"),  // channel 512 at zero
      Hex("AC 25 26 0B 01 0D"),        // 256 channels
      Hex("AC 25 26 0E 0D 0D"),        // break 130 us
      Hex("AC 25 26 0F 03 0D"),        // mark after break 30 us
      Hex("AC 25 26 0C 0D"),           // clear all
      Hex("AC 25 26 0A 00 0D 80 0D"),  // channel 13
      Hex("AC 25 26 0A 01 2C 0D 0D"),  // level 13
      Hex("AC 25 26 0A 00 0D 0D 0D"),  // channel 13 at level 13
      Hex("AC 25 26 0A 00 07 00 0D"),  // position 255 sends level 00
      Hex("AC 25 26 0A AC 25 26 0D"),  // parameters that look like a header
      Hex("AC 25 26 0A AC AC AC 0D"),  // parameters equal to AC
      Hex("AC 25 26 0B 00 0D"),       Hex("AC 25 26 0B 02 0D"), Hex("AC 25 26 0B FF 0D"),
      Hex("AC 25 26 0E 09 0D"),       Hex("AC 25 26 0E 11 0D"), Hex("AC 25 26 0E 08 0D"),
      Hex("AC 25 26 0F 01 0D"),       Hex("AC 25 26 0F 07 0D"), Hex("AC 25 26 0F 00 0D"),
      Hex("AC 25 26 0B AC 0D"),       Hex("AC 25 26 0F 0D 0D"),
  };
}

std::vector<DecodedFrame> Frames(const std::vector<Bytes>& raws) {
  std::vector<DecodedFrame> frames;
  for (const Bytes& raw : raws) frames.push_back(Frame(raw));
  return frames;
}

// The result of a stream made of these frames and nothing else. The values follow the member order
// of Result: no skipped bytes, no bad frames, one count per frame, nothing pending.
Result Clean(const std::vector<Bytes>& raws) { return {Frames(raws), 0, 0, raws.size(), 0}; }

TEST(FrameDecoder, EachFrameWhole) {
  for (const Bytes& raw : AllFrames()) {
    SCOPED_TRACE(BytesToHexText(raw));
    const Result result = Decode(raw);
    EXPECT_EQ(result, Clean({raw}));
    // Must stop the test on failure, because the lines after it index the first frame.
    ASSERT_EQ(result.frames.size(), 1u);
    EXPECT_EQ(result.frames[0].command, raw[3]);
    EXPECT_EQ(result.frames[0].parameters.size(), ParameterCount(raw[3]).value());
  }
}

TEST(FrameDecoder, DecodedFieldsOfTheWorkedExamples) {
  // The break's parameter is 0D, the same value as the terminator, so its frame ends in 0D 0D and
  // has to be told apart by length.
  const Result result = Decode(Concat({SetChannelFrame(19, 155), ClearAllFrame(), BreakFrame(4)}));
  ASSERT_EQ(result.frames.size(), 3u);
  EXPECT_EQ(result.frames[0].command, command::kSetChannel);
  EXPECT_EQ(result.frames[0].parameters, (Bytes{0x00, 0x13, 0x9B}));
  EXPECT_EQ(result.frames[1].command, command::kClearAll);
  EXPECT_EQ(result.frames[1].parameters, Bytes{});
  EXPECT_EQ(result.frames[2].command, command::kBreak);
  EXPECT_EQ(result.frames[2].parameters, Bytes{0x0D});
}

TEST(FrameDecoder, EachFrameByteByByte) {
  for (const Bytes& raw : AllFrames()) {
    SCOPED_TRACE(BytesToHexText(raw));
    FrameDecoder decoder;
    // Stops before the last byte. Until that byte arrives no frame may come out and every byte fed
    // so far must be pending; the terminator then releases the frame.
    for (std::size_t i = 0; i + 1 < raw.size(); ++i) {
      EXPECT_TRUE(decoder.Feed(std::span(raw).subspan(i, 1)).empty());
      EXPECT_EQ(decoder.pending_bytes(), i + 1);
    }
    EXPECT_EQ(decoder.Feed(std::span(raw).last(1)), Frames({raw}));
    EXPECT_EQ(decoder.pending_bytes(), 0u);
    EXPECT_EQ(decoder.skipped_bytes(), 0u);
  }
}

TEST(FrameDecoder, EachFrameSplitAtEveryOffset) {
  for (const Bytes& raw : AllFrames()) {
    // Both ends are included, so one of the two chunks is empty at offset 0 and at the full
    // length.
    for (std::size_t at = 0; at <= raw.size(); ++at) {
      SCOPED_TRACE(BytesToHexText(raw) + " split at " + std::to_string(at));
      EXPECT_EQ(Decode(raw, {at}), Clean({raw}));
    }
  }
}

TEST(FrameDecoder, AllFramesInOneStreamWholeByteByByteAndSplitAnywhere) {
  const std::vector<Bytes> raws = AllFrames();
  Bytes stream;
  for (const Bytes& raw : raws) stream.insert(stream.end(), raw.begin(), raw.end());
  const Result expected = Clean(raws);
  EXPECT_EQ(Decode(stream), expected);
  EXPECT_EQ(ByteByByte(stream), expected);
  for (std::size_t at = 0; at <= stream.size(); ++at) {
    // ASSERT ends the test at the first bad split, which keeps one fault from being reported for
    // every offset.
    ASSERT_EQ(Decode(stream, {at}), expected) << "split at " << at;
  }
  // Three chunks: up to a, the next b bytes, and the rest. The first cut moves in steps of three,
  // which keeps the number of pairs down, while the second takes every position after it.
  for (std::size_t a = 0; a <= stream.size(); a += 3) {
    for (std::size_t b = 0; a + b <= stream.size(); ++b) {
      ASSERT_EQ(Decode(stream, {a, b}), expected) << "split at " << a << " and " << a + b;
    }
  }
}

TEST(FrameDecoder, BuiltFramesDecodeBack) {
  std::vector<Bytes> raws;
  // Steps of 7 from 1 land on 512 exactly (1 + 73 * 7), so both ends of the channel range are
  // built. The levels in steps of 13 include 13 itself, the value of the terminator.
  for (int channel = 1; channel <= 512; channel += 7) {
    for (int level = 0; level <= 255; level += 13) raws.push_back(SetChannelFrame(channel, level));
  }
  // Here and in the next two loops, index -1 must also build a whole frame that the decoder
  // accepts, as it is expected back like the others.
  for (int index = -1; index <= 2; ++index) raws.push_back(ChannelCountFrame(index));
  for (int index = -1; index <= 8; ++index) raws.push_back(BreakFrame(index));
  for (int index = -1; index <= 6; ++index) raws.push_back(MarkAfterBreakFrame(index));
  raws.push_back(ClearAllFrame());
  Bytes stream;
  for (const Bytes& raw : raws) stream.insert(stream.end(), raw.begin(), raw.end());
  EXPECT_EQ(Decode(stream), Clean(raws));
  EXPECT_EQ(ByteByByte(stream), Clean(raws));
}

TEST(FrameDecoder, GarbageBetweenFramesIsSkippedAndCounted) {
  const Bytes garbage[] = {
      Hex("00"),
      Hex("FF FF FF"),
      Hex("0D 0D"),
      Hex("25 26"),
      Hex("AC"),           // a lone AC
      Hex("AC 25"),        // a header cut short
      Hex("AC AC 25"),     // AC before a header cut short
      Hex("AC 25 AC 25"),  // two headers cut short
      Hex("26 0A 00 01 FF 0D"),
      Hex("41 42 43 0D 0A"),
  };
  for (const Bytes& junk : garbage) {
    SCOPED_TRACE("garbage " + BytesToHexText(junk));
    for (const Bytes& raw : AllFrames()) {
      // The garbage stands before, between and after two frames, so the decoder has to find its
      // way back from it twice and finish on it once.
      const Bytes stream = Concat({junk, raw, junk, raw, junk});
      Result expected = Clean({raw, raw});
      // The trailing garbage's last bytes may be the start of a header, still pending.
      std::size_t trailing_pending = 0;
      // The stream ends with the garbage, so a final AC, or a final AC 25, could still grow into a
      // header and is held back instead of being skipped.
      if (junk.back() == 0xAC) {
        trailing_pending = 1;
      } else if (junk.size() >= 2 && junk.end()[-2] == 0xAC && junk.back() == 0x25) {
        trailing_pending = 2;
      }
      // For AC AC 25 the three copies make 9 bytes; the last two are pending, which leaves 7
      // skipped. No bad frames are expected, since a header that was never completed does not
      // count as a frame.
      expected.skipped = 3 * junk.size() - trailing_pending;
      expected.pending = trailing_pending;
      EXPECT_EQ(Decode(stream), expected);
      EXPECT_EQ(ByteByByte(stream), expected);
    }
  }
}

TEST(FrameDecoder, ZeroDInsideParametersIsData) {
  const Bytes raw = Hex("AC 25 26 0A 00 0D 0D 0D");
  // The frame has three parameters, so the first two 0D bytes after 00 are data and the third ends
  // it. A decoder that searched for 0D would cut the frame short.
  const Result result = ByteByByte(Concat({raw, Hex("AC 25 26 0E 0D 0D")}));
  EXPECT_EQ(result, Clean({raw, Hex("AC 25 26 0E 0D 0D")}));
  EXPECT_EQ(result.frames[0].parameters, (Bytes{0x00, 0x0D, 0x0D}));
}

TEST(FrameDecoder, UnknownCommandCodeIsSkippedAndCounted) {
  const Bytes good = Hex("AC 25 26 0C 0D");
  for (int code = 0; code < 256; ++code) {
    // Codes with a known parameter count belong to real commands and are covered elsewhere.
    if (ParameterCount(static_cast<std::uint8_t>(code))) continue;
    SCOPED_TRACE("code " + std::to_string(code));
    const Bytes bad = {0xAC, 0x25, 0x26, static_cast<std::uint8_t>(code), 0x0D};
    Result expected = Clean({good, good});
    // The whole of the bad sequence is skipped, including its final 0D, which means nothing
    // without a frame. This also holds for code AC: it might begin a new header, but the 0D after
    // it rules that out.
    expected.skipped = bad.size();
    expected.bad = 1;
    const Bytes stream = Concat({good, bad, good});
    EXPECT_EQ(Decode(stream), expected);
    EXPECT_EQ(ByteByByte(stream), expected);
  }
}

TEST(FrameDecoder, UnknownCodeThatStartsTheNextHeader) {
  // The code byte AC begins the real header: AC 25 26 | AC 25 26 0C 0D.
  const Result result = Decode(Hex("AC 25 26 AC 25 26 0C 0D"));
  Result expected = Clean({Hex("AC 25 26 0C 0D")});
  // Just the three bytes of the first header are skipped. Had the unknown code been thrown away
  // with them, the real frame would have lost its first byte.
  expected.skipped = 3;
  expected.bad = 1;
  EXPECT_EQ(result, expected);
}

TEST(FrameDecoder, MissingTerminatorFollowedByAGoodFrame) {
  // Each case is one damaged frame followed by a good one, and skipped is the number of bytes
  // before the good one. In AC 25 26 0A 00 AC 25 26 0C 0D the first frame would be eight bytes
  // long and end in 26 instead of 0D. It is rejected, and the search finds the header at offset 5,
  // inside those eight bytes.
  const struct {
    const char* stream;
    const char* good;
    std::size_t skipped;
  } cases[] = {
      // The next frame follows the cut-short one.
      {"AC 25 26 0B 01   AC 25 26 0C 0D", "AC 25 26 0C 0D", 5},
      {"AC 25 26 0C      AC 25 26 0B 02 0D", "AC 25 26 0B 02 0D", 4},
      {"AC 25 26 0E 0D 0E AC 25 26 0E 0D 0D", "AC 25 26 0E 0D 0D", 6},
      {"AC 25 26 0A 00 01 FF  AC 25 26 0A 00 01 FF 0D", "AC 25 26 0A 00 01 FF 0D", 7},
      // The next header begins inside the bytes the rejected frame would have taken: resync
      // starts right after the rejected header's first byte, not after the rejected frame.
      {"AC 25 26 0A 00  AC 25 26 0C 0D", "AC 25 26 0C 0D", 5},
      {"AC 25 26 0A  AC 25 26 0B 01 0D", "AC 25 26 0B 01 0D", 4},
      {"AC 25 26 0A 01 02  AC 25 26 0F 03 0D", "AC 25 26 0F 03 0D", 6},
      {"AC 25 26 0A  AC 25 26 0A 00 13 9B 0D", "AC 25 26 0A 00 13 9B 0D", 4},
      {"AC 25 26 0B  AC 25 26 0C 0D", "AC 25 26 0C 0D", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stream);
    const Bytes stream = Hex(c.stream);
    Result expected = Clean({Hex(c.good)});
    expected.skipped = c.skipped;
    expected.bad = 1;
    EXPECT_EQ(Decode(stream), expected);
    EXPECT_EQ(ByteByByte(stream), expected);
    // Cutting at every offset shows that resync gives the same result when the rejected bytes
    // arrived in different chunks.
    for (std::size_t at = 0; at <= stream.size(); ++at) {
      EXPECT_EQ(Decode(stream, {at}), expected) << "split at " << at;
    }
  }
}

TEST(FrameDecoder, NestedFalseStarts) {
  // A bad 0A frame whose bytes hold a second bad frame, then the real one.
  const Bytes stream = Hex("AC 25 26 0A AC 25 26 0B 07 AC 25 26 0C 0D");
  Result expected = Clean({Hex("AC 25 26 0C 0D")});
  expected.skipped = 9;
  expected.bad = 2;
  EXPECT_EQ(Decode(stream), expected);
  EXPECT_EQ(ByteByByte(stream), expected);
}

TEST(FrameDecoder, HeaderSplitAcrossChunks) {
  FrameDecoder decoder;
  EXPECT_TRUE(decoder.Feed(Hex("00 AC")).empty());
  EXPECT_TRUE(decoder.Feed(Hex("25")).empty());
  EXPECT_EQ(decoder.pending_bytes(), 2u);
  // This chunk completes one frame and already holds the first two bytes of the next, which must
  // be kept for the following call.
  EXPECT_EQ(decoder.Feed(Hex("26 0C 0D AC 25")), Frames({Hex("AC 25 26 0C 0D")}));
  EXPECT_EQ(decoder.Feed(Hex("26 0B 02 0D")), Frames({Hex("AC 25 26 0B 02 0D")}));
  EXPECT_TRUE(decoder.Feed(Hex("AC")).empty());
  EXPECT_TRUE(decoder.Feed(Hex("25 26 0A 00")).empty());
  EXPECT_TRUE(decoder.Feed(Bytes{}).empty());
  // This 0D is the second parameter of a frame that began two chunks earlier, so it must not end
  // it. The next chunk brings the third parameter and the terminator.
  EXPECT_TRUE(decoder.Feed(Hex("0D")).empty());
  EXPECT_EQ(decoder.Feed(Hex("0D 0D")), Frames({Hex("AC 25 26 0A 00 0D 0D 0D")}));
  // The one skipped byte is the 00 at the very start; header bytes that waited between chunks are
  // not counted.
  EXPECT_EQ(decoder.skipped_bytes(), 1u);
  EXPECT_EQ(decoder.bad_frames(), 0u);
  EXPECT_EQ(decoder.frames(), 3u);
}

TEST(FrameDecoder, IncompleteFrameWaitsForMoreBytes) {
  FrameDecoder decoder;
  EXPECT_TRUE(decoder.Feed(Hex("AC 25 26 0A 00 01 FF")).empty());
  // Seven of the eight bytes are there and the terminator is missing, so they are pending and not
  // yet counted as skipped.
  EXPECT_EQ(decoder.pending_bytes(), 7u);
  EXPECT_EQ(decoder.skipped_bytes(), 0u);
  EXPECT_EQ(decoder.Feed(Hex("0D")), Frames({Hex("AC 25 26 0A 00 01 FF 0D")}));
}

TEST(FrameDecoder, EmptyChunks) {
  FrameDecoder decoder;
  EXPECT_TRUE(decoder.Feed({}).empty());
  EXPECT_EQ(decoder.pending_bytes(), 0u);
  EXPECT_EQ(decoder.skipped_bytes(), 0u);
  EXPECT_EQ(decoder.frames(), 0u);
}

TEST(FrameDecoder, MemoryStaysBoundedOnEndlessFalseStarts) {
  FrameDecoder decoder;
  // Eight bytes, the full length of a 0A frame, with FF in the place of the terminator. Each round
  // is therefore rejected as soon as it is complete.
  const Bytes false_start = Hex("AC 25 26 0A 00 01 FF FF");  // never terminated
  for (int i = 0; i < 10000; ++i) {
    EXPECT_TRUE(decoder.Feed(false_start).empty());
    ASSERT_LT(decoder.pending_bytes(), FrameDecoder::kMaxFrameLength);
  }
  EXPECT_EQ(decoder.bad_frames(), 10000u);
  // The skipped count equals everything fed, so nothing carries over from one round to the next.
  EXPECT_EQ(decoder.skipped_bytes(), 10000u * false_start.size());
  Bytes headers;
  for (int i = 0; i < 10000; ++i) headers.insert(headers.end(), {0xAC, 0x25});
  // 20000 bytes in one chunk, with AC 25 repeated and 26 never following. Each pair is given up
  // when the next AC arrives, and the last pair alone stays pending.
  EXPECT_TRUE(decoder.Feed(headers).empty());
  EXPECT_EQ(decoder.pending_bytes(), 2u);
}

}  // namespace
