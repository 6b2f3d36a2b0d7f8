#include "reader/document/position_writer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

using pagrin::PositionWriter;

struct Stores {
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<std::thread::id> threads;
  std::function<void()> Named(std::string name) {
    return [this, name] {
      std::lock_guard guard(mutex);
      names.push_back(name);
      threads.push_back(std::this_thread::get_id());
    };
  }
};

// Stores go to the writer's thread; of those that wait, the latest alone runs.
TEST(PositionWriterTest, TheLatestStoreRunsOnTheWritersThread) {
  Stores stores;
  PositionWriter writer;
  writer.Hold();
  writer.Post(stores.Named("spread 3"));
  writer.Post(stores.Named("spread 4"));
  writer.Release();
  writer.Wait();
  EXPECT_EQ(stores.names, std::vector<std::string>{"spread 4"});
  ASSERT_EQ(stores.threads.size(), 1u);
  EXPECT_NE(stores.threads[0], std::this_thread::get_id());

  writer.Post(stores.Named("spread 5"));
  writer.Wait();
  EXPECT_EQ(stores.names, (std::vector<std::string>{"spread 4", "spread 5"}));
}

// While another writer of the file holds it, nothing is stored from the writer's thread; a
// wait (the close) stores the latest position on the waiting thread.
TEST(PositionWriterTest, AHeldWriterStoresOnlyWhenWaitedFor) {
  Stores stores;
  PositionWriter writer;
  writer.Hold();
  writer.Post(stores.Named("spread 2"));
  EXPECT_TRUE(stores.names.empty());
  writer.Wait();
  EXPECT_EQ(stores.names, std::vector<std::string>{"spread 2"});
  EXPECT_EQ(stores.threads[0], std::this_thread::get_id());
  writer.Release();
}

// A hold taken while a store runs returns once that store has ended.
TEST(PositionWriterTest, AHoldWaitsForTheRunningStore) {
  PositionWriter writer;
  std::promise<void> started, finish;
  bool ended = false;
  writer.Post([&] {
    started.set_value();
    finish.get_future().wait();
    ended = true;
  });
  started.get_future().wait();
  std::future<bool> held = std::async(std::launch::async, [&] {
    writer.Hold();
    return ended;
  });
  finish.set_value();
  EXPECT_TRUE(held.get());
  writer.Release();
}

// The writer's end stores what still waits.
TEST(PositionWriterTest, TheEndStoresWhatWaits) {
  Stores stores;
  {
    PositionWriter writer;
    writer.Post(stores.Named("spread 7"));
  }
  EXPECT_EQ(stores.names, std::vector<std::string>{"spread 7"});
}

}  // namespace
