#pragma once

// The one way every evoball program (not the classic viewer) runs its main
// body, so that no exception ends it with an abort and no word:
//
//   namespace { int leagueMain(int argc, char** argv) { ... } }
//   int main(int argc, char** argv) { return evoball::guardedMain(program, leagueMain, argc, argv); }
//
// An exception that leaves the body, or any thread of the program, ends it
// with exitFailed and one line on standard error: "PROGRAM: out of memory"
// for std::bad_alloc, "PROGRAM: WHAT" for any other std::exception. On the
// main thread the stack unwinds first, so temporary files are removed as on
// any failure; from another thread the process ends at once, and its
// temporaries go with the next file written in their folder.
namespace evoball {

int guardedMain(const char* program, int (*body)(int, char**), int argc, char** argv);

}  // namespace evoball
