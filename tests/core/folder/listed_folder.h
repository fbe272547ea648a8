// A test's folder, opened and listed as the front ends list it, for the
// tests that read its files' capture times.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/folder/file_list.h"
#include "core/folder/listing.h"
#include "platform/directory.h"

namespace korimba::testing {

struct ListedFolder {
    explicit ListedFolder(const std::string& path) : dir(platform::Directory::Open(path).value()) {
        EXPECT_TRUE(ListFolder(list, dir).ok()) << path;
    }

    platform::Directory dir;
    FileList list;
};

}  // namespace korimba::testing
