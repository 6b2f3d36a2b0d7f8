#include "swarmlet/task_table.h"

namespace swarmlet {

bool CountSlowTick(BtTask& task, int percent, std::int32_t speed, int state) {
  if (percent >= 100 || task.bytes_at_suspension <= 0 ||
      task.slow_counter >= kSlowTicksBeforeWebSeeds) {
    return false;
  }
  if (speed < kSlowSpeed && state == bt::kDownloading) {
    ++task.slow_counter;
  } else {
    task.slow_counter = 0;
  }
  return task.slow_counter == kSlowTicksBeforeWebSeeds;
}

}  // namespace swarmlet
