#pragma once

namespace app {

// The program's entry: builds the start window and runs the event loop.
int RunProgram(int argc, char** argv);

}  // namespace app
