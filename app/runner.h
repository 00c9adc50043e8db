#pragma once
// The `gearloft` executable: command line, start-up, the frame loop and shutdown.
namespace gearloft {

// Exit status: 0 a normal quit or a script that passed, 1 a failed expect (or a fatal error
// while running), 2 a bad command line, bad content, an unusable data folder or a script that
// cannot run.
int runMain(int argc, char** argv);

}  // namespace gearloft
