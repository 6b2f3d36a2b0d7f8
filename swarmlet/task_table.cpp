/*
 * Bounds-checked lookup of task rows by slot, and the count of slow progress ticks for restarted
 * BitTorrent tasks.
 */
#include "swarmlet/task_table.h"

namespace swarmlet {

namespace {

template <typename Row>
Row* FindRow(std::vector<Row>& rows, long long slot) {
  // The negative check comes before the unsigned cast, so -1 cannot wrap into a huge index.
  if (slot < 0 || static_cast<unsigned long long>(slot) >= rows.size()) return nullptr;
  return &rows[static_cast<std::size_t>(slot)];
}

}  // namespace

BtTask* SwarmTaskTable::FindBt(long long slot) { return FindRow(bt, slot); }
HttpTask* SwarmTaskTable::FindHttp(long long slot) { return FindRow(http, slot); }

bool CountSlowTick(BtTask& task, int percent, std::int32_t speed, int state) {
  if (percent >= 100 || task.bytes_at_suspension <= 0 ||
      task.slow_counter >= kSlowTicksBeforeWebSeeds) {
    return false;
  }
  // A fast tick, or a state other than downloading, restarts the run: seven slow ticks followed by
  // one fast tick start over from 0.
  if (speed < kSlowSpeed && state == bt::kDownloading) {
    ++task.slow_counter;
  } else {
    task.slow_counter = 0;
  }
  return task.slow_counter == kSlowTicksBeforeWebSeeds;
}

}  // namespace swarmlet
