// Decoding untrusted picture bytes: PNG and JPEG only, the size checked
// before decoding, and no image (never a crash) for anything else.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <thread>

#include "engine/ui/image_decoder.h"
#include "engine/ui/picture_decode.h"
#include "support/pictures.h"

namespace {

using engine::DecodeImage;
using engine::ImageFormat;
using engine::ReadImageHeader;
using testing_support::WithClaimedSize;

// The encoders in testing_support make the input, so each expected value follows from the size
// asked for. The header is read first, without decoding, and must agree with what the full decode
// then reports.
TEST(ImageDecoderTest, DecodesPngAndJpegPixels) {
  const std::string png = testing_support::EncodePng(3, 2);
  const std::string jpeg = testing_support::EncodeJpeg(16, 8);
  ASSERT_FALSE(png.empty());
  ASSERT_FALSE(jpeg.empty());
  EXPECT_EQ(ReadImageHeader(png).format, ImageFormat::Png);
  EXPECT_EQ(ReadImageHeader(jpeg).format, ImageFormat::Jpeg);
  EXPECT_EQ(ReadImageHeader(jpeg).width, 16);
  EXPECT_EQ(ReadImageHeader(jpeg).height, 8);

  std::string error;
  auto image = DecodeImage(png, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 3);
  EXPECT_EQ(image->height, 2);
  // Three by two pixels at four bytes each is 24 bytes. This has to be an ASSERT, because the
  // pointer below reaches into the buffer and would run off a shorter one.
  ASSERT_EQ(image->rgba.size(), 3u * 2u * 4u);
  // Pixel (2, 1): red 80, green 40, blue 200, opaque; rows top to bottom.
  const std::uint8_t* p = &image->rgba[(1 * 3 + 2) * 4];
  // With a width of 3 the pixel starts at byte (1 * 3 + 2) * 4 = 20, so p[0] to p[3] are the last
  // four of the 24 bytes.
  EXPECT_EQ(p[0], 80);
  EXPECT_EQ(p[1], 40);
  EXPECT_EQ(p[2], 200);
  EXPECT_EQ(p[3], 255);

  // JPEG is lossy, so its pixel values are not compared, just the size.
  auto photo = DecodeImage(jpeg, &error);
  ASSERT_TRUE(photo) << error;
  EXPECT_EQ(photo->width, 16);
  EXPECT_EQ(photo->height, 8);
}

TEST(ImageDecoderTest, RefusesWhatIsNotASanePngOrJpeg) {
  const std::string png = testing_support::EncodePng(1, 1);
  const std::string jpeg = testing_support::EncodeJpeg(8, 8);
  struct Case {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  // Each reason is a piece of text the error must contain, so a row also checks which step refused
  // the bytes. The side 4097 is one past the limit. The two sides of 0x7fffffff would overflow 32
  // bits if multiplied, so each must be compared with the limit by itself. The BMP bytes are given
  // an explicit length of 6 because a string built from the bare literal would stop at its first
  // zero byte.
  const std::vector<Case> cases = {
      {"empty", "", "no bytes"},
      {"text", "<html>404 Not Found</html>", "not a PNG or JPEG"},
      {"GIF", "GIF89a\x01\x00\x01\x00\x00\x00\x00", "not a PNG or JPEG"},
      {"BMP", std::string("BM\x3a\x00\x00\x00", 6) + std::string(60, '\0'), "not a PNG or JPEG"},
      {"too wide", WithClaimedSize(png, 4097, 1), "more than 4096"},
      {"too tall", WithClaimedSize(png, 1, 100000), "more than 4096"},
      {"huge both", WithClaimedSize(png, 0x7fffffff, 0x7fffffff), "more than 4096"},
      {"zero size", WithClaimedSize(png, 0, 0), "not a PNG or JPEG"},
      {"header lies", WithClaimedSize(png, 2, 2), ""},
      {"truncated PNG", png.substr(0, png.size() / 2), "cannot decode"},
      {"PNG signature only", png.substr(0, 8), "not a PNG or JPEG"},
      {"truncated JPEG", jpeg.substr(0, 40), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The string is new for each case, so a message left by an earlier row cannot satisfy a later
    // one.
    std::string error;
    EXPECT_EQ(DecodeImage(c.bytes, &error), nullptr);
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // A 4096 x 4096 header is within the limit: only the decoding fails.
  std::string error;
  // Together with the 4097 row this fixes the limit as inclusive: 4096 passes the size check and
  // 4097 does not.
  EXPECT_EQ(DecodeImage(WithClaimedSize(png, 4096, 4096), &error), nullptr);
  EXPECT_EQ(error.find("more than"), std::string::npos) << error;
}

// Mutated pictures decode or fail; none crashes (the sanitizer build
// catches reads out of bounds).
// A picture whose data inflates far beyond its pixels is refused before the
// decoder inflates it; a picture that needs its data still decodes.
TEST(ImageDecoderTest, DataBeyondWhatThePictureNeedsIsRefused) {
  // A PNG row starts with one filter byte, so 16 rows of 1 + 16 bytes make 272 bytes, the most
  // this picture can use.
  const std::string honest = testing_support::PngBomb(16, 16 * 17);  // exactly its rows
  std::string error;
  const auto image = engine::DecodeImage(honest, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 16);
  EXPECT_EQ(engine::PngDataBeyondItsSize(honest), "");

  // The count is 256 << 20 = 268435456 bytes, against the 272 that a picture of the same size
  // needed above.
  const std::string bomb = testing_support::PngBomb(16, std::uint64_t{256} << 20);  // 256 MiB of zeros
  EXPECT_EQ(engine::DecodeImage(bomb, &error), nullptr);
  EXPECT_NE(error.find("is more than a 16 x 16 picture needs"), std::string::npos) << error;
  // Ordinary pictures, from a single pixel up to 1024 a side, must not be mistaken for bombs.
  for (const int side : {1, 64, 1024}) {
    const std::string png = testing_support::EncodePng(side, side);
    EXPECT_EQ(engine::PngDataBeyondItsSize(png), "") << side;
  }
}

// WaitInFrame is a static setting that outlives the object it was set for, so each part sets the
// mode it needs before Start, and the last part switches waiting off again.
TEST(ImageDecoderTest, PicturesDecodeOnAWorkerWithinATimeLimit) {
  const std::string png = testing_support::EncodePng(64, 64);
  engine::PictureDecode::WaitInFrame(true);
  auto waited = engine::PictureDecode::Start(png);
  ASSERT_TRUE(waited->Poll()) << "the virtual clock's frame waits for it";
  ASSERT_TRUE(waited->image()) << waited->error();
  EXPECT_EQ(waited->image()->width, 64);

  engine::PictureDecode::WaitInFrame(false);
  auto polled = engine::PictureDecode::Start(png);
  // The 30 seconds just bound a run that goes wrong. The loop normally ends as soon as Poll
  // returns true, and after a timeout the missing image fails the assertion.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!polled->Poll() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(polled->image()) << polled->error();

  // A large picture cannot decode within a millisecond: refused, and its
  // result, when it comes, dropped.
  engine::PictureDecode::WaitInFrame(true);
  // A side of 4000 is under the 4096 limit, so the refusal can come from the time limit and not
  // from the size check.
  auto slow = engine::PictureDecode::Start(testing_support::EncodePng(4000, 4000), std::chrono::milliseconds(1));
  ASSERT_TRUE(slow->Poll());
  EXPECT_EQ(slow->image(), nullptr);
  EXPECT_EQ(slow->error(), "the picture took longer than 0.001 s to decode");
  engine::PictureDecode::WaitInFrame(false);
  // The wait has to come before the last check: once the worker has ended, an image that is still
  // null shows that the late result was dropped and not merely still on its way.
  EXPECT_TRUE(engine::PictureDecode::WaitForWorkers(std::chrono::seconds(60))) << "the late worker ends on its own";
  EXPECT_EQ(slow->image(), nullptr) << "and its result is dropped";
}

// Damages each seed picture in 1500 rounds of one to five edits. The generator starts from a fixed
// state, so each run makes the same 3000 inputs and a failure can be repeated.
TEST(ImageDecoderTest, MutatedPicturesNeverCrash) {
  const std::string seeds[] = {testing_support::EncodePng(12, 9), testing_support::EncodeJpeg(12, 9)};
  std::uint32_t state = 777;
  auto next = [&] {
    // The unsigned arithmetic wraps at 32 bits by design. The low bits of such a generator repeat
    // quickly, the lowest one simply alternating, so the shift throws eight of them away.
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  };
  for (const std::string& seed : seeds) {
    ASSERT_FALSE(seed.empty());
    for (int round = 0; round < 1500; ++round) {
      std::string bytes = seed;
      const int edits = 1 + static_cast<int>(next() % 5);
      for (int e = 0; e < edits; ++e) {
        // The remainder needs a string that is not empty, which the check at the end of the loop
        // keeps true.
        const std::size_t at = next() % bytes.size();
        switch (next() % 3) {
          case 0: bytes[at] = static_cast<char>(next()); break;
          // Removes 1 to 16 bytes; erase stops at the end of the string when fewer are left.
          case 1: bytes.erase(at, 1 + next() % 16); break;
          default: bytes.insert(at, 1, static_cast<char>(next())); break;
        }
        // An erase can take the last byte, and the next edit would then divide by zero when it
        // picks a position.
        if (bytes.empty()) bytes = "x";
      }
      auto image = DecodeImage(bytes);
      // A damaged picture may still decode, so both outcomes pass, but an image that does come
      // back must keep the side limit and have a buffer that matches its size.
      if (image) {
        EXPECT_LE(image->width, engine::kMaxDecodedSide);
        EXPECT_EQ(image->rgba.size(), static_cast<std::size_t>(image->width) * image->height * 4);
      }
    }
  }
}

}  // namespace
