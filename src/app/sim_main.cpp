// orbithop-sim-full: the game with no window and no sound device, run frame
// by frame at a fixed frame time, with every command of orbithop-sim. It
// drives scenario scripts, checks the scenes and draws screenshots; each
// subcommand lives in its own file and is one line below. orbithop-sim
// itself runs the commands that draw nothing (sim_headless_main.cpp) and
// hands every other one to this program.
#include "sim/sim_command.h"
#include "sim/sim_dispatch.h"

namespace {

using orbit::sim::SimCommand;

const SimCommand* const kCommands[] = {
    &orbit::sim::run_command,
    &orbit::sim::check_command,
    &orbit::sim::solve_command,
    &orbit::sim::level_autoplay_command,
    &orbit::sim::endless_autoplay_command,
    &orbit::sim::screenshot_command,
    &orbit::sim::verify_command,
};

}  // namespace

int main(int argc, char** argv) {
  return orbit::sim::dispatch(kCommands, argc, argv);
}
