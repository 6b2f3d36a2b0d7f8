// Steps of the tests that read an issue while it downloads: the pack placed where the
// stand-in serves it, the reader started on the growing file and its first spread drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/e2e/client_tree.h"

namespace kxw::test {

// Writes Listrel's sample pack of `pages` pages to `file` (under the tree's data folder) and
// answers its bytes.
std::string PlaceSamplePack(const ClientTree& tree, const std::filesystem::path& file, int pages);

// Waits until the reader has been started `count` times and the last start was on
// `document` (the reader's trace of opened documents).
::testing::AssertionResult WaitForReaderOn(const ClientTree& tree, std::size_t count,
                                           const std::string& document);

// The render cache file of the first spread that the reader drew.
std::filesystem::path FirstSpreadFile();
// Waits until the reader has drawn its first spread; `pump` runs meanwhile (the event loop
// of a test that hosts a client in its own process), every 20 ms.
bool WaitForFirstSpread(const std::function<void()>& pump = [] {});

// How often `part` occurs in `text`.
std::size_t Count(const std::string& text, const std::string& part);

}  // namespace kxw::test
