#include <gtest/gtest.h>

#include "invoice_recognition/image/image_file.h"
#include "platform/module.h"
#include "tests/invoice_recognition/recognition_harness.h"
#include "tests/support/test_data.h"

namespace {

using namespace recognition_tests;
using invoice_recognition::CGrayCoreEngine;

TEST(Pipeline, PrintsWhatItReads) {
  CGrayCoreEngine engine;
  std::string message;
  const bool ready = engine.Init(test_support::BinaryFolder(), message);
  for (const char* name : {"status2", "status1", "status0", "qr_only"}) {
    auto image = invoice_recognition::LoadFromFile(Page(std::string(name) + ".bmp"));
    ASSERT_TRUE(image) << name;
    TBuffers buffers;
    EXPECT_EQ(Recognize(*image, engine, buffers), 0);
    const auto got = ReadSlots(buffers);
    const auto want = ExpectedSlots(Page(std::string(name) + ".json"));
    std::printf("engine %d status %d\n", ready, buffers.Status());
    for (const auto& [k, v] : want) std::printf("%-8s want %s\n         got  %s\n", k.c_str(), v.c_str(), got.at(k).c_str());
  }
}

}  // namespace
