// Shared test set-up for the asset readers: a scratch folder that is the working folder for
// the duration of a test (readers resolve paths relative to it), and a real display device
// for the pictures objects load.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "lwob_writer.h"
#include "pictures/picture.h"
#include "platform/display/device.h"

class AssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = std::filesystem::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = std::filesystem::temp_directory_path() /
                  (std::string("showreel-assets-") + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
        device = std::make_unique<display::Device>(display::DeviceOptions{});
    }
    void TearDown() override {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    void write(const std::string& relative, const lwobtest::Bytes& bytes) {
        lwobtest::writeFile(folder_ / relative, bytes);
    }
    void writeText(const std::string& relative, const std::string& text) {
        lwobtest::writeText(folder_ / relative, text);
    }

    std::unique_ptr<display::Device> device;
    PictureRegistry registry;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
