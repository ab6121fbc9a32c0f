#pragma once

namespace app {

// The program's entry: builds the start window and runs the event loop until
// it is closed; returns the exit code 0.
int RunProgram(int argc, char** argv);

// Runs once when the program ends: unloads the skin library.
void ReleaseAtExit();

}  // namespace app
